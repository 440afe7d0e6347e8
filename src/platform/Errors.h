#pragma once
// The error kinds of the system. Every error carries its message text
// (UTF-8) exactly as the user sees it.

#include <stdexcept>
#include <string>

// The general error; every other kind derives from it.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A file could not be created or opened for writing.
class EFCreateError : public Exception {
  public:
    using Exception::Exception;
};

// A file could not be opened for reading.
class EFOpenError : public Exception {
  public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
  public:
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
  public:
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
  public:
    using Exception::Exception;
};

// Fewer bytes were available than a read-exactly asked for.
class EReadError : public Exception {
  public:
    using Exception::Exception;
};

// The system could not read a file (an I/O error, access taken away). Not
// a kind of EReadError: the data is not known to end there, so nothing that
// treats a short read as damage may take it for one.
class EReadFailure : public Exception {
  public:
    using Exception::Exception;
};

// A write to a stream failed (disk full, closed descriptor).
class EWriteError : public Exception {
  public:
    using Exception::Exception;
};

// Data that a cipher refuses: not whole blocks, or padding that is wrong.
class ECryptoError : public Exception {
  public:
    using Exception::Exception;
};

// Raises the list index error with the platform's wording.
[[noreturn]] void RaiseListIndexError(long long index);

// Whether a failed file operation was reading a file or writing one: a
// missing name means a missing file in the one and a missing folder in the
// other.
enum class TFileStep { Read, Write };

// The cause of a failed file operation as one Japanese sentence, from the
// system's own error code (errno on POSIX, GetLastError on Windows); the
// system's own English text is never shown.
std::string SystemErrorCause(int error, TFileStep step);

// The cause given for a path that names a folder, a device, a FIFO or a
// socket where a file is needed.
extern const char* const kNotRegularFileCause;

// A step's message followed by a cause, as every file error reads: the
// step's sentence, then the cause's ("...を作成できません。ディスクの...").
std::string WithCause(const std::string& message, const std::string& cause);
std::string WithSystemCause(const std::string& message, int error, TFileStep step);
