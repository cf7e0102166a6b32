#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <vector>

// A lab computer's desktop for one test program, on an X server of its own: Xvfb at 1920 x 1080
// on a free display, the openbox window manager as Debian installs it, and a panel along the
// bottom edge that reserves a 40-pixel strip with a strut, as a task bar does. The test talks to
// the server through its own connection: it reads what the window manager announces (the client
// list, the stacking order, the active window, the window states) and makes windows of its own.
class OpenboxDesktop {
public:
    static constexpr int kPanelHeight = 40;
    static constexpr QRect kScreen{0, 0, 1920, 1080};
    static constexpr QRect kWorkArea{0, 0, 1920, 1080 - kPanelHeight};
    // The root window's colour: the desktop wherever no window lies.
    static constexpr QRgb kDesktopColour = 0xFF3A6EA5;

    OpenboxDesktop() = default;
    ~OpenboxDesktop();
    OpenboxDesktop(const OpenboxDesktop&) = delete;
    OpenboxDesktop& operator=(const OpenboxDesktop&) = delete;

    // Starts the server, the window manager and the panel; returns what failed, or nothing.
    QString start();
    QString display() const { return m_display; }
    xcb_window_t panel() const { return m_panel; }

    // What the window manager announces.
    std::vector<xcb_window_t> clientList();
    // Managed windows from the bottom of the stack to the top.
    std::vector<xcb_window_t> stacking();
    xcb_window_t activeWindow();
    QStringList states(xcb_window_t window);
    QString name(xcb_window_t window);
    xcb_window_t transientFor(xcb_window_t window);
    QRect workArea();
    // The window's client area on the screen.
    QRect geometry(xcb_window_t window);
    // The window with the window manager's frame around it (_NET_FRAME_EXTENTS).
    QRect frameGeometry(xcb_window_t window);
    // The managed window named so, or 0.
    xcb_window_t findClient(const QString& windowName);

    // What is on the screen.
    QImage grab(const QRect& area);
    QColor pixel(const QPoint& point) { return grab(QRect(point, QSize(1, 1))).pixelColor(0, 0); }

    // Windows of the test's own: an ordinary application window, painted in one colour.
    xcb_window_t createWindow(const QString& windowName, const QRect& area, uint32_t colour);
    void destroyWindow(xcb_window_t window);
    // What a task bar asks for when its button is clicked: activate and raise the window.
    void activate(xcb_window_t window);
    // What an application does to raise its own window.
    void raise(xcb_window_t window);
    void setFullScreen(xcb_window_t window);
    // What a program asks for to hide a window: the _NET_WM_STATE_HIDDEN state.
    void hide(xcb_window_t window);
    // Holds the window manager still (as a busy one is), or lets it go on with what has come
    // meanwhile.
    void holdWindowManager(bool held);

private:
    xcb_atom_t atom(const char* name);
    std::vector<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void sendToRoot(xcb_window_t window, const char* message, std::initializer_list<uint32_t> data);
    xcb_window_t newWindow(const QString& windowName, const QRect& area, uint32_t colour);
    void drainEvents();
    bool windowManagerRunning();
    QString startServer();
    QString startWindowManager();
    QString startPanel();

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_panel = 0;
};
