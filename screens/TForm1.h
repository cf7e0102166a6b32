#pragma once

#include "screens/CaptionLabel.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScreen;
class FlatButton;
class LockScreenHandlers;
class LockScreenNotices;
class TopmostKeeper;

// The lock screen and main window: a borderless, always-on-top window over the primary screen's
// work area, showing the smoothed desktop snapshot with the registration or the enrolment panel.
// Widgets carry their own names as objectName so tests can find them. Creating it switches off
// QApplication::quitOnLastWindowClosed: the program ends only when closed() is emitted.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void setHandlers(LockScreenHandlers* handlers);

    // Takes a new snapshot of the primary display, smooths it and shows it in Image1.
    void CaptureScreen();
    // Where CaptureScreen takes its picture from: the smoothed primary display, unless a test
    // stands in for a platform that refuses screen grabs.
    std::function<QImage()> snapshotSource;
    // Centres both panels by the full display size (not the work area).
    void centerPanels(int displayWidth, int displayHeight);
    // Centres both panels by the primary display's size.
    void centerPanels();

    // Handlers (the delegated ones run through the workflow and report failures in the error box).
    void FormCreate();
    void FormShow();
    void Panel2Enter();
    void Label8Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ListBox1Click();
    void Edit6Click();

    // Ends the program: every end of labcard is a closing of this window.
    void Close();
    bool isClosed() const { return m_closed; }

    // Read by the status bar.
    QString StartPageUrl;
    QString LinkUrl;

    QLabel* Image1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label3 = nullptr;
    // The captions of the unit's own fields: set them with setCaption().
    CaptionLabel* Label6 = nullptr;
    CaptionLabel* Label7 = nullptr;
    FlatButton* SpeedButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QListWidget* ListBox1 = nullptr;

    QFrame* Panel2 = nullptr;
    QLabel* Label8 = nullptr;
    QFrame* Shape1 = nullptr;
    FlatButton* SpeedButton1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // The lock screen's notices, kept by a component of their own (LockScreenNotices): the retry
    // panel shown when a failure cut the start-up sequence short; the busy cursor and line
    // "正在连接服务器…" under the panel while the program waits for the database (the window keeps
    // painting meanwhile); and with the offline queue, the line above the registration panel
    // saying that the server is away.
    QFrame* RetryPanel = nullptr;
    QLabel* RetryLabel = nullptr;
    FlatButton* RetryButton = nullptr;
    void showStartUpFailure(const QString& text);
    void hideStartUpFailure();
    QLabel* BusyLabel = nullptr;
    void setWaiting(bool waiting);
    bool isWaiting() const;
    void showServerAway(bool away);
    bool isServerAwayShown() const;

signals:
    void closed();

public:
    void setVisible(bool visible) override;

    // Fills the primary screen's available geometry (the display without the task bar's strip).
    void fillWorkArea();
    // Whether the window currently asks to be kept above ordinary windows; false while one of the
    // program's own modal boxes is open.
    bool isKeptOnTop() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRegistrationPanel();
    void buildEnrolmentPanel();
    void buildNotices();
    void applyStacking();
    void followPrimaryScreen(QScreen* screen);

    // Runs a click's handler unless another handler is still running (waiting for the database
    // with events flowing): a second click on the submit button must not submit twice.
    void runClick(void (LockScreenHandlers::*handler)());
    void putOnScreen();

    bool m_modalBoxOpen = false;
    int m_handlersRunning = 0;
    bool m_focusInPanel2 = false;
    QMetaObject::Connection m_workAreaConnection;
    std::unique_ptr<TopmostKeeper> m_topmost;
    std::unique_ptr<LockScreenNotices> m_notices;

    LockScreenHandlers* m_handlers = nullptr;
    bool m_showing = false;
    bool m_closed = false;
};
