#include "TestEnvironment.h"
#include "screens/backdrop/Backdrop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest>

namespace {

// A borderless window over the whole primary screen that shows a known picture unscaled.
class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture) : picture_(std::move(picture)) {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), picture_);
    }

private:
    QImage picture_;
};

// Blocks of random colour: every pixel known, and enough structure for the filter to matter.
QImage KnownPicture(const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(42);
    QPainter painter(&picture);
    for (int y = 0; y < size.height(); y += 16) {
        for (int x = 0; x < size.width(); x += 16)
            painter.fillRect(x, y, 16, 16, QColor::fromRgb(random.generate() | 0xFF000000u));
    }
    for (int i = 0; i < 2000; ++i) // single pixels as well
        picture.setPixel(random.bounded(size.width()), random.bounded(size.height()),
                         random.generate() | 0xFF000000u);
    return picture;
}

// Covers the primary screen with the window and waits until the X server has drawn it, that is
// until the screen's pixels read back as the window's picture.
bool coversScreenWith(PictureWindow& window, const QImage& picture) {
    QScreen* screen = QGuiApplication::primaryScreen();
    window.setGeometry(screen->geometry());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    return QTest::qWaitFor(
        [&] {
            return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) == picture;
        },
        10000);
}

} // namespace

class TestBackdropCapture : public QObject {
    Q_OBJECT
private slots:
    void init() {
        LABCARD_REQUIRE_SERVICE(!qEnvironmentVariableIsEmpty("DISPLAY"), "X server");
        QVERIFY(QGuiApplication::primaryScreen());
    }

    // The grab is the primary display at its full size, in device pixels, smoothed as a whole.
    void capturesPrimaryScreenSmoothed() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen->geometry().size() * screen->devicePixelRatio();
        const QImage picture = KnownPicture(size);
        PictureWindow window(picture);
        QVERIFY(coversScreenWith(window, picture));

        const QImage captured = captureSmoothedScreen();
        QVERIFY(!captured.isNull());
        QCOMPARE(captured.size(), size);
        QImage expected = picture;
        SmoothBitmap(expected);
        QCOMPARE(captured.format(), expected.format());
        QVERIFY(captured == expected);
    }

    // Each capture shows the screen as it is now, not an earlier picture.
    void eachCaptureIsNew() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen->geometry().size() * screen->devicePixelRatio();
        QImage red(size, QImage::Format_RGB32);
        red.fill(QColor(200, 0, 0));
        QImage blue(size, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 200));
        for (const QImage& picture : {red, blue}) {
            PictureWindow window(picture);
            QVERIFY(coversScreenWith(window, picture));
            const QImage captured = captureSmoothedScreen();
            QCOMPARE(captured.size(), size);
            // A uniform screen stays uniform through the filter.
            QCOMPARE(captured.pixelColor(size.width() / 2, size.height() / 2),
                     picture.pixelColor(0, 0));
            QCOMPARE(captured.pixelColor(size.width() - 1, size.height() - 1),
                     picture.pixelColor(0, 0));
        }
    }
};

QTEST_MAIN(TestBackdropCapture)
#include "tst_backdrop_capture.moc"
