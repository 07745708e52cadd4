#include "platform/displayserver.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace plenwick {

namespace {

std::optional<QByteArray> Environment(const char* name) {
    if (qEnvironmentVariableIsEmpty(name)) return std::nullopt;
    return qgetenv(name);
}

// The platform and display arguments as Qt reads them: "--name" is taken for "-name".
struct TQtArguments {
    std::optional<QByteArray> platform;
    std::optional<QByteArray> display;
};

TQtArguments ReadQtArguments(int argc, const char* const* argv) {
    TQtArguments found;
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArray option(argv[i]);
        if (option.startsWith("--")) option.remove(0, 1);
        if (option == "-platform") {
            found.platform = QByteArray(argv[++i]);
        } else if (option == "-display") {
            found.display = QByteArray(argv[++i]);
        }
    }
    return found;
}

QString Quoted(const QByteArray& text) {
    return u'"' + QString::fromLocal8Bit(text) + u'"';
}

// Empty when an X server accepts us on `display`.
QString XServerProblem(const std::optional<QByteArray>& display) {
    if (!display) return QStringLiteral("DISPLAY is not set");
    xcb_connection_t* connection = xcb_connect(display->constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
        case 0:
            return {};
        case XCB_CONN_CLOSED_PARSE_ERR:
            return QStringLiteral("%1 does not name an X display").arg(Quoted(*display));
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return QStringLiteral("the X display %1 has no such screen").arg(Quoted(*display));
        default:
            return QStringLiteral("no X server accepts a connection on display %1")
                .arg(Quoted(*display));
    }
}

bool SocketAnswers(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Empty when a Wayland compositor listens where the Wayland client library would look.
QString WaylandProblem() {
    // A socket handed down by whoever started us is used as it is.
    if (Environment("WAYLAND_SOCKET")) return {};
    const std::optional<QByteArray> named = Environment("WAYLAND_DISPLAY");
    const QByteArray name = named.value_or(QByteArrayLiteral("wayland-0"));
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const std::optional<QByteArray> runtime = Environment("XDG_RUNTIME_DIR");
        if (!runtime) {
            return named ? QStringLiteral(
                               "WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR, the "
                               "folder of its socket")
                         : QStringLiteral("WAYLAND_DISPLAY is not set");
        }
        path = *runtime + '/' + name;
    }
    if (SocketAnswers(path)) return {};
    if (!named) return QStringLiteral("WAYLAND_DISPLAY is not set");
    return QStringLiteral("no Wayland compositor answers at %1").arg(Quoted(path));
}

TNoDisplayExit* activeNoDisplayExit = nullptr;
std::mutex heldMessagesMutex;

}  // namespace

QString NoDisplayReason(int argc, const char* const* argv) {
    const TQtArguments arguments = ReadQtArguments(argc, argv);
    const QByteArray platforms =
        arguments.platform.value_or(qgetenv("QT_QPA_PLATFORM")).trimmed().toLower();
    bool tryX = false;
    bool tryWayland = false;
    for (const QByteArray& entry : platforms.split(';')) {
        // A platform's options follow its name after a colon.
        const QByteArray name = entry.split(':').first().trimmed();
        if (name.isEmpty()) continue;
        if (name == "xcb") {
            tryX = true;
        } else if (name.startsWith("wayland")) {
            tryWayland = true;
        } else {
            return {};  // a platform that needs no display server, or one Qt reports itself
        }
    }
    if (!tryX && !tryWayland) return {};

    const std::optional<QByteArray> display =
        arguments.display ? arguments.display : Environment("DISPLAY");
    QStringList problems;
    if (tryX) {
        const QString problem = XServerProblem(display);
        if (problem.isEmpty()) return {};
        problems << problem;
    }
    if (tryWayland) {
        const QString problem = WaylandProblem();
        if (problem.isEmpty()) return {};
        problems << problem;
    }
    const QString prefix = QStringLiteral("no display to show the window on: ");
    if (tryX && tryWayland && !display && !Environment("WAYLAND_DISPLAY"))
        return prefix + QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return prefix + problems.join(QStringLiteral("; "));
}

TNoDisplayExit::TNoDisplayExit(int argc, const char* const* argv) : argv_(argv, argv + argc) {
    activeNoDisplayExit = this;
    previous_ = qInstallMessageHandler(&TNoDisplayExit::Hold);
}

TNoDisplayExit::~TNoDisplayExit() {
    qInstallMessageHandler(previous_);
    PassOnHeld();
    activeNoDisplayExit = nullptr;
}

void TNoDisplayExit::Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    TNoDisplayExit& self = *activeNoDisplayExit;
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldMessagesMutex);
        self.held_.push_back(
            {type, context.line, context.file, context.function, context.category, text});
        return;
    }
    // Qt gives up only once every platform it was to try has failed; what stands in its way is
    // then asked of the display servers themselves.
    const QString reason = NoDisplayReason(int(self.argv_.size()), self.argv_.data());
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "plenwick: %s\n", reason.toLocal8Bit().constData());
        // Nothing was opened that needs closing, and Qt, half made, is best left alone.
        std::_Exit(1);
    }
    // Something else ended Qt's start; it is told as Qt tells it, which then aborts.
    self.PassOnHeld();
    self.previous_(type, context, text);
}

void TNoDisplayExit::PassOnHeld() {
    std::vector<THeld> held;
    {
        const std::lock_guard lock(heldMessagesMutex);
        held.swap(held_);
    }
    for (const THeld& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        previous_(message.type, context, message.text);
    }
}

}  // namespace plenwick
