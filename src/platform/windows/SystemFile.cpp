// The file streams' system calls on Windows: handles opened by UTF-16 path,
// share modes instead of locks, positioned ReadFile/WriteFile.

#include "platform/SystemFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/windows/Identity.h"
#include "platform/windows/WidePath.h"

namespace systemfile {

namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kMaxTransfer = 1u << 30;

HANDLE Win(THandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

THandle Ours(HANDLE handle) {
    return reinterpret_cast<THandle>(handle);
}

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

// A folder or a device is never opened as a file: a device such as COM1
// could hold the open, and writing over one would replace nothing.
bool IsOtherThanRegularFile(const std::string& path) {
    if (windows::IsDeviceName(path)) return true;
    const DWORD attributes = ::GetFileAttributesW(windows::SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Why an open handle cannot serve as a regular file; empty when it can.
std::string UnusableReason(HANDLE handle, TFileStep step) {
    if (handle == INVALID_HANDLE_VALUE)
        return SystemErrorCause(static_cast<int>(::GetLastError()), step);
    if (::GetFileType(handle) != FILE_TYPE_DISK) return kNotRegularFileCause;
    return {};
}

}  // namespace

THandle OpenForReading(const std::string& path, const std::string& shownName) {
    if (IsOtherThanRegularFile(path))
        throw EFOpenError(WithCause(OpenErrorMessage(shownName), kNotRegularFileCause));
    // Others may read the source but nobody may write it while it is open.
    const HANDLE handle =
        ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string reason = UnusableReason(handle, TFileStep::Read);
    if (!reason.empty()) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        throw EFOpenError(WithCause(OpenErrorMessage(shownName), reason));
    }
    return Ours(handle);
}

THandle OpenForWriting(const std::string& path, bool mustBeNew, const std::string& shownName) {
    if (IsOtherThanRegularFile(path))
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), kNotRegularFileCause));
    // No sharing at all; emptied only once the handle is ours, so a file
    // in use stays whole.
    const HANDLE handle =
        ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                      mustBeNew ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string reason = UnusableReason(handle, TFileStep::Write);
    if (reason.empty() && !mustBeNew && !::SetEndOfFile(handle))
        reason = SystemErrorCause(static_cast<int>(::GetLastError()), TFileStep::Write);
    if (!reason.empty()) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), reason));
    }
    return Ours(handle);
}

THandle OpenDevice(const std::string& path, const std::string& shownName) {
    // Only NUL is taken: any other device stays no regular file.
    if (!windows::IsNullDevice(path))
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), kNotRegularFileCause));
    const HANDLE handle =
        ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw EFCreateError(WithSystemCause(CreateErrorMessage(shownName),
                                            static_cast<int>(::GetLastError()), TFileStep::Write));
    return Ours(handle);
}

THandle DuplicateStandardOutput() {
    // WriteFile on the handle itself: the C library's text mode, which
    // would turn "\n" into "\r\n", never touches the bytes.
    const HANDLE process = ::GetCurrentProcess();
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE own = nullptr;
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        RaiseWriteError(static_cast<int>(ERROR_INVALID_HANDLE));
    if (!::DuplicateHandle(process, output, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        RaiseWriteError(static_cast<int>(::GetLastError()));
    return Ours(own);
}

void WriteInOrder(THandle handle, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const auto chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
        DWORD written = 0;
        if (!::WriteFile(Win(handle), in, chunk, &written, nullptr))
            RaiseWriteError(static_cast<int>(::GetLastError()));
        if (written == 0) RaiseWriteError();
        in += written;
        count -= written;
    }
}

// Windows has no file without a name: the output is written under a
// temporary name instead.
THandle CreateUnnamedIn(const std::string&, const std::string&) {
    return kNoHandle;
}

void LinkAs(THandle, const std::string&, const std::string& shownName) {
    throw EFCreateError(WithSystemCause(CreateErrorMessage(shownName),
                                        static_cast<int>(ERROR_NOT_SUPPORTED), TFileStep::Write));
}

// A replaced file's attributes and security pass to its successor when the
// output takes its place (ReplaceFileW), so there is nothing to copy here.
void CopyPermissions(THandle, const std::string&) {}

std::int64_t SizeOf(THandle handle) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Win(handle), &size)) return 0;
    return size.QuadPart;
}

TFileIdentity IdentityOf(THandle handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(Win(handle), &information)) return {};
    return windows::IdentityOf(information);
}

std::size_t ReadAt(THandle handle, std::int64_t offset, void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        OVERLAPPED where = At(offset + static_cast<std::int64_t>(done));
        const auto chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
        DWORD got = 0;
        if (!::ReadFile(Win(handle), out + done, chunk, &got, &where)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            RaiseReadFailure(static_cast<int>(error));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

void WriteAt(THandle handle, std::int64_t offset, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        OVERLAPPED where = At(offset);
        const auto chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
        DWORD written = 0;
        if (!::WriteFile(Win(handle), in, chunk, &written, &where))
            RaiseWriteError(static_cast<int>(::GetLastError()));
        if (written == 0) RaiseWriteError();
        in += written;
        count -= written;
        offset += written;
    }
}

void Sync(THandle handle) {
    if (!::FlushFileBuffers(Win(handle))) RaiseWriteError(static_cast<int>(::GetLastError()));
}

// The system writes out on its own; FlushFileBuffers waits at the end.
void StartWriteback(THandle, std::int64_t, std::int64_t) {}

std::int64_t CopyRange(THandle, std::int64_t, THandle, std::int64_t, std::int64_t) {
    return 0;
}

void Close(THandle handle) {
    if (!::CloseHandle(Win(handle))) RaiseWriteError(static_cast<int>(::GetLastError()));
}

void CloseQuietly(THandle handle) {
    ::CloseHandle(Win(handle));
}

}  // namespace systemfile
