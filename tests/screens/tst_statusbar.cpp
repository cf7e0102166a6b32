/*
 * Tests the status bar window TForm2 with Qt Test, starting each test function from a fresh bar
 * that has a CountingHandlers object installed to count its show and click callbacks. Most checks
 * grab the bar or a child as an image and compare pixels. The pixel checks cover the size,
 * position, flags and background grey, child placement, label layout, the window mask, the flat
 * button's hover frame and the picture compared by screenStillShows. Tests that change labels or
 * children call relayoutLabels before reading geometry or the mask. The last test checks which
 * window owns the error box from Dialogs::showError.
 */
#include "TestEnvironment.h"

#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/LockScreenHandlers.h"
#include "screens/ScreenFonts.h"
#include "screens/TForm2.h"
#include "screens/WindowDeparture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QtTest>

namespace {

// Counts each callback the bar makes. visibleAtFormShow records whether the bar was already
// visible when FormShow ran, and handlers() requires it to be false. It stays false while bar is
// null.
struct CountingHandlers : StatusBarHandlers {
    int formShow = 0, linkClick = 0, registerAnew = 0;
    bool visibleAtFormShow = false;
    QWidget* bar = nullptr;
    void FormShow() override {
        ++formShow;
        visibleAtFormShow = bar && bar->isVisible();
    }
    void Label5Click() override { ++linkClick; }
    void SpeedButton1Click() override { ++registerAnew; }
};

// The background grey that window() and controls() expect in pixels where nothing else is drawn.
const QColor kGrey(0x7B, 0x7B, 0x7B);

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void labelsFitTheirText_data();
    void labelsFitTheirText();
    void picturesCoverLabelText();
    void pureBlueIsLeftOut();
    void flatButtonFramesOnlyWhileHovered();
    void handlers();
    void screenStillShowsTheBar_data();
    void screenStillShowsTheBar();
    void boxBelongsToTheShownBar_data();
    void boxBelongsToTheShownBar();

private:
    // Created in init and deleted in cleanup, so every test function gets a bar with default texts
    // and layout.
    TForm2* m_bar = nullptr;
    // A member of the test object, so it outlives each bar that holds a pointer to it.
    CountingHandlers m_handlers;
};

void TestStatusBar::init() {
    // Resets the counters and flag, because the same object is reused across test functions and
    // counts from one test would otherwise carry into the next.
    m_handlers = CountingHandlers();
    m_bar = new TForm2;
    // Lets FormShow read the bar's visibility at the moment it is called.
    m_handlers.bar = m_bar;
    m_bar->setHandlers(&m_handlers);
}

void TestStatusBar::cleanup() {
    delete m_bar;
    m_bar = nullptr;
}

void TestStatusBar::window() {
    QCOMPARE(m_bar->size(), QSize(584, 41));
    QVERIFY(m_bar->isHidden());
    const QRect display = QGuiApplication::primaryScreen()->geometry();
    // The bar's left edge sits 590 pixels left of the display's right edge, 6 more than its width.
    // On a display 1920 pixels wide, right() is 1919, so x is 1920 - 590 = 1330. The bar then
    // covers 1330..1913 and leaves a 6-pixel gap.
    QCOMPARE(m_bar->pos(), QPoint(display.right() + 1 - 590, 0));
    const Qt::WindowFlags flags = m_bar->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    // A tool window: no task bar button.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    // The background is the bar's grey where nothing is drawn.
    const QImage shot = m_bar->grab().toImage();
    // Two pixels near opposite corners: (583, 40) is the bar's last pixel at the bottom right.
    QCOMPARE(QColor(shot.pixel(2, 2)), kGrey);
    QCOMPARE(QColor(shot.pixel(583, 40)), kGrey);
}

void TestStatusBar::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Expected geometry of each picture and of the button, in bar coordinates.
    QTest::newRow("Image1") << "Image1" << QRect(6, 10, 24, 24);
    QTest::newRow("Image2") << "Image2" << QRect(110, 10, 24, 24);
    QTest::newRow("Image3") << "Image3" << QRect(234, 10, 24, 24);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(544, 4, 32, 32);
}

void TestStatusBar::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    auto* widget = m_bar->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    // Every picture is there and drawn where nothing else is: it is not the bar's plain grey.
    const QImage shot = m_bar->grab().toImage().copy(geometry);
    int notGrey = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            notGrey += QColor(shot.pixel(x, y)) != kGrey;
    // More than a tenth of the area must differ from the grey. A 24x24 picture needs at least 58
    // of 576 pixels, and the 32x32 button needs at least 103.
    QVERIFY2(notGrey > geometry.width() * geometry.height() / 10, qPrintable(name));
}

void TestStatusBar::labelsFitTheirText_data() {
    QTest::addColumn<QString>("computerNo");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    // Short, long and empty texts, to show that label widths follow the text in both directions.
    QTest::newRow("short") << "12"
                           << "计2101"
                           << "李明"
                           << "课程中心";
    QTest::newRow("long") << "A-0123456789"
                          << "二〇二四级计算机应用技术专业一班"
                          << "欧阳娜娜娜"
                          << "学校课程资源与作业提交平台";
    // The three labels are empty while the link keeps a text.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "Label5";
}

void TestStatusBar::labelsFitTheirText() {
    QFETCH(QString, computerNo);
    QFETCH(QString, className);
    QFETCH(QString, name);
    QFETCH(QString, link);
    m_bar->Label1->setText(computerNo);
    m_bar->Label4->setText(className);
    m_bar->Label2->setText(name);
    m_bar->Label5->setText(link);
    // Labels are sized and placed only here, so every later check depends on this call.
    m_bar->relayoutLabels();

    const QFont font = ScreenFonts::song(14);
    const QFontMetrics metrics(font);
    // Each label's fixed top-left corner, whatever its text.
    const QList<QPair<QLabel*, QPoint>> anchors = {
        {m_bar->Label1, {40, 14}}, {m_bar->Label4, {144, 14}}, {m_bar->Label2, {272, 14}}};
    for (const auto& [label, topLeft] : anchors) {
        QCOMPARE(label->pos(), topLeft);
        // The label is at least as wide as its text in the 14-pixel Song font, so nothing is cut
        // off.
        QVERIFY(label->width() >= metrics.horizontalAdvance(label->text()));
        QCOMPARE(QFontInfo(label->font()).pixelSize(), 14);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFC, 0xFC, 0xFC));
        QVERIFY(!label->autoFillBackground());
    }
    // The link is anchored by its right edge: its last pixel is column 538, which leaves 5 pixels
    // before SpeedButton1 at x 544.
    QCOMPARE(m_bar->Label5->geometry().right() + 1, 539);
    QCOMPARE(m_bar->Label5->y(), 14);
    QVERIFY(m_bar->Label5->width() >= metrics.horizontalAdvance(link));
    // The link is pure white, while the other labels are the near-white 0xFC grey.
    QCOMPARE(m_bar->Label5->palette().color(QPalette::WindowText), QColor(Qt::white));
}

void TestStatusBar::picturesCoverLabelText() {
    // A class long enough to run under the name's picture and on into the name.
    m_bar->Label4->setText(QStringLiteral("二〇二四级计算机应用技术专业一班"));
    m_bar->Label2->setText(QStringLiteral("李明"));
    m_bar->relayoutLabels();
    // Preconditions for the rest of the test: the class label runs past Image3 and overlaps the
    // name label.
    QVERIFY(m_bar->Label4->geometry().right() > m_bar->Image3->geometry().right());
    QVERIFY(m_bar->Label4->geometry().intersects(m_bar->Label2->geometry()));

    const QImage shot = m_bar->grab().toImage();
    const QImage picture = m_bar->Image3->grab().toImage();
    // Image3's area in the bar's grab equals Image3 drawn alone, so the picture is drawn over the
    // label text. Both images are converted to RGB32 so that a difference in image format does not
    // count as a difference.
    QCOMPARE(shot.copy(m_bar->Image3->geometry()).convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
    // Text beyond the picture is still drawn: the class is not cut at the picture or the name.
    const QRect beyond(m_bar->Image3->geometry().right() + 1, 14, 8, m_bar->Label4->height());
    bool lightPixel = false;
    for (int y = beyond.top(); y <= beyond.bottom(); ++y)
        for (int x = beyond.left(); x <= beyond.right(); ++x)
            lightPixel |= qGray(shot.pixel(x, y)) > 200;
    QVERIFY(lightPixel);
}

void TestStatusBar::pureBlueIsLeftOut() {
    // With nothing pure blue on the bar, there is no mask and the whole window shows.
    QVERIFY(m_bar->mask().isEmpty());
    auto* blue = new QWidget(m_bar);
    blue->setGeometry(300, 2, 10, 5);
    blue->setAutoFillBackground(true);
    QPalette palette = blue->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    blue->setPalette(palette);
    // Almost blue is drawn.
    auto* nearlyBlue = new QWidget(m_bar);
    nearlyBlue->setGeometry(320, 2, 10, 5);
    nearlyBlue->setAutoFillBackground(true);
    // Differs from pure blue by one step of green.
    palette.setColor(QPalette::Window, QColor(0, 1, 255));
    nearlyBlue->setPalette(palette);
    // The mask is recomputed here, after the two children are added.
    m_bar->relayoutLabels();

    const QRegion mask = m_bar->mask();
    QVERIFY(!mask.isEmpty());
    QVERIFY(!mask.intersects(QRect(300, 2, 10, 5)));
    QVERIFY(mask.contains(QRect(320, 2, 10, 5)));
    // The mask is exactly the whole bar minus the pure blue rectangle, so only exact (0, 0, 255)
    // is cut out.
    QCOMPARE(mask, QRegion(m_bar->rect()) - QRegion(300, 2, 10, 5));

    delete blue;
    m_bar->relayoutLabels();
    // Once the blue child is gone, relayoutLabels clears the mask again instead of leaving the old
    // hole.
    QVERIFY(m_bar->mask().isEmpty());
}

void TestStatusBar::flatButtonFramesOnlyWhileHovered() {
    FlatButton* button = m_bar->SpeedButton1;
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_bar->Label5->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    const QImage atRest = button->grab().toImage();
    // The enter event is sent directly, so no real pointer or shown window is needed for the hover
    // state.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    const QImage hovered = button->grab().toImage();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    const QImage left = button->grab().toImage();

    const QColor light = button->palette().color(QPalette::Light);
    const QColor dark = button->palette().color(QPalette::Dark);
    // While hovered, the top-left pixel is the Light colour and the bottom-right pixel (31, 31) is
    // the Dark colour.
    QCOMPARE(hovered.pixel(0, 0), light.rgb());
    QCOMPARE(hovered.pixel(31, 31), dark.rgb());
    QVERIFY(atRest.pixel(0, 0) != light.rgb());
    // After the Leave event the button looks exactly as it did before the hover.
    QCOMPARE(left, atRest);
    // Away from the frame the picture is the same.
    QCOMPARE(hovered.copy(1, 1, 30, 30), atRest.copy(1, 1, 30, 30));
}

void TestStatusBar::handlers() {
    m_bar->show();
    QCOMPARE(m_handlers.formShow, 1);
    // FormShow runs before the bar becomes visible.
    QVERIFY2(!m_handlers.visibleAtFormShow, "the start page is requested before the bar shows");
    // A second show while already visible does not call FormShow again.
    m_bar->show();
    QCOMPARE(m_handlers.formShow, 1);
    QTest::mouseClick(m_bar->Label5, Qt::LeftButton);
    QCOMPARE(m_handlers.linkClick, 1);
    // Only a left click on the link opens it: not another button, nor a press dragged off it.
    QTest::mouseClick(m_bar->Label5, Qt::RightButton);
    QTest::mouseClick(m_bar->Label5, Qt::MiddleButton);
    QTest::mousePress(m_bar->Label5, Qt::LeftButton);
    // The release is 30 pixels left of where the label starts, outside it, so the press does not
    // count as a click.
    QTest::mouseRelease(m_bar->Label5, Qt::LeftButton, {}, QPoint(-30, 5));
    QCOMPARE(m_handlers.linkClick, 1);
    QTest::mouseClick(m_bar->SpeedButton1, Qt::LeftButton);
    QCOMPARE(m_handlers.registerAnew, 1);
    // Each show from the hidden state calls FormShow once more.
    m_bar->hide();
    m_bar->show();
    QCOMPARE(m_handlers.formShow, 2);
}

// What the screen may show where the bar was hidden, and whether that is still the bar.
void TestStatusBar::screenStillShowsTheBar_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("shown");
    QTest::newRow("the bar as drawn") << "bar" << true;
    QTest::newRow("the bar on a display of 16 bits a pixel") << "bar, 16 bits" << true;
    QTest::newRow("the bar, its left half repainted by the window beneath")
        << "half repainted" << true;
    QTest::newRow("the desktop") << "desktop" << false;
    QTest::newRow("the desktop with a little of the bar's grey") << "grey spots" << false;
    QTest::newRow("a picture of another size") << "other size" << false;
    QTest::newRow("no picture (the platform refused)") << "none" << false;
}

void TestStatusBar::screenStillShowsTheBar() {
    QFETCH(QString, screen);
    QFETCH(bool, shown);
    m_bar->Label1->setText(QStringLiteral("A-12"));
    m_bar->Label4->setText(QStringLiteral("高一(3)班"));
    m_bar->Label2->setText(QStringLiteral("张晓明"));
    m_bar->relayoutLabels();
    // The bar's own drawing, used both to build the candidate screens and as the reference in
    // screenStillShows.
    const WindowDrawing drawing = drawingOf(m_bar);
    QCOMPARE(drawing.pixels.size(), QSize(584, 41));

    const QColor desktop(0x3A, 0x6E, 0xA5);
    QImage picture(drawing.pixels.size(), QImage::Format_RGB32);
    // The picture starts as plain desktop colour. The "desktop" row keeps it as it is, and other
    // rows replace it or draw on it.
    picture.fill(desktop);
    if (screen == QLatin1String("bar")) {
        picture = drawing.pixels;
    } else if (screen == QLatin1String("bar, 16 bits")) {
        // The 16-bit format loses colour precision, yet the picture must still count as the bar.
        picture = drawing.pixels.convertToFormat(QImage::Format_RGB16);
    } else if (screen == QLatin1String("half repainted")) {
        picture = drawing.pixels.copy();
        QPainter(&picture).fillRect(0, 0, picture.width() / 2, picture.height(), desktop);
    } else if (screen == QLatin1String("grey spots")) {
        // One grey pixel every 50 columns, which gives 12 pixels at x = 0, 50, …, 550 with y = x
        // mod 41. That is far too little to count as the bar.
        for (int x = 0; x < picture.width(); x += 50)
            picture.setPixelColor(x, x % picture.height(), kGrey);
    } else if (screen == QLatin1String("other size")) {
        // Four pixels narrower than the bar's 584.
        picture = drawing.pixels.copy(0, 0, 580, 41);
    } else if (screen == QLatin1String("none")) {
        picture = QImage();
    }
    QCOMPARE(screenStillShows(picture, drawing), shown);
}

void TestStatusBar::boxBelongsToTheShownBar_data() {
    QTest::addColumn<bool>("barShown");
    QTest::newRow("bar shown") << true;
    QTest::newRow("bar hidden") << false;
}

void TestStatusBar::boxBelongsToTheShownBar() {
    // A link page that does not open while the bar is up: the error box is the bar's transient
    // (its owned window on Windows), so it gets no task bar button of its own.
    QFETCH(bool, barShown);
    QVERIFY(!Dialogs::hasObserver());
    if (barShown) {
        m_bar->show();
        // Waits until the bar is exposed, so that it has a native window handle for the box to use
        // as its transient parent.
        QVERIFY(QTest::qWaitForWindowExposed(m_bar));
    }
    bool boxSeen = false;
    QWindow* owner = nullptr;
    // showError blocks in the box's modal loop, and this zero-delay timer runs inside that loop.
    // The lambda captures locals by reference, which stay valid because showError returns only
    // after the box is accepted.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not exist, or may have no window handle yet. Both cases leave boxSeen false.
        boxSeen = box && box->windowHandle();
        if (boxSeen)
            owner = box->windowHandle()->transientParent();
        if (box)
            box->accept();
    });
    Dialogs::showError(QStringLiteral("The link page could not be opened"));
    QVERIFY(boxSeen);
    // The owner is the bar's window when the bar is shown, and none when it is hidden.
    QCOMPARE(owner, barShown ? m_bar->windowHandle() : nullptr);
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
