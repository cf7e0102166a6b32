#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

class TopmostKeeper;

// One screen's cover: a borderless window over the whole of that screen, kept above the other
// programs' windows and off the task bar like the lock screen, that shows the screen's own
// smoothed snapshot and nothing else. It never takes the focus: the keys stay with the lock
// screen, also after a click on the cover.
class ScreenCover : public QWidget {
    Q_OBJECT
public:
    ScreenCover(QScreen* screen, const QImage& backdrop);
    ~ScreenCover() override;

    QScreen* coveredScreen() const { return m_screen; }
    // Fills the screen's whole geometry (its task bar's strip included, if it has one: the
    // primary screen's task bar stays free beside the lock screen).
    void fillScreen();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QScreen> m_screen;
    QPixmap m_backdrop;
    std::unique_ptr<TopmostKeeper> m_topmost;
};

// Covers every screen but the primary one while the lock screen is shown: the covers come with
// each showing of the lock screen (each with a new snapshot of its screen) and go when it is
// hidden. While it is up, a screen that is added gets a cover, one that is removed or becomes the
// primary screen loses it, and a cover follows its screen's geometry. Between showings there are
// no cover windows at all.
class ScreenCovers : public QObject {
    Q_OBJECT
public:
    explicit ScreenCovers(QWidget* lockScreen);
    ~ScreenCovers() override;

    // The covers that are up.
    QList<ScreenCover*> covers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover();
    void uncover();
    // Adds the covers that are missing and removes those whose screen is gone or now primary.
    void followScreens();

    QPointer<QWidget> m_lockScreen;
    std::vector<std::unique_ptr<ScreenCover>> m_covers;
    bool m_up = false;
};
