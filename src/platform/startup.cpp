#include "platform/startup.h"

#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace plenwick {

namespace {

// Milliseconds since the process started, by the kernel's count in clock ticks; -1 when unknown.
double MillisecondsSinceExec() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces; the
    // start time is the 22nd field of the whole line.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeAfterName = 22 - 3;
    if (fields.size() <= kStartTimeAfterName) return -1;
    const double startTicks = fields[kStartTimeAfterName].toDouble();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec sinceBoot{};
    if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return -1;
    return (double(sinceBoot.tv_sec) + double(sinceBoot.tv_nsec) / 1e9 -
            startTicks / double(ticksPerSecond)) *
           1000.0;
}

// Watches a window for its first frame; see AfterFirstFrame.
class TFirstFrameWatch : public QObject {
  public:
    TFirstFrameWatch(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest)
        : QObject(&window), work_(std::move(work)) {
        window.installEventFilter(this);
        latest_.setSingleShot(true);
        connect(&latest_, &QTimer::timeout, this, &TFirstFrameWatch::Run);
        latest_.start(latest);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's frame is drawn and put on screen within the handling of this event, so
        // what is queued now follows it.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &TFirstFrameWatch::Run);
        }
        return false;
    }

  private:
    void Run() {
        if (!work_) return;
        latest_.stop();
        parent()->removeEventFilter(this);
        std::exchange(work_, nullptr)();
        deleteLater();
    }

    std::function<void()> work_;
    QTimer latest_;
};

}  // namespace

void AfterFirstFrame(QWidget& window, std::function<void()> work,
                     std::chrono::milliseconds latest) {
    new TFirstFrameWatch(window, std::move(work), latest);
}

void TraceStartup(const char* stage) {
    static const bool enabled = qEnvironmentVariableIsSet("PLENWICK_TRACE_STARTUP");
    if (!enabled) return;
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point first = Clock::now();
    static const double execToFirst = MillisecondsSinceExec();
    static bool toldExec = false;
    if (!std::exchange(toldExec, true))
        std::fprintf(
            stderr,
            "plenwick: start-up: %s about %.0f ms after the process started (to the "
            "clock tick); then wall-clock ms since, the processor ms of the process and of "
            "its main thread, and the process's page faults\n",
            stage, execToFirst);
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    const auto cpuMilliseconds = [](clockid_t clock) {
        timespec cpu{};
        clock_gettime(clock, &cpu);
        return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    };
    // Each first touch of a page costs a fault, which in a virtual machine can cost more than
    // the work that touched it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "plenwick: start-up: %7.1f ms %7.1f cpu ms (main thread %7.1f) %6ld page faults  "
                 "%s\n",
                 elapsed, cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID),
                 cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID), usage.ru_minflt + usage.ru_majflt,
                 stage);
}

void EnsureHomeIsSet() {
    if (!qEnvironmentVariableIsEmpty("HOME")) return;
    const passwd* account = getpwuid(getuid());
    if (account && account->pw_dir && *account->pw_dir) setenv("HOME", account->pw_dir, 1);
}

void LaunchNoSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    // Where libdbus and GDBus look by themselves before they fall back to launching a bus.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode))
        return;
    // An address of no known transport: libdbus and GDBus refuse it at once, where an unset one
    // would make them run `dbus-launch --autolaunch`, whose daemon outlives the program and
    // which makes ~/.dbus. Programs we start (the web browser) inherit it and launch none either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

TFontConfigWarmUp::TFontConfigWarmUp() {
    // Qt's X11 and Wayland platforms take these out of the environment as they start.
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") ||
        qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        return;
    std::setlocale(LC_ALL, "");
    thread_ = std::thread([] { FcInit(); });
}

void TFontConfigWarmUp::Finish() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace plenwick
