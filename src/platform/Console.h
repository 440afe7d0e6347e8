#pragma once
// What a command-line front end needs from the terminal and the process:
// its arguments, its text output, whether its streams are terminals, a
// password asked for or read from a file, and the requests to stop a run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program's arguments as UTF-8. On Windows they are taken from the
// UTF-16 command line, never through the ANSI code page; elsewhere they are
// argv as it is.
class TCommandLine {
  public:
    TCommandLine(int argc, char** argv);
    int Count() const { return static_cast<int>(Pointers.size()); }
    const char* const* Arguments() const { return Pointers.data(); }

  private:
    std::vector<std::string> Texts;
    std::vector<const char*> Pointers;
};

// While an object lives, std::cout and std::cerr (UTF-8 text) reach the
// terminal in a form it shows. On Windows a console gets UTF-16 through
// WriteConsoleW, whatever its code page; a redirected stream gets the UTF-8
// bytes unchanged ("\n" stays a line feed). Elsewhere nothing changes.
class TConsoleOutput {
  public:
    TConsoleOutput();
    ~TConsoleOutput();
    TConsoleOutput(const TConsoleOutput&) = delete;
    TConsoleOutput& operator=(const TConsoleOutput&) = delete;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};

#include <string>

// True when standard error is a terminal (a progress bar and a bell make
// sense there, not in a log file).
bool StandardErrorIsTerminal();
// True when standard output is a terminal (no place for a PDF file).
bool StandardOutputIsTerminal();
// True when standard input is a terminal, where someone can be asked for a
// password.
bool StandardInputIsTerminal();

// Asks for a password at the terminal: `prompt` on standard error, then one
// line of standard input read without echo (a Windows console gives it as
// UTF-16, returned as UTF-8). The line end is not kept; a new line follows
// the prompt once Enter is pressed. Nothing when standard input is no
// terminal, when it ends before a line does (Ctrl-D, Ctrl-Z) or when a
// signal cuts the read short: hold a TStopRequests meanwhile, so that
// Ctrl-C ends the question with the echo back on instead of ending the
// process with it off.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

// The first line of the file at `path`, or of standard input when `path`
// is empty, without its line end (LF or CR LF): a password handed over by
// a file or a pipe rather than on the command line, where others could
// see it. Any file read in order will do (a FIFO, a shell's <(...)); no
// more than the first line is asked of it, and at most 64 KiB of that
// line are kept. Raises EFOpenError when the file cannot be opened and
// EReadFailure when it cannot be read.
std::string ReadFirstLine(const std::string& path);

// Standard input copied into a temporary file that has no name in any
// folder, so that it can be read like any file and vanishes with the
// process. Windows has no nameless file: the copy is a temporary file in
// the user's temporary folder that nobody else may write, deleted when the
// object goes. Raises EFCreateError when the copy cannot be made and
// EReadFailure when standard input cannot be read.
class TStandardInputFile {
  public:
    TStandardInputFile();
    ~TStandardInputFile();
    TStandardInputFile(const TStandardInputFile&) = delete;
    TStandardInputFile& operator=(const TStandardInputFile&) = delete;

    // A path that opens the copy (for as long as the object lives).
    const std::string& Path() const { return Path_; }

  private:
    std::intptr_t Handle_ = -1;  // a descriptor, or a Windows handle, on the copy
    std::string Path_;
};

// While an object lives, Ctrl-C (SIGINT), SIGTERM and SIGHUP only raise a
// flag instead of ending the process, so that a run can stop at its next
// safe point and clean up as its stop button would; on Windows, Ctrl+C,
// Ctrl+Break and the console's closing. The handlers in place before come
// back when the object goes. One object at a time.
class TStopRequests {
  public:
    TStopRequests();
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // True once any of the signals has arrived.
    bool Requested() const;
    // A descriptor that becomes readable once a signal has arrived (and
    // stays so), for an event loop to watch; -1 when none could be made.
    int WakeDescriptor() const;
};

// Asks the system to end this process when the process that started it
// ends, so that a helper left busy is never orphaned (where the system
// offers it; an idle helper ends anyway when its input closes).
void EndWithParent();
