#pragma once

#include <QColor>
#include <QWidget>

#include <chrono>

class QLabel;
class FlatButton;
class StatusBarHandlers;

// The status bar at the top right of the screen after a registration.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    void setHandlers(StatusBarHandlers* handlers);

    void FormCreate();
    void FormShow();
    void Label5Click();
    void SpeedButton1Click();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    FlatButton* SpeedButton1 = nullptr;

    // Keeps Label5's right edge at x = 539 after its text changed; labels are never cut.
    void relayoutLabels();

    // The mark for registrations that wait for the server (offline queue), left of the link
    // label; hidden when `waiting` is 0. Made on first use, so a program without the offline
    // queue has none.
    void showWaitingMark(int waiting);
    bool isWaitingMarkShown() const;

    // Pixels of pure blue are not drawn: the window's mask leaves them out, so what lies beneath
    // shows through. Recomputed from the bar's own drawing.
    void updateColourKeyMask();
    static constexpr QRgb kTransparentColour = 0xFF0000FF;

    // Hides the bar and returns once the screen no longer shows it (waiting at most
    // kDepartureLimit), so that a picture of the desktop taken next does not contain it.
    void hideFromScreen();
    static constexpr std::chrono::milliseconds kDepartureLimit{2000};

public:
    void setVisible(bool visible) override;

private:
    void placeWaitingMark();

    StatusBarHandlers* m_handlers = nullptr;
    QLabel* m_waitingMark = nullptr;
    bool m_showing = false;
};
