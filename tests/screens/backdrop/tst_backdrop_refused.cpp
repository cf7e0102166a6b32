#include "screens/backdrop/Backdrop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// A platform that hands out no screen pixels (Qt's minimal platform here, Wayland without a
// screen-cast portal in the field): the capture gives a null image and does not fail, so the
// lock screen can show a plain backdrop instead.
class TestBackdropRefused : public QObject {
    Q_OBJECT
private slots:
    void refusedGrabGivesNullImage() {
        QVERIFY(QGuiApplication::primaryScreen());
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).isNull());
        QTest::ignoreMessage(QtWarningMsg,
                             "The platform refused the screen grab for the lock screen's backdrop");
        QVERIFY(captureSmoothedScreen().isNull());
    }
};

QTEST_MAIN(TestBackdropRefused)
#include "tst_backdrop_refused.moc"
