// Whether the window has a display before Qt is asked to start, with real sockets: a Wayland
// compositor stood in for by a listening socket, X displays with no server behind them.

#include "platform/displayserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xdg_sandbox.h"

namespace plenwick {
namespace {

// Sets the environment variables that choose a display while it lives; nothing: unset.
class TDisplayEnvironment {
  public:
    using TValues = std::map<std::string, std::optional<QByteArray>>;
    // Variables from kNames that are missing in values are unset, not left alone, so the session
    // the tests run in cannot influence a case. A name outside kNames is ignored.
    explicit TDisplayEnvironment(const TValues& values) {
        for (const char* name : kNames) {
            // A variable that is set but empty is not the same as an unset one, and qgetenv alone
            // would not tell them apart when the old state is put back.
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
            const auto given = values.find(name);
            Set(name, given == values.end() ? std::nullopt : given->second);
        }
    }
    // saved_ has an entry for every name, with nullopt for those that were unset, so variables the
    // test added are removed again. Two of these objects alive at once must end in reverse order.
    ~TDisplayEnvironment() {
        for (const auto& [name, value] : saved_) Set(name.c_str(), value);
    }
    // A copy would put the old values back a second time, possibly in the middle of a later case.
    TDisplayEnvironment(const TDisplayEnvironment&) = delete;
    TDisplayEnvironment& operator=(const TDisplayEnvironment&) = delete;

  private:
    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                             "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A socket listening where a Wayland compositor's would; connections wait in its backlog.
class TListeningSocket {
  public:
    // A failure does not throw but leaves listening() false, so a test has to assert it before
    // relying on the socket.
    explicit TListeningSocket(const QString& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The address starts out zeroed, so the copied path ends in a zero byte as long as it is
        // shorter than sun_path.
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // The steps run in this order and stop at the first that fails. Once listen succeeds, a
        // client can connect although nothing here ever calls accept.
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 8) == 0;
    }
    ~TListeningSocket() {
        if (fd_ >= 0) close(fd_);
    }
    TListeningSocket(const TListeningSocket&) = delete;
    TListeningSocket& operator=(const TListeningSocket&) = delete;
    bool listening() const { return listening_; }

  private:
    // 0 is a valid descriptor, so -1 stands for no socket.
    int fd_ = -1;
    bool listening_ = false;
};

// A display number far above any a real or virtual X server of this machine takes.
constexpr char kNoServer[] = ":59321";

// Taken by value because the program name is put in front as argv[0]; the cases list only the
// arguments after it.
QString Reason(std::vector<const char*> arguments = {}) {
    arguments.insert(arguments.begin(), "plenwick");
    return NoDisplayReason(int(arguments.size()), arguments.data());
}

TEST(NoDisplayReason, NamesWhatIsMissingOrLetsTheWindowOpen) {
    // A local X server for display 59321 would have its socket here, and the cases that expect a
    // refused connection would then fail for the wrong reason.
    ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X59321")));
    const QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    // Listens during the whole table, so "wayland-7" is answered and "wayland-8" is not. Declared
    // after the folder, it is closed before the folder is deleted.
    const TListeningSocket compositor(runtime.path() + QStringLiteral("/wayland-7"));
    ASSERT_TRUE(compositor.listening());
    const QByteArray noneSet =
        "no display to show the window on: neither DISPLAY nor "
        "WAYLAND_DISPLAY is set";
    // The cases before the blank line expect a message, those after it an empty one, which means
    // the window may open. One usable platform in a list is enough: with "xcb;wayland" the
    // compositor at wayland-7 makes up for the dead X display. Arguments win over the environment,
    // as with "-display" against a DISPLAY of ":0".
    const struct {
        const char* name;
        TDisplayEnvironment::TValues environment;
        std::vector<const char*> arguments;
        QByteArray reason;  // the whole line; with a '*' at its end, the start of it
    } cases[] = {
        {"X or Wayland, neither named", {{"QT_QPA_PLATFORM", "xcb;wayland"}}, {}, noneSet},
        {"neither named, the runtime folder without a compositor",
         {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"XDG_RUNTIME_DIR", runtimePath + "/elsewhere"}},
         {},
         noneSet},
        {"X only, no server on its display",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kNoServer}},
         {},
         "no display to show the window on: no X server accepts a connection on display "
         "\":59321\""},
        {"X or Wayland, no server on the X display and Wayland not named",
         {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"DISPLAY", kNoServer}},
         {},
         "no display to show the window on: no X server accepts a connection on display "
         "\":59321\"; WAYLAND_DISPLAY is not set"},
        {"X display that is not a display name",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "nothing here"}},
         {},
         "no display to show the window on: \"nothing here\" does not name an X display"},
        {"Wayland only, no compositor at its socket",
         {{"QT_QPA_PLATFORM", "wayland"},
          {"WAYLAND_DISPLAY", "wayland-8"},
          {"XDG_RUNTIME_DIR", runtimePath}},
         {},
         "no display to show the window on: no Wayland compositor answers at \"" + runtimePath +
             "/wayland-8\""},
        {"Wayland named without the runtime folder",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-7"}},
         {},
         "no display to show the window on: WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR*"},
        {"X only, although a compositor listens",
         {{"QT_QPA_PLATFORM", "xcb"},
          {"WAYLAND_DISPLAY", "wayland-7"},
          {"XDG_RUNTIME_DIR", runtimePath}},
         {},
         "no display to show the window on: DISPLAY is not set"},
        {"the display of the -display argument",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}},
         {"-display", kNoServer, "puzzle.qxv"},
         "no display to show the window on: no X server accepts a connection on display "
         "\":59321\""},
        {"the platform of the --platform argument",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         {"--platform", "xcb", "puzzle.qxv"},
         "no display to show the window on: DISPLAY is not set"},

        {"the offscreen platform needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
        {"a platform without a server after X", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, ""},
        {"the platform of the -platform argument",
         {{"QT_QPA_PLATFORM", "xcb"}},
         {"-platform", "offscreen", "puzzle.qxv"},
         ""},
        {"no platform named leaves the choice to Qt", {}, {}, ""},
        {"a compositor at WAYLAND_DISPLAY",
         {{"QT_QPA_PLATFORM", "xcb;wayland"},
          {"DISPLAY", kNoServer},
          {"WAYLAND_DISPLAY", "wayland-7"},
          {"XDG_RUNTIME_DIR", runtimePath}},
         {},
         ""},
        {"a compositor at a socket named by its whole path",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", runtimePath + "/wayland-7"}},
         {},
         ""},
        {"a socket handed down", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "3"}}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives until the end of this round, so the variables are back in their old state before
        // the next case sets its own.
        const TDisplayEnvironment environment(c.environment);
        const QString reason = Reason(c.arguments);
        // The '*' is only a marker and is cut off before the comparison; the rest of such a
        // message is left open.
        if (c.reason.endsWith('*')) {
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason.chopped(1))))
                << reason.toStdString();
        } else {
            EXPECT_EQ(reason.toStdString(), c.reason.toStdString());
        }
        // Also covers the part of a message that a case ending in '*' does not compare.
        EXPECT_FALSE(reason.contains(u'\n'));
    }
}

TEST(NoDisplayReason, TheUsualCompositorSocketServesWhenWaylandIsNotNamed) {
    const QTemporaryDir runtime;
    const TListeningSocket compositor(runtime.path() + QStringLiteral("/wayland-0"));
    ASSERT_TRUE(compositor.listening());
    // DISPLAY and WAYLAND_DISPLAY are not listed and so are unset. The same platforms without a
    // socket give the "neither DISPLAY nor WAYLAND_DISPLAY" message in the table above, so here it
    // is wayland-0 that makes the difference.
    const TDisplayEnvironment environment({{"QT_QPA_PLATFORM", "xcb;wayland"},
                                           {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())}});
    EXPECT_EQ(Reason(), QString());
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList capturedMessages;
void CaptureMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    capturedMessages << QString::fromUtf8(context.category) + u' ' + text;
}

// What Qt says while the application is made is only held back: once it is made, every
// message reaches the handler that was there before, in order and with its category, and that
// handler is in place again.
TEST(NoDisplayExit, PassesOnWhatQtSaidOnceTheApplicationIsMade) {
    capturedMessages.clear();
    // Has to be installed before noDisplayExit is made, so that it is the earlier handler to which
    // the held messages go.
    const QtMessageHandler before = qInstallMessageHandler(CaptureMessage);
    {
        const char* argv[] = {"plenwick"};
        // The inner block sets the lifetime: the messages are passed on when this object is
        // destroyed at the closing brace.
        const TNoDisplayExit noDisplayExit(1, argv);
        qWarning("first");
        // Destroyed before noDisplayExit, so "second" is passed on when the category object is
        // already gone and its name must still be right.
        const QLoggingCategory xcb("qt.qpa.xcb");
        qCInfo(xcb) << "second";
        EXPECT_TRUE(capturedMessages.isEmpty());
    }
    EXPECT_EQ(capturedMessages, QStringList({"default first", "qt.qpa.xcb second"}));
    // Arrives directly as the third message, after the two that were held back, which shows that
    // CaptureMessage is in place again.
    qWarning("after");
    EXPECT_EQ(capturedMessages.size(), 3);
    // Without this, messages of later tests would go on landing in capturedMessages.
    qInstallMessageHandler(before);
}

}  // namespace
}  // namespace plenwick
