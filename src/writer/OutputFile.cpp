#include "writer/OutputFile.h"

#include <cstdio>
#include <random>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// A hidden name in the folder that no file has yet.
std::string NewTempName(const std::string& folder) {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    for (;;) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        std::string name = folder + "/.pdf-excisor-" + suffix + ".tmp";
        if (!FileExists(name)) return name;
    }
}

}  // namespace

TOutputFile::TOutputFile(const std::string& target, Kind kind)
    : Target(target), FinalPath(FinalLinkTarget(target)) {
    if (IsCharacterDevice(FinalPath)) {
        File = TFileStream::OpenDevice(FinalPath, Target);
        Device = true;
        return;
    }
    // Renaming over a folder, a FIFO or a socket would replace it by a file.
    RequireRegularOrMissing(FinalPath, Target);
    const std::string folder = DirectoryOf(FinalPath);
    if (kind == Kind::Unnamed) File = TFileStream::CreateUnnamed(folder, Target);
    Unnamed = File != nullptr;
    if (!Unnamed) {
        TempName = NewTempName(folder);
        File = std::make_unique<TFileStream>(TempName, TFileStream::Mode::CreateNew, Target);
    }
    // A replaced file keeps its permissions, as overwriting it in place would.
    File->KeepPermissionsOf(FinalPath);
}

TOutputFile::~TOutputFile() {
    if (!Committed) Discard();
}

void TOutputFile::Close() {
    if (Device) {
        File->Close();
        return;
    }
    File->Sync();
    if (!Unnamed) File->Close();
}

void TOutputFile::Commit() {
    if (Device) {
        Committed = true;
        return;
    }
    if (Unnamed) {
        // A name can only be given to a new entry: link under a temporary
        // name, then move that over the target in one step.
        const std::string name = NewTempName(DirectoryOf(FinalPath));
        File->LinkAs(name);
        TempName = name;
        File->Close();
    }
    ReplaceFile(TempName, FinalPath, Target);
    Committed = true;
    SyncFolder(DirectoryOf(FinalPath));
}

void TOutputFile::Discard() {
    File.reset();
    if (!TempName.empty()) DeleteFile(TempName);
    TempName.clear();
}
