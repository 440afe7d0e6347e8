#pragma once
// The identity of one version of a file.

#include <cstdint>

// What tells one version of a file from another for a reader that holds it
// open: editors replace a file by renaming a new one over it (another inode)
// or rewrite it in place (another size or modification time).
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // modification time in nanoseconds

    bool operator==(const TFileIdentity&) const = default;
};
