#pragma once
// The commands of pdf-excisor-cli. Each takes its parsed arguments and
// returns the process exit code.

#include <string>

namespace cli {

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

// Writes a message to standard error, each line after "pdf-excisor-cli: ",
// in the user's language.
void Complain(const std::string& message);
// Complain, then the refusal's exit code.
int Refuse(const std::string& message);

struct TInfoArguments {
    std::string Path;  // "-": standard input
    bool Json = false;
    std::string PasswordFile;  // "-": standard input; empty: none given
};

// pdf-excisor-cli info FILE [--json] [--password-file PWFILE]
int RunInfo(const TInfoArguments& arguments);

}  // namespace cli
