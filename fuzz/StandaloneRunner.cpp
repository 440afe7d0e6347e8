// Replays files through a fuzz target without libFuzzer, so that every
// target also builds with gcc and its crashers run as ordinary tests (under
// the sanitizer build as well). Each argument is a file or a folder of
// files; folders are read in name order.
//
// Outside the sanitizer build the runner also counts the heap the target
// holds: an input may not make the engine hold more than a fixed allowance
// plus a multiple of its own size, which is what keeps a few bytes claiming
// billions of entries from costing gigabytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#if defined(PDFEX_NO_HEAP_COUNT) || defined(__SANITIZE_ADDRESS__)
#define PDFEX_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PDFEX_COUNT_HEAP 0
#endif
#endif
#ifndef PDFEX_COUNT_HEAP
#define PDFEX_COUNT_HEAP 1
#endif

namespace {

// What any input may hold besides its multiple: stream buffers and tables.
constexpr std::size_t kHeapAllowance = 24u << 20;
constexpr std::size_t kHeapPerInputByte = 32;

std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;

}  // namespace

#if PDFEX_COUNT_HEAP

namespace {

// Each block carries its size in front, so that release can count it.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* AllocateCounted(std::size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    gLiveBytes += size;
    gPeakBytes = std::max(gPeakBytes, gLiveBytes);
    return block + kBlockHeader;
}

void ReleaseCounted(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
    gLiveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
    void* pointer = AllocateCounted(size);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}
void operator delete(void* pointer) noexcept {
    ReleaseCounted(pointer);
}
void operator delete[](void* pointer) noexcept {
    ReleaseCounted(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    ReleaseCounted(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    ReleaseCounted(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    ReleaseCounted(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    ReleaseCounted(pointer);
}

#endif

namespace {

namespace fs = std::filesystem;

bool RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << '\n';
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // Named first, so that a crash shows which file caused it.
    std::cout << "running " << path.string() << " (" << bytes.size() << " bytes)" << std::endl;
    const std::size_t baseline = gLiveBytes;
    gPeakBytes = gLiveBytes;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!PDFEX_COUNT_HEAP) return true;
    const std::size_t held = gPeakBytes - baseline;
    const std::size_t bound = kHeapAllowance + kHeapPerInputByte * bytes.size();
    if (held <= bound) return true;
    std::cout << "FAILED: held " << held << " heap bytes, more than " << bound << std::endl;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE-OR-FOLDER...\n";
        return 2;
    }
    bool ok = true;
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path argument(argv[i]);
        std::vector<fs::path> files;
        if (fs::is_directory(argument)) {
            for (const auto& entry : fs::directory_iterator(argument))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(argument);
        }
        for (const fs::path& file : files) {
            ok = RunFile(file) && ok;
            ++count;
        }
    }
    std::cout << count << " file(s) replayed" << std::endl;
    return ok ? 0 : 1;
}
