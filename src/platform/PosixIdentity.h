#pragma once
// The identity of a file from what stat says about it; for the POSIX
// implementations of the platform layer only.

#include <sys/stat.h>

#include "platform/FileIdentity.h"

inline TFileIdentity IdentityOf(const struct stat& st) {
    TFileIdentity identity;
    identity.Device = static_cast<std::uint64_t>(st.st_dev);
    identity.Inode = static_cast<std::uint64_t>(st.st_ino);
    identity.Size = static_cast<std::int64_t>(st.st_size);
    identity.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}
