// Preloaded into the command line by the read-failure tests: reads of one
// named file that touch its bytes from FROM up to TO (the end when unset)
// fail with EIO, as on a disk with bad sectors, so that the whole program
// meets a real failed read without root or a special device. Every other
// file reads as usual.
//
//   LD_PRELOAD=shim PDFEX_FAIL_READ_FILE=path PDFEX_FAIL_READ_FROM=offset
//   [PDFEX_FAIL_READ_TO=offset] pdf-excisor-cli ...

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// True when a read of `count` bytes at `offset` from `fd` touches the bad
// bytes of the named file.
bool ShouldFail(int fd, off_t offset, size_t count) {
    const char* const path = std::getenv("PDFEX_FAIL_READ_FILE");
    const char* const from = std::getenv("PDFEX_FAIL_READ_FROM");
    const char* const to = std::getenv("PDFEX_FAIL_READ_TO");
    if (path == nullptr || from == nullptr || count == 0) return false;
    struct stat named {};
    struct stat opened {};
    if (::stat(path, &named) != 0 || ::fstat(fd, &opened) != 0) return false;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return false;
    const bool beforeEnd = to == nullptr || offset < std::atoll(to);
    return offset + static_cast<off_t>(count) > std::atoll(from) && beforeEnd;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const Pread next = Next<Pread>("pread");
    if (ShouldFail(fd, offset, count)) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    using Pread = ssize_t (*)(int, void*, size_t, off64_t);
    static const Pread next = Next<Pread>("pread64");
    if (ShouldFail(fd, offset, count)) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count, offset);
}

// Long stream data is copied in the kernel; the source's bad bytes fail there too.
ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t count,
                        unsigned int flags) {
    using Copy = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);
    static const Copy next = Next<Copy>("copy_file_range");
    const off_t from = inOffset != nullptr ? *inOffset : ::lseek(in, 0, SEEK_CUR);
    if (ShouldFail(in, from, count)) {
        errno = EIO;
        return -1;
    }
    return next(in, inOffset, out, outOffset, count, flags);
}

}  // extern "C"
