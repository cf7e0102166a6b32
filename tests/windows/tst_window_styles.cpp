// The program's windows as the Windows task bar sees them, read with plain Win32 from every
// top-level window of this process: the lock screen, the status bar, a screen cover and each kind
// of box, shown over the lock screen, over the bar and with neither up. Runs under wine on the X
// server with Qt's windows platform (tests/windows/run_on_wine_display.sh).

#include "screens/Dialogs.h"
#include "screens/LockScreenHandlers.h"
#include "screens/ScreenCovers.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <windows.h>

namespace {

struct IdleLockScreen : LockScreenHandlers {
    void FormShow() override {}
    void Panel2Enter() override {}
    void Label8Click() override {}
    void SpeedButton1Click() override {}
    void SpeedButton2Click() override {}
};

struct IdleStatusBar : StatusBarHandlers {
    void FormShow() override {}
    void Label5Click() override {}
    void SpeedButton1Click() override {}
};

// A shown top-level window of this process, as the shell reads it for the task bar.
struct NativeWindow {
    HWND handle = nullptr;
    QString title;
    LONG_PTR exStyle = 0;
    HWND owner = nullptr;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        reinterpret_cast<QList<NativeWindow>*>(list)->append(
            {window, QString::fromWCharArray(title), GetWindowLongPtrW(window, GWL_EXSTYLE),
             GetWindow(window, GW_OWNER)});
    }
    return TRUE;
}

QList<NativeWindow> shownWindows() {
    QList<NativeWindow> windows;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Why the task bar would give the window a button; empty when it gives none. The shell shows a
// button for a window with WS_EX_APPWINDOW, and for one that is neither owned nor a tool window.
QString taskBarButton(const NativeWindow& window) {
    if (window.exStyle & WS_EX_APPWINDOW)
        return QStringLiteral("'%1' has WS_EX_APPWINDOW").arg(window.title);
    if (!window.owner && !(window.exStyle & WS_EX_TOOLWINDOW))
        return QStringLiteral("'%1' is neither owned nor a tool window").arg(window.title);
    return {};
}

QStringList taskBarButtons(const QList<NativeWindow>& windows) {
    QStringList buttons;
    for (const NativeWindow& window : windows) {
        if (const QString button = taskBarButton(window); !button.isEmpty())
            buttons << button;
    }
    return buttons;
}

HWND handleOf(QWidget* widget) {
    return reinterpret_cast<HWND>(widget->winId());
}

struct BoxSeen {
    HWND box = nullptr;
    HWND foreground = nullptr;
    QList<NativeWindow> windows;
};

// Shows a box through `show` and looks at the process's windows while it waits for its answer,
// then answers it. Gives up on a box that does not come within about ten seconds.
BoxSeen whileBoxIsOpen(const std::function<void()>& show) {
    BoxSeen seen;
    int looks = 0;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            seen.box = handleOf(box);
            seen.windows = shownWindows();
            seen.foreground = GetForegroundWindow();
            look.stop();
            box->accept();
        } else if (++looks > 500) {
            look.stop();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* stray = qobject_cast<QMessageBox*>(widget))
                    stray->reject();
            }
        }
    });
    look.start();
    show();
    look.stop();
    return seen;
}

} // namespace

class TestWindowStyles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void windowsHaveNoTaskBarButton_data();
    void windowsHaveNoTaskBarButton();
    void boxesHaveNoTaskBarButton_data();
    void boxesHaveNoTaskBarButton();
    void lockScreenHasTheKeyboard();

private:
    std::unique_ptr<TForm1> m_lockScreen;
    std::unique_ptr<TForm2> m_bar;
    IdleLockScreen m_lockScreenHandlers;
    IdleStatusBar m_barHandlers;
};

// The windows are made once (each is slow to make under wine) and hidden after each test.
void TestWindowStyles::initTestCase() {
    m_lockScreen = std::make_unique<TForm1>();
    m_lockScreen->setHandlers(&m_lockScreenHandlers);
    m_bar = std::make_unique<TForm2>();
    m_bar->setHandlers(&m_barHandlers);
}

void TestWindowStyles::cleanup() {
    m_lockScreen->hide();
    m_bar->hide();
}

void TestWindowStyles::cleanupTestCase() {
    m_bar.reset();
    m_lockScreen.reset();
}

void TestWindowStyles::windowsHaveNoTaskBarButton_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("lock screen") << QStringLiteral("lock screen");
    QTest::newRow("status bar") << QStringLiteral("status bar");
    QTest::newRow("screen cover") << QStringLiteral("screen cover");
}

void TestWindowStyles::windowsHaveNoTaskBarButton() {
    QFETCH(QString, window);
    std::unique_ptr<ScreenCover> cover;
    QWidget* shown = nullptr;
    if (window == QLatin1String("lock screen")) {
        shown = m_lockScreen.get();
    } else if (window == QLatin1String("status bar")) {
        shown = m_bar.get();
    } else {
        QImage backdrop(64, 64, QImage::Format_RGB32);
        backdrop.fill(Qt::darkGray);
        cover = std::make_unique<ScreenCover>(QGuiApplication::primaryScreen(), backdrop);
        shown = cover.get();
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    const QList<NativeWindow> windows = shownWindows();
    const HWND handle = handleOf(shown);
    QVERIFY(std::any_of(windows.begin(), windows.end(),
                        [&](const NativeWindow& seen) { return seen.handle == handle; }));
    const QStringList buttons = taskBarButtons(windows);
    QVERIFY2(buttons.isEmpty(), qPrintable(buttons.join(QStringLiteral("; "))));
}

void TestWindowStyles::boxesHaveNoTaskBarButton_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("over");
    for (const char* kind : {"notice", "connection failure", "error"}) {
        for (const char* over : {"lock screen", "status bar", "nothing"})
            QTest::addRow("%s over %s", kind, over)
                << QString::fromLatin1(kind) << QString::fromLatin1(over);
    }
}

void TestWindowStyles::boxesHaveNoTaskBarButton() {
    QFETCH(QString, kind);
    QFETCH(QString, over);
    QWidget* owner = nullptr;
    if (over == QLatin1String("lock screen"))
        owner = m_lockScreen.get();
    else if (over == QLatin1String("status bar"))
        owner = m_bar.get();
    if (owner) {
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
    }

    const BoxSeen seen = whileBoxIsOpen([&] {
        if (kind == QLatin1String("notice"))
            Dialogs::showNotice(QStringLiteral("请输入姓名"));
        else if (kind == QLatin1String("connection failure"))
            Dialogs::showConnectionFailure();
        else
            Dialogs::showError(QStringLiteral("The start page could not be opened"));
    });
    QVERIFY2(seen.box, "the box did not show");
    const auto box =
        std::find_if(seen.windows.begin(), seen.windows.end(),
                     [&](const NativeWindow& window) { return window.handle == seen.box; });
    QVERIFY(box != seen.windows.end());
    const QStringList buttons = taskBarButtons(seen.windows);
    QVERIFY2(buttons.isEmpty(), qPrintable(buttons.join(QStringLiteral("; "))));
    // Over one of the program's windows the box is that window's own, kept above it.
    if (owner)
        QCOMPARE(box->owner, handleOf(owner));
}

void TestWindowStyles::lockScreenHasTheKeyboard() {
    // As at start: the lock screen comes up over whatever had the keyboard.
    m_lockScreen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_lockScreen.get()));
    const HWND lockScreen = handleOf(m_lockScreen.get());
    QTRY_VERIFY(GetForegroundWindow() == lockScreen);

    // A box takes the keyboard, and gives it back to the lock screen when answered.
    const BoxSeen seen = whileBoxIsOpen([] { Dialogs::showNotice(QStringLiteral("请输入姓名")); });
    QVERIFY2(seen.box, "the box did not show");
    QCOMPARE(seen.foreground, seen.box);
    QTRY_VERIFY(GetForegroundWindow() == lockScreen);
    QTRY_VERIFY(m_lockScreen->isActiveWindow());
}

QTEST_MAIN(TestWindowStyles)
#include "tst_window_styles.moc"
