#pragma once
// What a command-line front end needs from the terminal and the process:
// whether standard error is a terminal, and the requests to stop a run.

#include <string>

// True when standard error is a terminal (a progress bar and a bell make
// sense there, not in a log file).
bool StandardErrorIsTerminal();
// True when standard output is a terminal (no place for a PDF file).
bool StandardOutputIsTerminal();

// Standard input copied into a temporary file that has no name in any
// folder, so that it can be read like any file and vanishes with the
// process. Raises EFCreateError when the copy cannot be made and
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
    static void CopyStandardInput(int fd, const std::string& folder);

    int Fd_ = -1;
    std::string Path_;
};

// While an object lives, Ctrl-C (SIGINT), SIGTERM and SIGHUP only raise a
// flag instead of ending the process, so that a run can stop at its next
// safe point and clean up as its stop button would. The handlers in place
// before come back when the object goes. One object at a time.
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
