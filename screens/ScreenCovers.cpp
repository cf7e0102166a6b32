#include "screens/ScreenCovers.h"

#include "screens/LockScreenColours.h"
#include "screens/NativeWindowState.h"
#include "screens/backdrop/Backdrop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

ScreenCover::ScreenCover(QScreen* screen, const QImage& backdrop)
    : m_screen(screen), m_backdrop(QPixmap::fromImage(backdrop)) {
    setObjectName(QStringLiteral("ScreenCover"));
    setWindowTitle(QStringLiteral("ScreenCover"));
    // As the lock screen: a tool window, off the task bar, above the others; and never active.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_backdrop.setDevicePixelRatio(screen->devicePixelRatio());
    m_topmost = std::make_unique<TopmostKeeper>(this);
    setScreen(screen);
    fillScreen();
    // The screen moved or changed its size: the cover goes with it. The picture stays (it is
    // not taken anew over the cover itself); where the screen outgrew it, the plain colour shows.
    connect(screen, &QScreen::geometryChanged, this, &ScreenCover::fillScreen);
}

ScreenCover::~ScreenCover() = default;

void ScreenCover::fillScreen() {
    if (m_screen)
        setGeometry(m_screen->geometry());
}

bool ScreenCover::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        m_topmost->setActive(true);
    else if (event->type() == QEvent::Hide)
        m_topmost->setActive(false);
    return QWidget::event(event);
}

void ScreenCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LockScreenColours::kPlainBackdrop);
    if (!m_backdrop.isNull())
        painter.drawPixmap(0, 0, m_backdrop);
}

ScreenCovers::ScreenCovers(QWidget* lockScreen) : m_lockScreen(lockScreen) {
    lockScreen->installEventFilter(this);
    // Screens come and go (a projector plugged in, a monitor switched off) while the lock screen
    // is up. A removed primary screen is announced as a new primary before its removal.
    connect(qApp, &QGuiApplication::screenAdded, this, &ScreenCovers::followScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenCovers::followScreens);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenCovers::followScreens);
    if (lockScreen->isVisible())
        cover();
}

ScreenCovers::~ScreenCovers() {
    if (m_lockScreen)
        m_lockScreen->removeEventFilter(this);
}

QList<ScreenCover*> ScreenCovers::covers() const {
    QList<ScreenCover*> list;
    for (const auto& each : m_covers)
        list.append(each.get());
    return list;
}

bool ScreenCovers::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lockScreen) {
        // Shown: the start-up sequence has run and the lock screen is about to be put on the
        // screen. Hidden by the program (a registration, the end): the covers go with it; a
        // spontaneous hide from the window system is no hiding of the lock screen.
        if (event->type() == QEvent::Show)
            cover();
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            uncover();
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCovers::cover() {
    m_up = true;
    followScreens();
}

void ScreenCovers::uncover() {
    m_up = false;
    m_covers.clear();
}

void ScreenCovers::followScreens() {
    if (!m_up)
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    std::erase_if(m_covers, [&](const std::unique_ptr<ScreenCover>& each) {
        QScreen* screen = each->coveredScreen();
        return !screen || screen == primary || !screens.contains(screen);
    });
    for (QScreen* screen : screens) {
        if (screen == primary || std::any_of(m_covers.begin(), m_covers.end(), [&](const auto& c) {
                return c->coveredScreen() == screen;
            }))
            continue;
        // Taken before the cover is put on its screen, so the picture shows that screen's
        // desktop, not the cover.
        auto added = std::make_unique<ScreenCover>(screen, captureSmoothedScreen(screen));
        keepOffTaskBar(added.get());
        added->show();
        m_covers.push_back(std::move(added));
    }
}
