/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag and one byte written to a nonblocking pipe while a
 * TStopRequests lives. The constructor clears the flag, makes the pipe and installs OnStopSignal
 * for each signal. The destructor puts the earlier handlers back and closes both pipe ends,
 * setting each to -1. Because the flag, the pipe and the saved handlers are file-wide, a second
 * object would overwrite the first one's saved handlers.
 */
#include "platform/Console.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t StopRequested = 0;
// PreviousActions[i] holds the handler that kStopSignals[i] had before the constructor, so the two
// arrays must keep the same order.
std::array<struct sigaction, kStopSignals.size()> PreviousActions{};
// Read and write ends of the pipe that wakes an event loop; -1: none.
std::array<int, 2> WakePipe = {-1, -1};

extern "C" void OnStopSignal(int) {
    StopRequested = 1;
    if (WakePipe[1] >= 0) {
        // Async-signal-safe; a full pipe is readable already.
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakePipe[1], &byte, 1);
    }
}

}  // namespace

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

TStopRequests::TStopRequests() {
    StopRequested = 0;
    if (::pipe2(WakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) WakePipe = {-1, -1};
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &PreviousActions[i]);
}

TStopRequests::~TStopRequests() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &PreviousActions[i], nullptr);
    for (int& fd : WakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool TStopRequests::Requested() const {
    return StopRequested != 0;
}

int TStopRequests::WakeDescriptor() const {
    return WakePipe[0];
}

void EndWithParent() {
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}
