#pragma once
// The password of a protected source, for every command that reads one:
// from --password-file (the file's first line, or standard input's for
// "-"), else asked at the terminal. Never from the command line, where
// other users and the shell's history would keep it.

#include <optional>
#include <string>

class TPDFAnalyst;
class TStopRequests;

namespace cli {

// Opens the loaded source when a password is needed or given. A file that
// is not encrypted, or whose encryption is refused, is left as it is.
// With `passwordFile`, its password is tried even on a file the empty
// password opened already, as it may be the owner's. Without one, a
// locked file asks at the terminal, three times at most, while
// `stopRequests` (or one of its own) turns Ctrl-C into an unanswered
// question. Returns the exit code of a refusal (no password, a wrong one,
// a password file that cannot be read, a stop), or nothing once the file
// is open. Errors of the catalog or the page tree propagate as a load's.
std::optional<int> OpenWithPassword(TPDFAnalyst& analyst, const std::string& passwordFile,
                                    const TStopRequests* stopRequests);

}  // namespace cli
