#pragma once
// Helpers shared by the fuzz targets: the engine reads its source through a
// file path, so each input is put into an anonymous in-memory file that the
// analyst opens by its /proc path (no disk writes, nothing left behind).

#include <cstddef>
#include <cstdint>
#include <string>

class TFuzzFile {
  public:
    TFuzzFile();
    ~TFuzzFile();
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    // Replaces the file's contents with the input.
    void Assign(const std::uint8_t* data, std::size_t size);
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

// A private folder for output files, removed with its contents at exit.
const std::string& FuzzOutputFolder();

// A small deterministic hash of the input, to derive choices (a page range)
// from the bytes themselves so that a crasher replays the same way.
std::uint32_t FuzzHash(const std::uint8_t* data, std::size_t size);
