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

// The lines the window shows when it refuses a file.
inline const char* const kDamagedLine = "※このファイルは破損しているか未対応の形式です。";
inline const char* const kEncryptedLine = "※このファイルは暗号化されているので対応できません。";

// pdf-excisor-cli info FILE
int RunInfo(const std::string& path);

}  // namespace cli
