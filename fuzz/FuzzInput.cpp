/*
 * Puts each fuzz input into an anonymous in-memory file reached by its /proc path, makes one
 * private output folder per process that is removed at exit, and hashes input bytes with FNV-1a. A
 * TFuzzFile keeps one descriptor for its lifetime, and Assign rewrites it, so one file serves
 * every input in turn.
 */
#include "FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

TFuzzFile::TFuzzFile() {
    fd_ = ::memfd_create("pdfex-fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TFuzzFile::~TFuzzFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TFuzzFile::Assign(const std::uint8_t* data, std::size_t size) {
    // Truncating first keeps a shorter input from leaving the previous input's tail behind.
    if (::ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        // Writing at explicit offsets, looping over partial writes, ignores the descriptor's own
        // file position.
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

namespace {

void RemoveOutputFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FuzzOutputFolder(), ignored);
}

}  // namespace

const std::string& FuzzOutputFolder() {
    // Made once, on the first call; mkdtemp fills in the XXXXXX in place.
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pdfex-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    static const bool cleanupRegistered = std::atexit(RemoveOutputFolder) == 0;
    (void)cleanupRegistered;
    return folder;
}

std::uint32_t FuzzHash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}
