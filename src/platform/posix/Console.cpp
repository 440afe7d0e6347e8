#include "platform/Console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/Errors.h"

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t StopRequested = 0;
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

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

namespace {

constexpr std::size_t kLineLimit = 64 * 1024;

// Reads from `fd` up to the first line feed, or to the end; false when a
// read fails (errno tells why), and when a signal cuts it short unless
// `resume`. With a `wake` descriptor (a TStopRequests' pipe), a signal that
// came before the read began ends it too, instead of leaving it waiting
// for a line. Bytes past the line's end may be read (and are dropped) only
// where the descriptor gives more than a line at once.
bool ReadLine(int fd, int wake, bool resume, std::string& line, bool& ended) {
    line.clear();
    ended = false;
    char buffer[4096];
    for (;;) {
        if (wake >= 0) {
            pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR && resume) continue;
                return false;
            }
            if (waits[1].revents != 0) {
                errno = EINTR;
                return false;
            }
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR && resume) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        const std::string_view got(buffer, static_cast<std::size_t>(n));
        const std::size_t end = got.find('\n');
        if (line.size() < kLineLimit)
            line.append(got.substr(0, std::min(end, kLineLimit - line.size())));
        if (end != std::string_view::npos) {
            ended = true;
            return true;
        }
    }
}

void DropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
    termios saved{};
    if (!StandardInputIsTerminal() || ::tcgetattr(STDIN_FILENO, &saved) != 0) return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= ICANON;
    // Whatever was typed before the question (and echoed) is not the answer.
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return std::nullopt;
    std::cerr << prompt << std::flush;
    std::string line;
    bool ended = false;
    // A stop signal cuts the read short (EINTR): the question ends unanswered.
    const bool read = ReadLine(STDIN_FILENO, WakePipe[0], false, line, ended);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n' << std::flush;
    if (!read || (!ended && line.empty())) return std::nullopt;
    DropCarriageReturn(line);
    return line;
}

std::string ReadFirstLine(const std::string& path) {
    int fd = STDIN_FILENO;
    if (!path.empty()) {
        do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            throw EFOpenError(
                WithSystemCause("ファイル " + path + " を開けません。", errno, TFileStep::Read));
    }
    std::string line;
    bool ended = false;
    const bool read = ReadLine(fd, -1, true, line, ended);
    const int error = errno;
    if (fd != STDIN_FILENO) ::close(fd);
    if (!read)
        throw EReadFailure(WithSystemCause(path.empty() ? std::string("標準入力を読み込めません。")
                                                        : "ファイル " + path + " を開けません。",
                                           error, TFileStep::Read));
    DropCarriageReturn(line);
    return line;
}

namespace {

std::string TemporaryFolder() {
    const char* const folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file without a name in `folder`: O_TMPFILE where the file system has
// it, else a named file removed at once.
int CreateNamelessFile(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = folder + "/.pdf-excisor-stdin-XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

void CopyStandardInput(int fd, const std::string& folder) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw EReadFailure(
                WithSystemCause("標準入力を読み込めません。", errno, TFileStep::Read));
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                throw EFCreateError(
                    WithSystemCause("ファイル " + folder + " に一時ファイルを作成できません。",
                                    errno, TFileStep::Write));
            done += w;
        }
    }
}

}  // namespace

TStandardInputFile::TStandardInputFile() {
    const std::string folder = TemporaryFolder();
    const int fd = CreateNamelessFile(folder);
    if (fd < 0)
        throw EFCreateError(WithSystemCause(
            "ファイル " + folder + " に一時ファイルを作成できません。", errno, TFileStep::Write));
    try {
        CopyStandardInput(fd, folder);
    } catch (...) {
        ::close(fd);
        throw;
    }
    Handle_ = fd;
    // The descriptor's entry in /proc opens the file itself, nameless as it is.
    Path_ = "/proc/self/fd/" + std::to_string(fd);
}

TStandardInputFile::~TStandardInputFile() {
    if (Handle_ >= 0) ::close(static_cast<int>(Handle_));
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

TCommandLine::TCommandLine(int argc, char** argv) : Texts(argv, argv + argc) {
    for (const std::string& text : Texts) Pointers.push_back(text.c_str());
}

// A POSIX terminal takes UTF-8 as it is.
struct TConsoleOutput::TState {};

TConsoleOutput::TConsoleOutput() = default;
TConsoleOutput::~TConsoleOutput() = default;
