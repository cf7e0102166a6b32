#include "screens/NativeWindowState.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_query_tree_reply_t* reply =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Where the window lies on the screen.
QRect screenArea(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    const QRect area =
        size && place ? QRect(place->dst_x, place->dst_y, size->width, size->height) : QRect();
    std::free(size);
    std::free(place);
    return area;
}

xcb_connection_t* x11Connection() {
    // Other platforms (offscreen among them) may answer for X11 without an X connection.
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void keepOffTaskBar(QWidget* widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !widget || !widget->isWindow())
        return;
    const auto window = static_cast<xcb_window_t>(widget->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || skipPager == XCB_ATOM_NONE)
        return;

    if (widget->isVisible()) {
        // A mapped window asks the window manager (EWMH _NET_WM_STATE_ADD, from an application).
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state;
        event.data.data32[0] = 1;
        event.data.data32[1] = skipTaskbar;
        event.data.data32[2] = skipPager;
        event.data.data32[3] = 1;
        xcb_send_event(connection, 0, rootOf(connection, window),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
        return;
    }

    // An unmapped window carries the states in its property; Qt adds its own to them on mapping.
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024),
        nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (xcb_atom_t wanted : {skipTaskbar, skipPager}) {
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

bool windowManagerStillShows(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false;
    // The state is the first value; 0 is WithdrawnState.
    const std::vector<uint32_t> state =
        property32(connection, static_cast<xcb_window_t>(window->winId()), wmState, wmState);
    return !state.empty() && state.front() != 0;
}

// Hears of the window manager's changes to the root window's active window and stacking order
// (Qt already selects the root's property changes) and puts the window back on top after them.
class TopmostKeeper::Watcher : public QAbstractNativeEventFilter {
public:
    explicit Watcher(QWidget* window) : m_window(window), m_connection(x11Connection()) {
        if (!m_connection)
            return;
        m_activeWindow = atom(m_connection, "_NET_ACTIVE_WINDOW");
        m_stacking = atom(m_connection, "_NET_CLIENT_LIST_STACKING");
        m_state = atom(m_connection, "_NET_WM_STATE");
        m_fullScreen = atom(m_connection, "_NET_WM_STATE_FULLSCREEN");
        // Changes come in bursts (a restack, then the new active window): one look after them.
        // The pause also bounds the rate at which this window answers a program that keeps
        // pushing itself to the front.
        m_settle.setSingleShot(true);
        m_settle.setInterval(100);
        QObject::connect(&m_settle, &QTimer::timeout, [this] { putBackOnTop(); });
        qApp->installNativeEventFilter(this);
    }

    ~Watcher() override {
        if (m_connection && qApp)
            qApp->removeNativeEventFilter(this);
    }

    void setActive(bool active) {
        m_active = active && m_connection && m_window && m_window->windowHandle();
        if (m_active && m_root == XCB_WINDOW_NONE)
            m_root = rootOf(m_connection, static_cast<xcb_window_t>(m_window->winId()));
        m_lastAnswered = {};
        if (m_active)
            m_settle.start();
        else
            m_settle.stop();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!m_active || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == m_root &&
            (change->atom == m_activeWindow || change->atom == m_stacking) && !m_settle.isActive())
            m_settle.start();
        return false;
    }

private:
    void putBackOnTop() {
        if (!m_active || !m_window || !m_window->isVisible())
            return;
        const auto self = static_cast<xcb_window_t>(m_window->winId());
        // Managed windows from the bottom of the stack to the top.
        const std::vector<uint32_t> order =
            property32(m_connection, m_root, m_stacking, XCB_ATOM_WINDOW);
        const std::vector<uint32_t> active =
            property32(m_connection, m_root, m_activeWindow, XCB_ATOM_WINDOW);
        const auto position = std::find(order.begin(), order.end(), self);
        if (position == order.end())
            return;
        // A window this one cannot get above (one of a higher layer that keeps its place) would
        // be answered again at every restack: the same covered state gets one answer.
        const Answered now{order, active.empty() ? xcb_window_t(XCB_WINDOW_NONE) : active.front()};
        if (now == m_lastAnswered)
            return;
        std::set<xcb_window_t> own;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle())
                own.insert(static_cast<xcb_window_t>(window->winId()));
        }
        const QRect area = screenArea(m_connection, self, m_root);
        bool covered = false;
        bool coveredByFullScreen = false;
        for (auto above = position + 1; above != order.end(); ++above) {
            // Windows beside it (a panel on its strip) do not count.
            if (own.count(*above) || !screenArea(m_connection, *above, m_root).intersects(area))
                continue;
            covered = true;
            const std::vector<uint32_t> states =
                property32(m_connection, *above, m_state, XCB_ATOM_ATOM);
            coveredByFullScreen = coveredByFullScreen || std::find(states.begin(), states.end(),
                                                                   m_fullScreen) != states.end();
        }
        if (!covered) {
            m_lastAnswered = {};
            return;
        }
        m_lastAnswered = now;
        if (QWidget* box = QApplication::activeModalWidget(); box && box != m_window) {
            // One of the program's boxes waits for an answer: the window goes back on top with
            // the box above it, and the keyboard goes back to the box, not to the window hidden
            // below (a full-screen one then goes down among the ordinary ones).
            m_window->raise();
            box->raise();
            box->activateWindow();
            return;
        }
        // A window that takes no focus (a screen cover) cannot take it back: it is raised only.
        if (coveredByFullScreen && !m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            m_window->activateWindow(); // activation raises it too
        else
            m_window->raise();
    }

    struct Answered {
        std::vector<uint32_t> order;
        xcb_window_t active = XCB_WINDOW_NONE;
        bool operator==(const Answered&) const = default;
    };

    QPointer<QWidget> m_window;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_stacking = XCB_ATOM_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    xcb_atom_t m_fullScreen = XCB_ATOM_NONE;
    QTimer m_settle;
    Answered m_lastAnswered;
    bool m_active = false;
};

#else

void keepOffTaskBar(QWidget*) {}

bool windowManagerStillShows(QWidget*) {
    return false;
}

class TopmostKeeper::Watcher {
public:
    explicit Watcher(QWidget*) {}
    void setActive(bool) {}
};

#endif

bool bringToForeground(QWidget* window) {
    // The window manager decides; a focus stealing rule may keep the keys where they are.
    window->activateWindow();
    return true;
}

TopmostKeeper::TopmostKeeper(QWidget* window) : m_watcher(std::make_unique<Watcher>(window)) {}

TopmostKeeper::~TopmostKeeper() = default;

void TopmostKeeper::setActive(bool active) {
    m_watcher->setActive(active);
}
