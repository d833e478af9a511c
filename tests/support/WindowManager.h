#pragma once
// A window manager (openbox) on the test's X display for the life of the object: a window
// manager, not the windows' flags, decides which window is stacked over which, where a window
// is placed and which one has the focus. Also what it says about the windows it manages, read
// from the root window's properties. Needs the X display of the test (xvfb-run) and xcb.
#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <xcb/xcb.h>

#include <cstdlib>

class WindowManager
{
public:
    WindowManager()
    {
        m_process.start(QStringLiteral("openbox"), QStringList());
        if (!m_process.waitForStarted(5000))
            return;
        for (int round = 0; round < 250 && !m_running; ++round) {
            m_running = !rootProperty("_NET_SUPPORTING_WM_CHECK").isEmpty();
            QThread::msleep(20);
        }
    }
    ~WindowManager()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return m_running; }

    // The windows it manages from the bottom up.
    static QVector<quint32> Stacked() { return rootProperty("_NET_CLIENT_LIST_STACKING"); }

    // The window that has the focus (none: 0).
    static quint32 Active()
    {
        const QVector<quint32> active = rootProperty("_NET_ACTIVE_WINDOW");
        return active.isEmpty() ? 0 : active.first();
    }

    // Where the window stands on the screen.
    static QPoint Position(quint32 window)
    {
        QPoint position(-1, -1);
        Connection x;
        if (!x.ok())
            return position;
        if (xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                x.connection, xcb_translate_coordinates(x.connection, window, x.root, 0, 0),
                nullptr)) {
            position = QPoint(at->dst_x, at->dst_y);
            std::free(at);
        }
        return position;
    }

    // The window's title as the window manager shows it.
    static QString Title(quint32 window)
    {
        Connection x;
        if (!x.ok())
            return QString();
        const xcb_atom_t name = x.atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = x.atom("UTF8_STRING");
        QString title;
        if (xcb_get_property_reply_t* property = xcb_get_property_reply(
                x.connection, xcb_get_property(x.connection, 0, window, name, utf8, 0, 1024),
                nullptr)) {
            title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(property)),
                                      xcb_get_property_value_length(property));
            std::free(property);
        }
        return title;
    }

    // The frame the window manager puts around the window (title bar, borders): left, top, right
    // and bottom widths; null when it says none.
    static QMargins FrameExtents(quint32 window)
    {
        Connection x;
        if (!x.ok())
            return QMargins();
        const xcb_atom_t extents = x.atom("_NET_FRAME_EXTENTS");
        QMargins frame;
        if (xcb_get_property_reply_t* property = xcb_get_property_reply(
                x.connection,
                xcb_get_property(x.connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                nullptr)) {
            if (xcb_get_property_value_length(property) == 16) {
                const auto* values = static_cast<const quint32*>(xcb_get_property_value(property));
                frame = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
            }
            std::free(property);
        }
        return frame;
    }

    // The titles of the managed windows from the bottom up.
    static QStringList StackedTitles()
    {
        QStringList titles;
        for (quint32 window : Stacked())
            titles << Title(window);
        return titles;
    }

private:
    // One connection to the display of the test, with its root window.
    struct Connection
    {
        Connection() : connection(xcb_connect(nullptr, nullptr))
        {
            if (ok())
                root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        }
        ~Connection() { xcb_disconnect(connection); }
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        bool ok() const { return xcb_connection_has_error(connection) == 0; }
        xcb_atom_t atom(const char* name) const
        {
            xcb_atom_t found = XCB_ATOM_NONE;
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                    connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name),
                    nullptr)) {
                found = reply->atom;
                std::free(reply);
            }
            return found;
        }

        xcb_connection_t* connection;
        xcb_window_t root = 0;
    };

    // A window list (or window) property of the root window.
    static QVector<quint32> rootProperty(const char* name)
    {
        QVector<quint32> windows;
        Connection x;
        if (!x.ok())
            return windows;
        const xcb_atom_t atom = x.atom(name);
        if (atom == XCB_ATOM_NONE)
            return windows;
        if (xcb_get_property_reply_t* property = xcb_get_property_reply(
                x.connection,
                xcb_get_property(x.connection, 0, x.root, atom, XCB_ATOM_WINDOW, 0, 4096),
                nullptr)) {
            const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(property));
            for (int i = 0; i < xcb_get_property_value_length(property) / 4; ++i)
                windows << values[i];
            std::free(property);
        }
        return windows;
    }

    QProcess m_process;
    bool m_running = false;
};
