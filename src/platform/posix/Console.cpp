#include "platform/Console.h"

#include <unistd.h>

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t StopRequested = 0;
std::array<struct sigaction, kStopSignals.size()> PreviousActions{};

extern "C" void OnStopSignal(int) {
    StopRequested = 1;
}

}  // namespace

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

TStopRequests::TStopRequests() {
    StopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &PreviousActions[i]);
}

TStopRequests::~TStopRequests() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &PreviousActions[i], nullptr);
}

bool TStopRequests::Requested() const {
    return StopRequested != 0;
}

TCommandLine::TCommandLine(int argc, char** argv) : Texts(argv, argv + argc) {
    for (const std::string& text : Texts) Pointers.push_back(text.c_str());
}

// A POSIX terminal takes UTF-8 as it is.
struct TConsoleOutput::TState {};

TConsoleOutput::TConsoleOutput() = default;
TConsoleOutput::~TConsoleOutput() = default;
