// The two windows on a real X server (Xvfb, 1920 x 1080, no window manager): where they land,
// the states they announce to a window manager, the work area they follow, and what they look
// like with the installed fonts. With LABCARD_SCREENSHOT_DIR set, the screenshots are written
// there (docs/ holds the committed ones).

#include "Screenshot.h"
#include "TestEnvironment.h"

#include "screens/LockScreenHandlers.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "screens/WindowDeparture.h"
#include "services/Language.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<failed: %1 %2>").arg(program, arguments.join(QLatin1Char(' ')));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window's position and size as the X server has them.
QRect serverGeometry(const QWidget* window) {
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    auto value = [&](const char* key) {
        const QRegularExpression pattern(QString::fromLatin1(key) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
}

QString windowProperty(const QWidget* window, const char* name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                         QString::fromLatin1(name)});
}

void setWorkArea(const QRect& area) {
    run(QStringLiteral("xprop"),
        {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
         QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
         QStringLiteral("%1,%2,%3,%4")
             .arg(area.x())
             .arg(area.y())
             .arg(area.width())
             .arg(area.height())});
}

struct StartUp : LockScreenHandlers {
    std::function<void()> onShow;
    void FormShow() override {
        if (onShow)
            onShow();
    }
    // What the workflow's start-up does to the window: a new backdrop, the panels placed, one of
    // them shown.
    void showsPanel(TForm1& form, QFrame* TForm1::*panel) {
        onShow = [&form, panel] {
            form.CaptureScreen();
            form.centerPanels();
            (form.*panel)->show();
        };
        form.setHandlers(this);
    }
    void Panel2Enter() override {}
    void Label8Click() override {}
    void SpeedButton1Click() override {}
    void SpeedButton2Click() override {}
};

struct NoBrowser : StatusBarHandlers {
    void FormShow() override {}
    void Label5Click() override {}
    void SpeedButton1Click() override {}
};

QImage screenPixels() {
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

void fillRegistration(TForm1& form) {
    form.Label3->setText(QStringLiteral("实验中学信息中心"));
    form.Label6->setText(QStringLiteral("学号"));
    form.Label7->setText(QStringLiteral("座位"));
    form.ListBox1->addItems({QStringLiteral("高一(1)班"), QStringLiteral("高一(2)班"),
                             QStringLiteral("高一(3)班"), QStringLiteral("高二(1)班")});
    form.Edit1->setText(QStringLiteral("A-12"));
    form.Edit6->setText(QStringLiteral("高一(3)班"));
    form.Edit2->setText(QStringLiteral("张晓明"));
    form.Edit4->setText(QStringLiteral("2024030512"));
    form.Edit5->setText(QStringLiteral("12"));
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager that frames its windows does: the window is in the normal state while it
// holds the window, and WM_STATE goes once it has let go of it (and taken its frame off the
// screen).
void setWindowManagerHolds(QWidget* window, bool holds) {
    xcb_connection_t* connection =
        qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_atom_t wmState = internAtom(connection, "WM_STATE");
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (holds) {
        const uint32_t normal[2] = {1, XCB_WINDOW_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, wmState, wmState, 32, 2, normal);
    } else {
        xcb_delete_property(connection, id, wmState);
    }
    xcb_flush(connection);
}

void fillStatusBar(TForm2& bar) {
    bar.Label1->setText(QStringLiteral("A-12"));
    bar.Label4->setText(QStringLiteral("高一(3)班"));
    bar.Label2->setText(QStringLiteral("张晓明"));
    bar.relayoutLabels();
}

constexpr QRect kStatusBar(1330, 0, 584, 41);

} // namespace

class TestScreensX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void statusBarAtTopRight();
    void statusBarLeavesWithTheWindowManager_data();
    void statusBarLeavesWithTheWindowManager();
    void statusBarLeavesOnceRepaintedBeneath();
    void lockScreenFillsWorkArea();
    void lockScreenLooks();
    void enrolmentPanelLooks_data();
    void enrolmentPanelLooks();
    void englishRegistrationPanelLooks();
};

void TestScreensX11::initTestCase() {
    LABCARD_REQUIRE_SERVICE(QGuiApplication::platformName() == QLatin1String("xcb"), "X server");
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    QVERIFY2(display == QSize(1920, 1080), "the test X server runs at 1920 x 1080");
}

void TestScreensX11::cleanup() {
    applyLanguage(Language::Chinese);
    run(QStringLiteral("xprop"),
        {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_WORKAREA")});
}

void TestScreensX11::statusBarAtTopRight() {
    NoBrowser handlers;
    TForm2 bar;
    bar.setHandlers(&handlers);
    bar.Label1->setText(QStringLiteral("A-12"));
    bar.Label4->setText(QStringLiteral("高一(3)班"));
    bar.Label2->setText(QStringLiteral("张晓明"));
    bar.Label5->setText(QStringLiteral("课程资源平台"));
    bar.relayoutLabels();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Left edge 1330, right edge 1914: 6 pixels short of the display's right edge.
    const QRect placed = serverGeometry(&bar);
    QCOMPARE(placed, QRect(1330, 0, 584, 41));
    QCOMPARE(placed.right() + 1, 1914);

    const QString state = windowProperty(&bar, "_NET_WM_STATE");
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state));
    QVERIFY2(!state.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state));
    const QString hints = windowProperty(&bar, "_MOTIF_WM_HINTS");
    QVERIFY2(!hints.contains(QLatin1String("not found")), qPrintable(hints));

    // On the screen: the grey bar, its pictures and the texts.
    QImage screen;
    QTRY_VERIFY((screen = screenPixels()).pixelColor(1330 + 2, 2) == QColor(0x7B, 0x7B, 0x7B));
    const QImage shot = screen.copy(QRect(1330, 0, 584, 41));
    QCOMPARE(shot.pixelColor(583, 40), QColor(0x7B, 0x7B, 0x7B));
    int light = 0;
    for (int x = bar.Label5->x(); x <= bar.Label5->geometry().right(); ++x)
        for (int y = 14; y < 14 + bar.Label5->height(); ++y)
            light += qGray(shot.pixel(x, y)) > 200;
    QVERIFY2(light > 20, "the link's white text is on the screen");
    QImage framed(shot.width() + 24, shot.height() + 24, QImage::Format_RGB32);
    framed.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter(&framed).drawImage(12, 12, shot);
    QVERIFY(saveScreenshot(framed, QStringLiteral("status-bar.png")));
}

// Hiding the bar from the screen waits, with events flowing, until the window manager has let it
// go; one that never does is waited for a bounded time only.
void TestScreensX11::statusBarLeavesWithTheWindowManager_data() {
    QTest::addColumn<bool>("letsGo");
    QTest::newRow("the window manager lets the bar go") << true;
    QTest::newRow("the window manager keeps it") << false;
}

void TestScreensX11::statusBarLeavesWithTheWindowManager() {
    QFETCH(bool, letsGo);
    NoBrowser handlers;
    TForm2 bar;
    bar.setHandlers(&handlers);
    fillStatusBar(bar);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    setWindowManagerHolds(&bar, true);
    bool letGo = false;
    if (letsGo) {
        QTimer::singleShot(100, &bar, [&] {
            setWindowManagerHolds(&bar, false);
            letGo = true;
        });
    } else {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("still on the screen .* hidden")));
    }
    const bool gone = hideAndWaitUntilGone(&bar, letsGo ? std::chrono::milliseconds(30000)
                                                        : std::chrono::milliseconds(200));
    QCOMPARE(gone, letsGo);
    QCOMPARE(letGo, letsGo);
    QVERIFY(bar.isHidden());
}

// A window beneath the bar repaints what the bar uncovers only when its program gets to it (an X
// window of Qt's has no background of its own the server would paint): hiding the bar from the
// screen lets that happen, and afterwards the screen shows that window, not the bar's pixels.
void TestScreensX11::statusBarLeavesOnceRepaintedBeneath() {
    QWidget beneath(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    beneath.setAutoFillBackground(true);
    QPalette palette = beneath.palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0x30, 0x30));
    beneath.setPalette(palette);
    beneath.setGeometry(kStatusBar.adjusted(-20, 0, 0, 20));
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));

    NoBrowser handlers;
    TForm2 bar;
    bar.setHandlers(&handlers);
    fillStatusBar(bar);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTRY_VERIFY(screenPixels().pixelColor(kStatusBar.topLeft() + QPoint(2, 2)) ==
                QColor(0x7B, 0x7B, 0x7B));
    const WindowDrawing drawing = drawingOf(&bar);

    QVERIFY(hideAndWaitUntilGone(&bar, std::chrono::milliseconds(30000)));
    const QImage place = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(kStatusBar);
    QVERIFY(!screenStillShows(place, drawing));
    QCOMPARE(place.pixelColor(2, 2), QColor(0xC0, 0x30, 0x30));
}

void TestScreensX11::lockScreenFillsWorkArea() {
    StartUp startUp;
    TForm1 form;
    startUp.showsPanel(form, &TForm1::Panel1);
    // A task bar of 40 pixels docked at the bottom.
    setWorkArea(QRect(0, 0, 1920, 1040));
    QTRY_COMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1040));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(serverGeometry(&form), QRect(0, 0, 1920, 1040));
    // The panels are placed by the full display, not the work area.
    QCOMPARE(form.Panel1->pos(), QPoint(708, 420));
    QCOMPARE(form.Panel2->pos(), QPoint(760, 450));

    const QString state = windowProperty(&form, "_NET_WM_STATE");
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state));
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state));

    // The task bar grows to 80 pixels: the lock screen follows while it is shown.
    setWorkArea(QRect(0, 0, 1920, 1000));
    QTRY_COMPARE(serverGeometry(&form), QRect(0, 0, 1920, 1000));
    QCOMPARE(form.Panel1->pos(), QPoint(708, 420));
}

void TestScreensX11::lockScreenLooks() {
    StartUp startUp;
    TForm1 form;
    startUp.showsPanel(form, &TForm1::Panel1);
    fillRegistration(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.Edit2->setFocus();
    form.Edit2->end(false);

    const QRect panel(form.Panel1->mapToGlobal(QPoint(0, 0)), form.Panel1->size());
    QCOMPARE(panel.topLeft(), QPoint(708, 420));
    QImage screen;
    // The panel's ring is the panel's own near-white.
    QTRY_VERIFY((screen = screenPixels()).pixelColor(panel.topLeft()) == QColor(0xFC, 0xFE, 0xFD));
    // The picture is shown beneath the controls: its dark "提交" face at the bottom right.
    QVERIFY(qGray(screen.pixel(panel.left() + 428, panel.top() + 230)) < 110);
    // The class field on the screen is centred: its text's ink is balanced around the middle.
    const QRect classField(form.Edit6->mapToGlobal(QPoint(0, 0)), form.Edit6->size());
    int leftInk = 0, rightInk = 0;
    for (int y = classField.top(); y <= classField.bottom(); ++y) {
        for (int x = classField.left(); x <= classField.right(); ++x) {
            if (qGray(screen.pixel(x, y)) < 120)
                (x < classField.center().x() ? leftInk : rightInk) += 1;
        }
    }
    QVERIFY2(leftInk > 20 && qAbs(leftInk - rightInk) < (leftInk + rightInk) / 4,
             qPrintable(QStringLiteral("ink %1 left, %2 right").arg(leftInk).arg(rightInk)));
    QVERIFY(saveScreenshot(screen.copy(panel.adjusted(-24, -24, 24, 24)),
                           QStringLiteral("lock-registration.png")));

    // The class picker open over the name and custom fields.
    QTest::mouseClick(form.Edit6, Qt::LeftButton);
    QVERIFY(form.ListBox1->isVisible());
    const QRect list(form.ListBox1->mapToGlobal(QPoint(0, 0)), form.ListBox1->size());
    QTRY_VERIFY((screen = screenPixels()).pixelColor(list.topLeft() + QPoint(150, 95)) ==
                QColor(0xF1, 0xE4, 0xC4));
    // Every class is on its own line, all four within the list's height.
    const QRect lastItem = form.ListBox1->visualItemRect(form.ListBox1->item(3));
    QVERIFY(lastItem.bottom() < form.ListBox1->viewport()->height());
    QVERIFY(saveScreenshot(screen.copy(panel.adjusted(-24, -24, 24, 24)),
                           QStringLiteral("lock-class-list.png")));
}

void TestScreensX11::enrolmentPanelLooks_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("Chinese") << int(Language::Chinese) << QStringLiteral("lock-enrolment.png");
    QTest::newRow("English") << int(Language::English) << QStringLiteral("lock-enrolment-en.png");
}

void TestScreensX11::enrolmentPanelLooks() {
    QFETCH(int, language);
    QFETCH(QString, screenshot);
    applyLanguage(Language(language));
    StartUp startUp;
    TForm1 form;
    startUp.showsPanel(form, &TForm1::Panel2);
    form.Edit3->setText(QStringLiteral("1001"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QRect panel(form.Panel2->mapToGlobal(QPoint(0, 0)), form.Panel2->size());
    QCOMPARE(panel.topLeft(), QPoint(760, 450));
    QImage screen;
    // The header band and the interior.
    QTRY_VERIFY((screen = screenPixels()).pixelColor(panel.topLeft() + QPoint(300, 16)) ==
                QColor(0x97, 0x7A, 0x72));
    QCOMPARE(screen.pixelColor(panel.topLeft() + QPoint(20, 60)), QColor(0xD6, 0xD3, 0xCC));
    QVERIFY(saveScreenshot(screen.copy(panel.adjusted(-24, -24, 24, 24)), screenshot));
}

// Language=en: the registration panel in English, with a unit whose own words are English too.
void TestScreensX11::englishRegistrationPanelLooks() {
    applyLanguage(Language::English);
    StartUp startUp;
    TForm1 form;
    startUp.showsPanel(form, &TForm1::Panel1);
    form.Label3->setText(QStringLiteral("Riverside IT Centre"));
    form.Label6->setText(QStringLiteral("ID"));
    form.Label7->setText(QStringLiteral("Seat"));
    form.Edit1->setText(QStringLiteral("A-12"));
    form.Edit6->setText(QStringLiteral("Grade 10 (3)"));
    form.Edit2->setText(QStringLiteral("Li Ming"));
    form.Edit4->setText(QStringLiteral("2024030512"));
    form.Edit5->setText(QStringLiteral("12"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QRect panel(form.Panel1->mapToGlobal(QPoint(0, 0)), form.Panel1->size());
    QImage screen;
    QTRY_VERIFY((screen = screenPixels()).pixelColor(panel.topLeft()) == QColor(0xFC, 0xFE, 0xFD));
    // The English picture's dark "Submit" face at the bottom right.
    QVERIFY(qGray(screen.pixel(panel.left() + 428, panel.top() + 230)) < 110);
    QVERIFY(saveScreenshot(screen.copy(panel.adjusted(-24, -24, 24, 24)),
                           QStringLiteral("lock-registration-en.png")));
}

QTEST_MAIN(TestScreensX11)
#include "tst_screens_x11.moc"
