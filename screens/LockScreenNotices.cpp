/*
 * Builds, places and shows the lock screen's notices, all as children of the window. The
 * constructor makes the retry panel and the busy label once, and later calls only fill, place,
 * show or hide them; the server-away label is made on the first request that shows it. Placement
 * asks shownPanel which of the two panels is up and keeps clear of it. The event filter places the
 * server-away label again whenever the registration panel moves, resizes, shows or hides.
 */
#include "screens/LockScreenNotices.h"

#include "screens/BevelPanel.h"
#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/LockScreenColours.h"
#include "screens/ScreenFonts.h"
#include "screens/WidgetSupport.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace {

using WidgetSupport::named;
using WidgetSupport::setColour;

using namespace LockScreenColours;

const QColor kAwayBackground(0xFF, 0xF1, 0xC2);
const QColor kAwayText(0x6B, 0x45, 0x00);
constexpr int kGap = 8;
constexpr int kRetryWidth = 400;

} // namespace

LockScreenNotices::LockScreenNotices(QWidget* window, QWidget* registrationPanel,
                                     QWidget* enrolmentPanel)
    : m_window(window), m_registrationPanel(registrationPanel), m_enrolmentPanel(enrolmentPanel) {
    buildRetryPanel();
    buildBusyLabel();
}

LockScreenNotices::~LockScreenNotices() = default;

void LockScreenNotices::buildRetryPanel() {
    RetryPanel = new BevelPanel(m_window, "RetryPanel", kPanel2Background, 0);
    RetryPanel->hide();

    auto* band = named<QLabel>(RetryPanel, "RetryCaption");
    band->setGeometry(0, 0, kRetryWidth, 33);
    band->setAutoFillBackground(true);
    band->setIndent(8);
    band->setFont(ScreenFonts::song(14));
    setColour(band, QPalette::Window, kHeaderBand);
    setColour(band, QPalette::WindowText, kHeaderText);
    band->setText(applicationTitle());

    RetryLabel = named<QLabel>(RetryPanel, "RetryLabel");
    RetryLabel->setWordWrap(true);
    RetryLabel->setAlignment(Qt::AlignCenter);
    RetryLabel->setTextFormat(Qt::PlainText);
    RetryLabel->setFont(ScreenFonts::song(14));
    setColour(RetryLabel, QPalette::WindowText, Qt::black);

    RetryButton = named<FlatButton>(RetryPanel, "RetryButton");
    RetryButton->setFont(ScreenFonts::song(14));
    RetryButton->setFramedAtRest(true);
    setColour(RetryButton, QPalette::ButtonText, kOkText);
    RetryButton->setText(tr("重试"));
}

void LockScreenNotices::buildBusyLabel() {
    BusyLabel = named<QLabel>(m_window, "BusyLabel");
    BusyLabel->setFont(ScreenFonts::song(14));
    BusyLabel->setAlignment(Qt::AlignCenter);
    BusyLabel->setAutoFillBackground(true);
    setColour(BusyLabel, QPalette::Window, kPanel2Background);
    setColour(BusyLabel, QPalette::WindowText, Qt::black);
    BusyLabel->setText(tr("正在连接服务器…"));
    BusyLabel->resize(BusyLabel->sizeHint() + QSize(24, 8));
    BusyLabel->hide();
}

const QWidget* LockScreenNotices::shownPanel() const {
    if (!m_registrationPanel->isHidden())
        return m_registrationPanel;
    if (!m_enrolmentPanel->isHidden())
        return m_enrolmentPanel;
    return nullptr;
}

void LockScreenNotices::showStartUpFailure(const QString& text) {
    RetryLabel->setText(text);
    const int textWidth = kRetryWidth - 48;
    // The label is at least 60 high. With 60 it spans y 49 to 108, the button starts at 108 + 1 +
    // 16 = 125, and the panel is 125 + 33 + 16 = 174 tall.
    const int textHeight = std::max(RetryLabel->heightForWidth(textWidth), 60);
    RetryLabel->setGeometry(24, 33 + 16, textWidth, textHeight);
    const int buttonTop = RetryLabel->geometry().bottom() + 1 + 16;
    // The 160-wide button is centred in the 400-wide panel at x (400 − 160) / 2 = 120.
    RetryButton->setGeometry((kRetryWidth - 160) / 2, buttonTop, 160, 33);
    RetryPanel->resize(kRetryWidth, buttonTop + 33 + 16);
    // This runs after the resize, because placement centres by the panel's current width and
    // height.
    placeRetryPanel();
    RetryPanel->show();
    RetryPanel->raise();
}

void LockScreenNotices::hideStartUpFailure() {
    RetryPanel->hide();
}

void LockScreenNotices::placeRetryPanel() {
    // In the middle of the screen, unless a panel is still up from an earlier showing: then above
    // that panel, which stays usable.
    const QWidget* panel = shownPanel();
    // Near the window's top, max stops the retry panel at y 0, so there it may overlap the panel
    // it was meant to sit above.
    const int top = panel ? std::max(0, panel->y() - RetryPanel->height() - kGap)
                          : (m_window->height() - RetryPanel->height()) / 2;
    RetryPanel->move((m_window->width() - RetryPanel->width()) / 2, top);
}

void LockScreenNotices::setWaiting(bool waiting) {
    // The early return keeps override-cursor pushes and restores paired; a repeated true would
    // stack a second wait cursor that one false would not remove.
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        placeBusyLabel();
        BusyLabel->show();
        BusyLabel->raise();
    } else {
        BusyLabel->hide();
        QApplication::restoreOverrideCursor();
    }
}

void LockScreenNotices::placeBusyLabel() {
    // Just below the panel that is up, else in the middle of the window.
    const QWidget* panel = shownPanel();
    const QSize size = BusyLabel->size();
    const int top =
        panel ? panel->geometry().bottom() + 9 : (m_window->height() - size.height()) / 2;
    const int centre = panel ? panel->geometry().center().x() : m_window->width() / 2;
    BusyLabel->move(centre - size.width() / 2, top);
}

void LockScreenNotices::showServerAway(bool away) {
    if (!m_serverAway) {
        // A false request before any true one builds nothing, so no label or filter exists until
        // the server is first reported away.
        if (!away)
            return;
        m_serverAway = named<QLabel>(m_window, "ServerAwayLabel");
        m_serverAway->setFont(ScreenFonts::song(14));
        m_serverAway->setAlignment(Qt::AlignCenter);
        m_serverAway->setAutoFillBackground(true);
        setColour(m_serverAway, QPalette::Window, kAwayBackground);
        setColour(m_serverAway, QPalette::WindowText, kAwayText);
        m_serverAway->hide();
        // The filter is installed only together with the label, so it is added once.
        m_registrationPanel->installEventFilter(this);
    }
    m_serverAway->setText(tr("服务器暂时无法连接：登记先保存在本机，恢复后自动上传。"));
    m_away = away;
    // placeServerAway sets the visibility from m_away, so it runs after the flag is stored.
    placeServerAway();
}

bool LockScreenNotices::isServerAwayShown() const {
    return m_serverAway && !m_serverAway->isHidden();
}

void LockScreenNotices::placeServerAway() {
    // Just above the registration panel, as wide as it, and only while the panel is up.
    const QRect area = m_registrationPanel->geometry();
    const int height = m_serverAway->sizeHint().height() + 16;
    m_serverAway->setGeometry(area.left(), area.top() - height - kGap, area.width(), height);
    // Hiding the panel hides the line even while the server stays away, and showing the panel
    // brings it back.
    m_serverAway->setVisible(m_away && !m_registrationPanel->isHidden());
    m_serverAway->raise();
}

bool LockScreenNotices::eventFilter(QObject* watched, QEvent* event) {
    // The label check guards the placement, which reads m_serverAway.
    if (watched == m_registrationPanel && m_serverAway) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeServerAway();
            break;
        default:
            break;
        }
    }
    // Events always pass on; the filter only places the label again.
    return QObject::eventFilter(watched, event);
}
