#pragma once
// The identity of a file from what Windows says about an open handle; for
// the Windows implementations of the platform layer only.

#include <windows.h>

#include "platform/FileIdentity.h"

namespace windows {

// The volume and file index stand for the device and inode; the last write
// time counts in 100 ns steps.
inline TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    TFileIdentity identity;
    identity.Device = information.dwVolumeSerialNumber;
    identity.Inode =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.Size = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    const std::uint64_t written =
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime;
    identity.ModifiedNs = static_cast<std::int64_t>(written) * 100;
    return identity;
}

}  // namespace windows
