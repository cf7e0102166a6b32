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
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_place;
};

const char* const kAwayName = "ServerAwayLabel";
const char* const kWaitingName = "QueueMark";

void placeAway(TForm1& form1, QLabel* label) {
    // Just above the registration panel, as wide as it, and only while the panel is up.
    const QRect panel = form1.Panel1->geometry();
    const int height = label->sizeHint().height() + 16;
    label->setGeometry(panel.left(), panel.top() - height - kGap, panel.width(), height);
    label->setVisible(label->property("away").toBool() && !form1.Panel1->isHidden());
    label->raise();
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
    form1.Panel1->installEventFilter(
        new Follower(label, [&form1, label] { placeAway(form1, label); }));
    return label;
}

} // namespace

void showServerAway(TForm1& form1, bool away) {
    if (!away && !form1.findChild<QLabel*>(QLatin1String(kAwayName)))
        return;
    QLabel* label = awayLabel(form1);
    label->setText(QCoreApplication::translate(
        "OfflineMarks", "服务器暂时无法连接：登记先保存在本机，恢复后自动上传。"));
    label->setProperty("away", away);
    placeAway(form1, label);
}

bool isServerAwayShown(const TForm1& form1) {
    const auto* label = form1.findChild<QLabel*>(QLatin1String(kAwayName));
    return label && !label->isHidden();
}

void showWaitingMark(TForm2& form2, int waiting) {
    auto* label = form2.findChild<QLabel*>(QLatin1String(kWaitingName));
    if (!label) {
        if (waiting <= 0)
            return;
        label = named<QLabel>(&form2, kWaitingName);
        label->setFont(ScreenFonts::song(14));
        label->setTextFormat(Qt::PlainText);
        setColour(label, QPalette::WindowText, kWaitingText);
        auto place = [&form2, label] {
            label->adjustSize();
            label->move(form2.Label5->x() - label->width() - kGap, form2.Label5->y());
        };
        form2.Label5->installEventFilter(new Follower(label, place));
    }
    label->setText(QCoreApplication::translate("OfflineMarks", "%1条登记待上传").arg(waiting));
    label->adjustSize();
    label->move(form2.Label5->x() - label->width() - kGap, form2.Label5->y());
    label->setVisible(waiting > 0);
    form2.updateColourKeyMask();
}

bool isWaitingMarkShown(const TForm2& form2) {
    const auto* label = form2.findChild<QLabel*>(QLatin1String(kWaitingName));
    return label && !label->isHidden();
}
