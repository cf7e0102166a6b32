/*
 * Builds the status bar: a fixed 584 by 41 frameless tool window at the primary display's top
 * right, with three pictures and their value labels, a link label and a button. Clicks on the link
 * and the button reach the StatusBarHandlers through runHandler, and only once handlers are set.
 * Each relayout fits the labels to their text, keeps the link's right edge fixed, moves the
 * optional waiting mark beside it and recomputes a mask that cuts out pure-blue pixels. Showing a
 * hidden bar first calls the show handler, then lays the labels out before the window appears.
 */
#include "screens/TForm2.h"

#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/LockScreenHandlers.h"
#include "screens/NativeWindowState.h"
#include "screens/ScreenFonts.h"
#include "screens/ScreenResources.h"
#include "screens/WidgetSupport.h"
#include "screens/WindowDeparture.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include <functional>

namespace {

using WidgetSupport::ClickFilter;
using WidgetSupport::named;
using WidgetSupport::setColour;

const QColor kBarBackground(0x7B, 0x7B, 0x7B);
const QColor kValueText(0xFC, 0xFC, 0xFC);
const int kLinkRightEdge = 539;
const int kLabelTop = 14;
const QColor kWaitingText(0xFF, 0xD8, 0x4A);
constexpr int kWaitingGap = 8;

// Every picture is 24 by 24 at y = 10; only its left edge varies.
QLabel* picture(QWidget* parent, const char* name, int left, const QString& resource) {
    auto* image = named<QLabel>(parent, name);
    image->setGeometry(left, 10, 24, 24);
    image->setPixmap(QPixmap(resource));
    return image;
}

// Plain text keeps handler-supplied text from being read as markup, and no wrapping lets
// adjustSize give a single-line width.
QLabel* textLabel(QWidget* parent, const char* name, int left, const QColor& colour) {
    auto* label = named<QLabel>(parent, name);
    label->setFont(ScreenFonts::song(14));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    setColour(label, QPalette::WindowText, colour);
    label->move(left, kLabelTop);
    return label;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    ensureScreenResources();
    setObjectName(QStringLiteral("Form2"));
    // An ordinary window (not kept on top); as a tool window it has no task bar button.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The boxes shown while the bar is up (a link page that does not open) belong to it.
    Dialogs::addOwner(this);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, kBarBackground);
    setFont(ScreenFonts::song(14));

    Image1 = picture(this, "Image1", 6, QStringLiteral(":/pictures/computer24.jpg"));
    Label1 = textLabel(this, "Label1", 40, kValueText);
    Image2 = picture(this, "Image2", 110, QStringLiteral(":/pictures/group24.jpg"));
    Label4 = textLabel(this, "Label4", 144, kValueText);
    Image3 = picture(this, "Image3", 234, QStringLiteral(":/pictures/person24.jpg"));
    Label2 = textLabel(this, "Label2", 272, kValueText);
    Label5 = textLabel(this, "Label5", 0, Qt::white);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setText(QStringLiteral("Label5"));
    Label5->setCursor(Qt::PointingHandCursor);
    // The filter is parented to Label5, so it goes away with the label.
    Label5->installEventFilter(new ClickFilter(Label5, [this] { Label5Click(); }));

    SpeedButton1 = named<FlatButton>(this, "SpeedButton1");
    SpeedButton1->setGeometry(544, 4, 32, 32);
    SpeedButton1->setIconSize(QSize(32, 32));
    SpeedButton1->setIcon(QIcon(QPixmap(QStringLiteral(":/pictures/monitor32.png"))));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // The bar shows no tooltips; the hint is kept for assistive tools only.
    SpeedButton1->setAccessibleDescription(tr("[重新登记]"));
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TForm2::SpeedButton1Click);

    // A label's text that reaches a picture is drawn beneath it.
    for (QLabel* image : {Image1, Image2, Image3})
        image->raise();
    FormCreate();
    relayoutLabels();
}

TForm2::~TForm2() = default;

void TForm2::setHandlers(StatusBarHandlers* handlers) {
    m_handlers = handlers;
}

void TForm2::FormCreate() {
    setFixedSize(584, 41);
    // Placed once: a later change of the display's resolution does not move the bar.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect display = screen->geometry();
        // The left edge is 590 pixels in from the display's right, leaving a 6-pixel gap: on a
        // 1920-pixel display at x = 0 the bar spans 1330 to 1914.
        move(display.left() + display.width() - 590, display.top());
    } else {
        move(-590, 0);
    }
}

void TForm2::relayoutLabels() {
    // Labels fit their text and are never cut; Label5 grows to the left from its right edge.
    for (QLabel* label : {Label1, Label4, Label2, Label5})
        label->adjustSize();
    // For example, a label that fits to 80 pixels moves to x = 459, ending at 539, just left of
    // SpeedButton1 at 544.
    Label5->move(kLinkRightEdge - Label5->width(), kLabelTop);
    placeWaitingMark();
    // The mask comes last because the placements above change what the bar draws.
    updateColourKeyMask();
}

void TForm2::showWaitingMark(int waiting) {
    if (!m_waitingMark) {
        // A first count of zero or less creates nothing, so no mark exists until a positive count
        // arrives.
        if (waiting <= 0)
            return;
        m_waitingMark = textLabel(this, "QueueMark", 0, kWaitingText);
    }
    m_waitingMark->setText(tr("%1条登记待上传").arg(waiting));
    placeWaitingMark();
    // A count of zero hides the mark but keeps it for later counts.
    m_waitingMark->setVisible(waiting > 0);
    updateColourKeyMask();
}

bool TForm2::isWaitingMarkShown() const {
    return m_waitingMark && !m_waitingMark->isHidden();
}

void TForm2::placeWaitingMark() {
    // Left of the link label, whose left edge moves with its text.
    if (!m_waitingMark)
        return;
    m_waitingMark->adjustSize();
    // With Label5 at x = 459 and a 100-pixel mark, the mark lands at x = 351.
    m_waitingMark->move(Label5->x() - m_waitingMark->width() - kWaitingGap, Label5->y());
}

void TForm2::updateColourKeyMask() {
    QImage drawing(size(), QImage::Format_RGB32);
    // Filling with the background first makes unpainted pixels match the bar rather than the key
    // colour.
    drawing.fill(kBarBackground);
    // IgnoreMask draws the pixels the previous mask cut away, so they are tested afresh and can
    // return once no longer blue.
    render(&drawing, QPoint(), QRegion(),
           QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    QRegion visible(rect());
    for (int y = 0; y < drawing.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        // Each row's runs of key-coloured pixels are removed from the region as one-pixel-tall
        // rectangles.
        for (int x = 0; x < drawing.width();) {
            if (line[x] != kTransparentColour) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < drawing.width() && line[x] == kTransparentColour)
                ++x;
            visible -= QRegion(start, y, x - start, 1);
        }
    }
    // With nothing removed the mask is cleared, leaving an unmasked window.
    if (visible == QRegion(rect()))
        clearMask();
    else
        setMask(visible);
}

void TForm2::FormShow() {
    if (m_handlers)
        runHandler([this] { m_handlers->FormShow(); });
}

void TForm2::Label5Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->Label5Click(); });
}

void TForm2::SpeedButton1Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->SpeedButton1Click(); });
}

void TForm2::hideFromScreen() {
    hideAndWaitUntilGone(this, kDepartureLimit);
}

void TForm2::setVisible(bool visible) {
    // Opening the start page is requested before the bar becomes visible.
    if (visible && isHidden() && !m_showing) {
        m_showing = true;
        FormShow();
        m_showing = false;
        // The labels are fitted again because the handler may have changed their texts.
        relayoutLabels();
        keepOffTaskBar(this);
    }
    QWidget::setVisible(visible);
}
