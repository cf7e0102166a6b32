/*
 * Two on-screen marks about the offline queue are made on first need: a line on TForm1 above
 * Panel1 saying the server is away, and a count on TForm2 to the left of Label5 of registrations
 * still waiting. Each label is found again by its object name, so repeated calls reuse the same
 * widget. A Follower event filter on the followed widget places the label again whenever that
 * widget moves, resizes, shows or hides. The away line keeps its wanted state in a dynamic "away"
 * property, because placeAway decides its visibility both when called directly and from the
 * follower.
 */
#include "screens/OfflineMarks.h"

#include "screens/ScreenFonts.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "screens/WidgetSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>

namespace {

using WidgetSupport::named;
using WidgetSupport::setColour;

const QColor kAwayBackground(0xFF, 0xF1, 0xC2);
const QColor kAwayText(0x6B, 0x45, 0x00);
const QColor kWaitingText(0xFF, 0xD8, 0x4A);
constexpr int kGap = 8;

// Calls `place` whenever the watched widget moves, changes size, shows or hides.
class Follower : public QObject {
public:
    Follower(QObject* parent, std::function<void()> place)
        : QObject(parent), m_place(std::move(place)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            m_place();
            break;
        default:
            break;
        }
        // Passes the event on, so the watched widget still gets every event it follows.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_place;
};

const char* const kAwayName = "ServerAwayLabel";
const char* const kWaitingName = "QueueMark";

// The followers hold the widgets they follow, never the window: their events also come while
// the window is being destroyed, when it is no longer a TForm1 or TForm2.
void placeAway(const QWidget* panel, QLabel* label) {
    // Just above the registration panel, as wide as it, and only while the panel is up.
    const QRect area = panel->geometry();
    // Adds 16 px of padding to the text height; with a hint of 20 the label is 36 high and its top
    // sits 44 px above the panel.
    const int height = label->sizeHint().height() + 16;
    label->setGeometry(area.left(), area.top() - height - kGap, area.width(), height);
    // An unset "away" property reads as false, so a label that was never marked away stays hidden.
    label->setVisible(label->property("away").toBool() && !panel->isHidden());
    // Kept above its siblings, which may include widgets created after it.
    label->raise();
}

void placeWaiting(const QWidget* link, QLabel* label) {
    // Sized to its current text first, so the move below uses the new width.
    label->adjustSize();
    // Right edge kGap left of the link; a link at x 300 and a label 100 wide put the label at x
    // 192.
    label->move(link->x() - label->width() - kGap, link->y());
}

QLabel* awayLabel(TForm1& form1) {
    if (auto* existing = form1.findChild<QLabel*>(QLatin1String(kAwayName)))
        return existing;
    auto* label = named<QLabel>(&form1, kAwayName);
    label->setFont(ScreenFonts::song(14));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    setColour(label, QPalette::Window, kAwayBackground);
    setColour(label, QPalette::WindowText, kAwayText);
    label->hide();
    QWidget* panel = form1.Panel1;
    // The follower is parented to the label, so it is destroyed with the label and its filter on
    // the panel goes with it.
    panel->installEventFilter(new Follower(label, [panel, label] { placeAway(panel, label); }));
    return label;
}

} // namespace

void showServerAway(TForm1& form1, bool away) {
    // With no label yet there is nothing to hide, so turning the mark off does not create one.
    if (!away && !form1.findChild<QLabel*>(QLatin1String(kAwayName)))
        return;
    QLabel* label = awayLabel(form1);
    label->setText(QCoreApplication::translate(
        "OfflineMarks", "服务器暂时无法连接：登记先保存在本机，恢复后自动上传。"));
    // Set before placeAway, which reads this property to decide visibility.
    label->setProperty("away", away);
    placeAway(form1.Panel1, label);
}

bool isServerAwayShown(const TForm1& form1) {
    const auto* label = form1.findChild<QLabel*>(QLatin1String(kAwayName));
    return label && !label->isHidden();
}

void showWaitingMark(TForm2& form2, int waiting) {
    auto* label = form2.findChild<QLabel*>(QLatin1String(kWaitingName));
    if (!label) {
        // A count of 0 or below with no label yet needs no label.
        if (waiting <= 0)
            return;
        label = named<QLabel>(&form2, kWaitingName);
        label->setFont(ScreenFonts::song(14));
        label->setTextFormat(Qt::PlainText);
        setColour(label, QPalette::WindowText, kWaitingText);
        QWidget* link = form2.Label5;
        link->installEventFilter(new Follower(label, [link, label] { placeWaiting(link, label); }));
    }
    label->setText(QCoreApplication::translate("OfflineMarks", "%1条登记待上传").arg(waiting));
    placeWaiting(form2.Label5, label);
    // Created and placed even when hidden, so a later positive count only changes text and
    // visibility.
    label->setVisible(waiting > 0);
    form2.updateColourKeyMask();
}

bool isWaitingMarkShown(const TForm2& form2) {
    const auto* label = form2.findChild<QLabel*>(QLatin1String(kWaitingName));
    return label && !label->isHidden();
}
