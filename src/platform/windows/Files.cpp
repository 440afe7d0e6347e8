// File system facts and operations on Windows, by UTF-16 path.

#include "platform/Files.h"

#include <windows.h>

#include "platform/Errors.h"
#include "platform/windows/Identity.h"
#include "platform/windows/WidePath.h"

// <windows.h> names its own ANSI/wide pairs after ours.
#undef DeleteFile
#undef ReplaceFile

namespace {

std::string CreateErrorMessage(const std::string& shownName) {
    return "ファイル " + shownName + " を作成できません。";
}

[[noreturn]] void RaiseCreateError(const std::string& shownName, DWORD error) {
    throw EFCreateError(
        WithSystemCause(CreateErrorMessage(shownName), static_cast<int>(error), TFileStep::Write));
}

DWORD AttributesOf(const std::string& path) {
    return ::GetFileAttributesW(windows::SystemPath(path).c_str());
}

// The volume and file index of an existing file or folder, links
// followed; asking for attributes alone disturbs no one who holds it.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle =
        ::CreateFileW(windows::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    return known;
}

}  // namespace

bool FileExists(const std::string& path) {
    return windows::IsDeviceName(path) || AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegularFile(const std::string& path) {
    if (windows::IsDeviceName(path)) return false;
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Of the devices only NUL takes output as it is: a console or a port would
// get a PDF file's bytes, or hold the run, and stays refused as no file.
bool IsCharacterDevice(const std::string& path) {
    return windows::IsNullDevice(path);
}

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!FileIdentity(path, information)) return std::nullopt;
    return windows::IdentityOf(information);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    if (windows::IsDeviceName(first) || windows::IsDeviceName(second)) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return FileIdentity(first, a) && FileIdentity(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool IsReadOnlyFile(const std::string& path) {
    if (windows::IsDeviceName(path)) return false;
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool CanOpenForExclusiveWrite(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    // Write access, others may only read: fails while anyone holds the file
    // without sharing write (the analyst's source included).
    const HANDLE handle =
        ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    return disk;
}

bool DeleteFile(const std::string& path) {
    return ::DeleteFileW(windows::SystemPath(path).c_str()) != 0;
}

bool RenameFile(const std::string& source, const std::string& target) {
    return ::MoveFileExW(windows::SystemPath(source).c_str(), windows::SystemPath(target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void ReplaceFile(const std::string& source, const std::string& target,
                 const std::string& shownName) {
    const std::wstring from = windows::SystemPath(source);
    const std::wstring to = windows::SystemPath(target);
    // An existing file is replaced in one step that keeps its attributes
    // and security; should that fail, the earlier file is still there.
    if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr))
            return;
        RaiseCreateError(shownName, ::GetLastError());
    }
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseCreateError(shownName, ::GetLastError());
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
    // The root keeps its separator: "C:\" and "\", not "C:" and "".
    if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Windows follows a symbolic link itself when a file is opened through it;
// the output replaces the name that was given.
std::string FinalLinkTarget(const std::string& path) {
    return path;
}

void RequireRegularOrMissing(const std::string& path, const std::string& shownName) {
    if (FileExists(path) && !IsRegularFile(path))
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), kNotRegularFileCause));
}

// MOVEFILE_WRITE_THROUGH and ReplaceFileW have made the folder's entry
// durable already.
void SyncFolder(const std::string&) {}
