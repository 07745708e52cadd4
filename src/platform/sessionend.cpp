#include "platform/sessionend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "storage/progress.h"

namespace plenwick {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Read end and write end; -1 while no TStopSignals lives.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kStopSignals)];

extern "C" void WriteSignalByte(int signal) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a byte that wakes the event loop; nothing is lost.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

TSavingSteps* stepsAtExit = nullptr;

// Nothing may leave a handler of exit(); what fails is told on standard error, there being no
// window left to tell it in.
void Report(const std::exception& error) {
    std::fprintf(stderr, "plenwick: %s\n", error.what());
}

// Runs inside exit(), perhaps with the display gone.
extern "C" void SaveAtExit() {
    TSavingSteps* steps = std::exchange(stepsAtExit, nullptr);
    if (!steps) return;
    for (const std::function<void()>& step : *steps) {
        try {
            step();
        } catch (const std::exception& error) {
            Report(error);
        }
    }
}

}  // namespace

TStopSignals::TStopSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // The signals then end the program as they always did; nothing else depends on this.
        std::perror("plenwick: no pipe for the stop signals");
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TStopSignals::Drain);

    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &previousActions[i]);
}

TStopSignals::~TStopSignals() {
    if (signalPipe[0] < 0) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    notifier_.reset();
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TStopSignals::Drain() {
    char bytes[16];
    bool any = false;
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any && onSignal_) onSignal_();
}

TSaveOnProcessExit::TSaveOnProcessExit(TSavingSteps steps) : steps_(std::move(steps)) {
    // What the writers first use inside Qt is made now: made after the handler is registered,
    // it would be destroyed before the handler runs.
    (void)ProgressFallbackFolder();
    (void)QRandomGenerator::global()->generate();
    static const bool registered = std::atexit(SaveAtExit) == 0;
    if (!registered) std::fputs("plenwick: letters are not saved if the display goes\n", stderr);
    stepsAtExit = &steps_;
}

TSaveOnProcessExit::~TSaveOnProcessExit() {
    stepsAtExit = nullptr;
}

TSessionEnd::TSessionEnd(QWidget& window, TSavingSteps atExit)
    : saveOnExit_(std::move(atExit)), signals_([&window] {
          window.close();
          // A question still open about letters that can't be written keeps the window; its
          // answer closes it, and the last window's close ends the event loop.
          if (!window.isVisible()) QCoreApplication::quit();
      }) {}

}  // namespace plenwick
