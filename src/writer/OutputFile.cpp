#include "writer/OutputFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

[[noreturn]] void RaiseCreateError(const std::string& target, int error) {
    throw EFCreateError("ファイル " + target + " を作成できません。" + std::strerror(error));
}

// A hidden name in the target's folder that no file has yet.
std::string NewTempName(const std::string& target) {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    const std::string folder = DirectoryOf(target);
    for (;;) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        std::string name = folder + "/.pdf-excisor-" + suffix + ".tmp";
        if (!FileExists(name)) return name;
    }
}

}  // namespace

TOutputFile::TOutputFile(const std::string& target)
    : Target(target), TempName(NewTempName(target)) {
    try {
        File = std::make_unique<TFileStream>(TempName, TFileStream::Mode::CreateNew);
    } catch (const EFCreateError& error) {
        // The message names the file the user chose, not the temporary one.
        std::string message = error.what();
        const auto at = message.find(TempName);
        if (at != std::string::npos) message.replace(at, TempName.size(), Target);
        throw EFCreateError(message);
    }
    // A replaced file keeps its permissions, as overwriting it in place would.
    struct stat st {};
    if (::stat(Target.c_str(), &st) == 0) ::chmod(TempName.c_str(), st.st_mode & 07777);
}

TOutputFile::~TOutputFile() {
    if (Committed) return;
    File.reset();
    DeleteFile(TempName);
}

void TOutputFile::Close() {
    File->Close();
}

void TOutputFile::Commit() {
    if (!RenameFile(TempName, Target)) RaiseCreateError(Target, errno);
    Committed = true;
}

void TOutputFile::Discard() {
    File.reset();
    DeleteFile(TempName);
}
