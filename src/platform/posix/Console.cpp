#include "platform/Console.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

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
