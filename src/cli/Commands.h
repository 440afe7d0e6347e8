#pragma once
// The commands of pdf-excisor-cli. Each takes the arguments after its name
// and returns the process exit code.

#include <string>
#include <vector>

namespace cli {

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

// The lines the window shows when it refuses a file.
inline const char* const kDamagedLine = "※このファイルは破損しているか未対応の形式です。";
inline const char* const kEncryptedLine = "※このファイルは暗号化されているので対応できません。";

int RunInfo(const std::vector<std::string>& args);

}  // namespace cli
