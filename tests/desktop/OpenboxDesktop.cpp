/*
 * Runs a private X desktop for tests: an Xvfb server, openbox on it, and a panel window that
 * reserves a bottom strip, all owned by one OpenboxDesktop. start() must succeed before any other
 * call, since it sets up the display name, the connection and the root window that every later
 * query and request uses. Queries drop pending events, then send one request and block on its
 * reply. Requests to the window manager are flushed at once but not waited on, so callers poll for
 * their effect. The destructor closes the connection and stops openbox, then Xvfb.
 */
#include "OpenboxDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Polls until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int milliseconds = 10000) {
    // Returns true at once, with no sleep, when the condition already holds on the first check;
    // otherwise it checks every 20 ms until the deadline, 10 seconds by default.
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Owns one malloc'd xcb reply and frees it when it leaves scope; a null reply is allowed, and the
// bool test tells whether the request failed.
template <typename Reply> struct Owned {
    Reply* reply;
    ~Owned() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Sends SIGTERM and waits up to 5 s, then kills and waits another 5 s; a process already gone is
// left alone.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

// The connection is closed before the processes are stopped, and the server is stopped after
// openbox.
OpenboxDesktop::~OpenboxDesktop() {
    if (m_connection)
        xcb_disconnect(m_connection);
    stop(m_windowManager);
    stop(m_server);
}

// The steps run in order because each needs the one before: openbox needs the display name, and
// the panel needs the connection and a running window manager to honour its strut. The first
// failure's message is returned and the later steps are skipped; an empty string means all three
// succeeded.
QString OpenboxDesktop::start() {
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");
    for (auto step : {&OpenboxDesktop::startServer, &OpenboxDesktop::startWindowManager,
                      &OpenboxDesktop::startPanel}) {
        const QString failure = (this->*step)();
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

QString OpenboxDesktop::startServer() {
    // Xvfb picks a free display itself and writes its number to descriptor 3.
    const QString numberFile = m_home.filePath(QStringLiteral("display"));
    // Because of exec, the process QProcess holds is Xvfb itself, so stop() signals the server and
    // not a shell. The file path is passed as sh's "$0".
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1x%2x24 -nolisten tcp "
                                   "-noreset 3>\"$0\"")
                        .arg(kScreen.width())
                        .arg(kScreen.height()),
                    numberFile});
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start");
    QString number;
    // Reads the file until it holds a number or Xvfb has exited; an exit leaves the number empty,
    // which reports "gave no display".
    const bool started = waitFor([&] {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly))
            number = QString::fromLatin1(file.readAll()).trimmed();
        return !number.isEmpty() || m_server.state() == QProcess::NotRunning;
    });
    if (!started || number.isEmpty())
        return QStringLiteral("Xvfb gave no display");
    // For example, a file holding "5\n" gives ":5".
    m_display = QLatin1Char(':') + number;
    // xcb_connect returns a connection object even when it fails, so the error has to be checked
    // separately.
    m_connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return QStringLiteral("cannot connect to ") + m_display;
    // The root of the first screen, the only one this Xvfb is started with.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // A desktop colour, so the lock screen's softened snapshot shows something of it.
    const uint32_t desktopColour[] = {kDesktopColour & 0xFFFFFFu};
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, desktopColour);
    // A width and height of 0 clear the whole root, so the new background shows at once.
    xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
    xcb_flush(m_connection);
    return {};
}

QString OpenboxDesktop::startWindowManager() {
    // Debian's own configuration, not the user's of whoever runs the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the XDG folders point into the temporary folder, where openbox finds no
    // configuration and so uses the system-wide one.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager.waitForStarted(10000))
        return QStringLiteral("openbox did not start");
    // The window manager has taken the screen once the root's redirection is no longer free: it
    // announces itself a little earlier, before it handles the windows that are mapped.
    if (!waitFor([&] {
            // The wait also ends when openbox exits, so a crash is reported at once instead of
            // after the timeout; the second state check below turns that case into a failure.
            return windowManagerRunning() || m_windowManager.state() == QProcess::NotRunning;
        }) ||
        m_windowManager.state() == QProcess::NotRunning)
        return QStringLiteral("openbox did not take the screen");
    return {};
}

QString OpenboxDesktop::startPanel() {
    // With a 1920 x 1080 screen and a 40-pixel panel: x 0, y 1040, 1920 wide, 40 high.
    const QRect strip(0, kScreen.height() - kPanelHeight, kScreen.width(), kPanelHeight);
    m_panel = newWindow(QStringLiteral("panel"), strip, 0x2E3440);
    // The dock type marks the window as a panel, so openbox gives it no frame and honours its
    // strut.
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // Bottom strut across the whole width: left, right, top, bottom, then the start and end of
    // each edge's reserved span.
    const uint32_t strut[12] = {0, 0, 0, uint32_t(kPanelHeight),       0, 0, 0, 0,
                                0, 0, 0, uint32_t(kScreen.width() - 1)};
    // The full partial strut is 12 values; the older _NET_WM_STRUT below reads only the first four
    // of the same array (left, right, top, bottom).
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(m_connection, m_panel);
    xcb_flush(m_connection);
    // A window mapped while openbox is still starting may wait in its queue until the next event
    // reaches it: a property change on the root wakes it.
    const xcb_atom_t wake = atom("_LABCARD_TEST_WAKE");
    // Each poll writes an empty property on the root to produce a PropertyNotify event. The loop
    // ends once openbox announces the work area 0, 0, 1920 x 1040, the screen less the 40-pixel
    // strip.
    if (!waitFor([&] {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, wake,
                                XCB_ATOM_CARDINAL, 32, 0, nullptr);
            xcb_flush(m_connection);
            return workArea() == kWorkArea;
        }))
        return QStringLiteral("the panel's strut did not shrink the work area");
    return {};
}

bool OpenboxDesktop::windowManagerRunning() {
    // Read from the root's event masks, without taking the redirection for a moment to try it:
    // a window manager that asks for it in that moment finds it taken and gives up.
    Owned<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr)};
    // Only one client can select substructure redirect on a window, so that bit in the union of
    // all masks means some window manager holds the root. A failed reply counts as not running.
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// Called before each blocking query so unread events cannot pile up in the connection's queue; the
// loop ends when no event is left.
void OpenboxDesktop::drainEvents() {
    // The test reads replies only; events the server sends to its windows are dropped.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

// The cache is static, so it is shared by every instance. Each name is asked of the server once,
// with the atom created if it is missing, and a failed reply is cached as XCB_ATOM_NONE.
xcb_atom_t OpenboxDesktop::atom(const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    if (auto found = known.find(name); found != known.end())
        return found->second;
    Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)};
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    known.emplace(name, result);
    return result;
}

// Reads up to 4096 32-bit values from offset 0. An absent property, or one of another format or
// type, gives an empty vector.
std::vector<uint32_t> OpenboxDesktop::property32(xcb_window_t window, xcb_atom_t property,
                                                 xcb_atom_t type) {
    drainEvents();
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr)};
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
    // The value length is in bytes, so four 32-bit work-area values (16 bytes) give 4 elements.
    return {values, values + xcb_get_property_value_length(reply.reply) / 4};
}

std::vector<xcb_window_t> OpenboxDesktop::clientList() {
    return property32(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
}

std::vector<xcb_window_t> OpenboxDesktop::stacking() {
    return property32(m_root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

xcb_window_t OpenboxDesktop::activeWindow() {
    const auto active = property32(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // 0 stands for no active window, or for an unset property.
    return active.empty() ? 0 : active.front();
}

QStringList OpenboxDesktop::states(xcb_window_t window) {
    QStringList names;
    // Each state atom costs one round trip for its name; atoms whose name lookup fails are left
    // out.
    for (xcb_atom_t state : property32(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        Owned<xcb_get_atom_name_reply_t> reply{
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, state), nullptr)};
        if (reply)
            names.append(QString::fromLatin1(xcb_get_atom_name_name(reply.reply),
                                             xcb_get_atom_name_name_length(reply.reply)));
    }
    return names;
}

QString OpenboxDesktop::name(xcb_window_t window) {
    drainEvents();
    using Kind = std::pair<xcb_atom_t, xcb_atom_t>;
    // Tries the UTF-8 _NET_WM_NAME first, then the legacy WM_NAME. Both are decoded as UTF-8,
    // matching newWindow, which writes the same bytes to both; an empty value falls through to the
    // next kind.
    for (auto [property, type] : {Kind{atom("_NET_WM_NAME"), atom("UTF8_STRING")},
                                  Kind{XCB_ATOM_WM_NAME, XCB_ATOM_STRING}}) {
        Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024),
            nullptr)};
        if (reply && reply->type == type && xcb_get_property_value_length(reply.reply) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                                     xcb_get_property_value_length(reply.reply));
    }
    return {};
}

xcb_window_t OpenboxDesktop::transientFor(xcb_window_t window) {
    const auto parent = property32(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    return parent.empty() ? 0 : parent.front();
}

QRect OpenboxDesktop::workArea() {
    const auto area = property32(m_root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // Only the first four values, the first desktop's x, y, width and height, are used. A missing
    // property gives a null rect, which never equals kWorkArea.
    if (area.size() < 4)
        return {};
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

// The size comes from the window itself, but its position from translating its origin to root
// coordinates: a framed window is a child of openbox's frame, so its own x and y would be relative
// to that frame.
QRect OpenboxDesktop::geometry(xcb_window_t window) {
    drainEvents();
    Owned<xcb_get_geometry_reply_t> size{
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr)};
    Owned<xcb_translate_coordinates_reply_t> place{xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr)};
    if (!size || !place)
        return {};
    return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

QRect OpenboxDesktop::frameGeometry(xcb_window_t window) {
    const auto extents = property32(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() < 4)
        return {};
    // _NET_FRAME_EXTENTS is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom, hence indexes 0, 2, 1, 3. For example, extents {2, 2, 20, 2} on a window at (100,
    // 100) of 400 x 300 give (98, 80) at 404 x 322.
    const auto margin = [&](int index) { return static_cast<int>(extents[index]); };
    return geometry(window).marginsAdded(QMargins(margin(0), margin(2), margin(1), margin(3)));
}

// Returns the first managed window whose name matches, in client-list order, or 0. Each candidate
// costs two round trips.
xcb_window_t OpenboxDesktop::findClient(const QString& windowName) {
    for (xcb_window_t window : clientList()) {
        if (name(window) == windowName)
            return window;
    }
    return 0;
}

QImage OpenboxDesktop::grab(const QRect& area) {
    drainEvents();
    // Asks for all planes in Z-pixmap form; the area must fit the 16-bit request fields.
    Owned<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr)};
    if (!reply)
        return {};
    // A 24-bit screen sends 32 bits a pixel, blue in the lowest byte: Qt's RGB32 on this machine.
    const QImage view(xcb_get_image_data(reply.reply), area.width(), area.height(),
                      area.width() * 4, QImage::Format_RGB32);
    // The view only borrows the reply's buffer, which is freed when the reply goes out of scope,
    // so a deep copy is returned.
    return view.copy();
}

// Creates the window unmapped, with the colour as its background pixel; the caller maps it.
xcb_window_t OpenboxDesktop::newWindow(const QString& windowName, const QRect& area,
                                       uint32_t colour) {
    const xcb_window_t window = xcb_generate_id(m_connection);
    const uint32_t values[] = {colour};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      values);
    const QByteArray utf8 = windowName.toUtf8();
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, uint32_t(utf8.size()), utf8.constData());
    // Placed where asked, as a program that remembers its place is.
    const uint32_t sizeHints[18] = {1u | 2u | 4u | 8u, uint32_t(area.x()), uint32_t(area.y()),
                                    uint32_t(area.width()), uint32_t(area.height())};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    return window;
}

xcb_window_t OpenboxDesktop::createWindow(const QString& windowName, const QRect& area,
                                          uint32_t colour) {
    const xcb_window_t window = newWindow(windowName, area, colour);
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
    // The result of the wait is ignored: the window is returned even if openbox has not listed it
    // within 10 seconds.
    waitFor([&] {
        const auto clients = clientList();
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    });
    return window;
}

void OpenboxDesktop::destroyWindow(xcb_window_t window) {
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

void OpenboxDesktop::sendToRoot(xcb_window_t window, const char* message,
                                std::initializer_list<uint32_t> data) {
    // Value-initialised, so data words the caller does not pass are zero.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(message);
    std::copy(data.begin(), data.end(), event.data.data32);
    // Sent to the root with both substructure masks, which is how EWMH requests reach the window
    // manager holding the redirect.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void OpenboxDesktop::activate(xcb_window_t window) {
    // Source 2: a pager or task bar acting for the user, which a window manager does not refuse.
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
}

void OpenboxDesktop::raise(xcb_window_t window) {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    // With openbox redirecting the root's children, this becomes a configure request that openbox
    // may grant or refuse.
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(m_connection);
}

void OpenboxDesktop::setFullScreen(xcb_window_t window) {
    // EWMH state message: action 1 adds the state, the second property is 0 for none, and source 1
    // is a normal application.
    sendToRoot(window, "_NET_WM_STATE", {1, atom("_NET_WM_STATE_FULLSCREEN"), 0, 1});
}

void OpenboxDesktop::hide(xcb_window_t window) {
    sendToRoot(window, "_NET_WM_STATE", {1, atom("_NET_WM_STATE_HIDDEN"), 0, 1});
}

// SIGSTOP freezes openbox while the server keeps queueing requests and events for it; SIGCONT lets
// it handle them. Nothing is sent unless openbox is running.
void OpenboxDesktop::holdWindowManager(bool held) {
    if (m_windowManager.state() == QProcess::Running)
        ::kill(pid_t(m_windowManager.processId()), held ? SIGSTOP : SIGCONT);
}
