// Starts a program and waits until it maps a top-level window with the given title. Usage:
//   wait_for_window [--keep | --time] [--timeout SECONDS] TITLE -- PROGRAM [ARGS...]
// Without --keep it then stops the program (SIGTERM), waits for it to end and exits 0; with
// --time it first prints the milliseconds from just before the program was started to the
// window's mapping, which is the launch-to-window time and counts none of the stopping. With
// --keep it prints "WINDOW PID" on a line, leaves the program running and exits once the program
// ends. It exits 1 if the program ends first, the timeout passes or the X connection fails, after
// printing the program's output.
//
// The X server is watched over a single connection: polling with a new client every few
// milliseconds made a busy Xvfb refuse the measured program's own connection.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

int Usage() {
    std::fprintf(stderr,
                 "usage: wait_for_window [--keep | --time] [--timeout SECONDS] TITLE -- PROGRAM "
                 "[ARGS...]\n");
    return 2;
}

void OnChild(int) {}

xcb_atom_t InternAtom(xcb_connection_t* c, std::string_view name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Qt sets both names before it maps the window; either one is enough.
bool HasTitle(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmName,
              std::string_view title) {
    const uint32_t words = static_cast<uint32_t>(title.size() / 4 + 2);
    const xcb_get_property_cookie_t cookies[] = {
        xcb_get_property(c, 0, window, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
        xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
    };
    bool match = false;
    for (const auto cookie : cookies) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        if (!match && reply && reply->format == 8 && reply->bytes_after == 0) {
            const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
            const auto length = static_cast<size_t>(xcb_get_property_value_length(reply.get()));
            match = std::string_view(value, length) == title;
        }
    }
    return match;
}

void PrintOutput(int fd) {
    if (lseek(fd, 0, SEEK_SET) != 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        if (write(STDERR_FILENO, buffer, static_cast<size_t>(n)) != n) return;
    }
}

void PrintEnd(const char* program, int status) {
    if (WIFEXITED(status)) {
        std::fprintf(stderr, "%s ended before showing its window, exit status %d; its output:\n",
                     program, WEXITSTATUS(status));
    } else {
        std::fprintf(stderr, "%s ended before showing its window, signal %d; its output:\n",
                     program, WTERMSIG(status));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool keep = false;
    bool time = false;
    double timeoutSeconds = 20;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--time") == 0) {
            time = true;
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeoutSeconds = std::atof(argv[++i]);
            if (!(timeoutSeconds > 0)) return Usage();
        } else {
            return Usage();
        }
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0 || (keep && time)) return Usage();
    const std::string_view title = argv[i];
    char** command = argv + i + 2;

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "wait_for_window: cannot connect to the X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int s = 0; s < screenNumber && screens.rem > 0; ++s) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const int xfd = xcb_get_file_descriptor(c);
    fcntl(xfd, F_SETFD, FD_CLOEXEC);
    const xcb_atom_t netWmName = InternAtom(c, "_NET_WM_NAME");

    // Top-level windows are the root's children, so their MapNotify reaches a client that
    // selected SubstructureNotify there. Waiting for the server to confirm the selection before
    // the program starts means its map cannot slip past.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (XcbReply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)));
        error) {
        std::fprintf(stderr, "wait_for_window: cannot watch the root window (X error %d)\n",
                     error->error_code);
        return 1;
    }

    // The program's output goes to a file, not a pipe, so it can never block on a full pipe
    // nobody reads, nor hold a caller's $(...) open; it is shown only when something fails.
    FILE* output = std::tmpfile();
    if (!output) {
        std::perror("wait_for_window: tmpfile");
        return 1;
    }
    const int outputFd = fileno(output);

    // SIGCHLD stays blocked except inside ppoll, so the program's end always wakes the wait.
    struct sigaction action {};
    action.sa_handler = OnChild;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t childOnly, waitMask;
    sigemptyset(&childOnly);
    sigaddset(&childOnly, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childOnly, &waitMask);
    sigdelset(&waitMask, SIGCHLD);

    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    const auto launched = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("wait_for_window: fork");
        return 1;
    }
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &waitMask, nullptr);
        dup2(outputFd, STDOUT_FILENO);
        dup2(outputFd, STDERR_FILENO);
        execvp(command[0], command);
        std::fprintf(stderr, "cannot start: %s\n", std::strerror(errno));
        _exit(127);
    }

    xcb_window_t shown = XCB_WINDOW_NONE;
    Clock::time_point mapped;
    const char* failure = nullptr;
    while (shown == XCB_WINDOW_NONE && !failure) {
        // Replies read while checking a title can queue events behind them, so the queue is
        // emptied before every wait on the socket.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && shown == XCB_WINDOW_NONE) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const auto seen = Clock::now();  // the title's round trip is not the program's
                if (HasTitle(c, map->window, netWmName, title)) {
                    shown = map->window;
                    mapped = seen;
                }
            }
            std::free(event);
        }
        if (shown != XCB_WINDOW_NONE) break;
        if (xcb_connection_has_error(c)) {
            failure = "lost the X connection";
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            PrintEnd(command[0], status);
            PrintOutput(outputFd);
            return 1;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            failure = "timed out";
            break;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
        pollfd pfd{xfd, POLLIN, 0};
        ppoll(&pfd, 1, &wait, &waitMask);
    }
    xcb_disconnect(c);

    if (failure) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "wait_for_window: %s waiting for \"%.*s\" from %s; its output:\n",
                     failure, static_cast<int>(title.size()), title.data(), command[0]);
        PrintOutput(outputFd);
        return 1;
    }
    if (keep) {
        std::printf("%u %d\n", shown, static_cast<int>(child));
        std::fflush(stdout);
        close(STDOUT_FILENO);
    } else {
        if (time) {
            std::printf("%.2f\n",
                        std::chrono::duration<double, std::milli>(mapped - launched).count());
            std::fflush(stdout);
        }
        kill(child, SIGTERM);
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
