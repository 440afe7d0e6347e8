#pragma once
// The output file of one run. It is written beside the file it replaces
// (the file a symbolic link names, for a link) and takes that file's place
// only once it is complete, so that an error, a stop or a killed process
// never leaves a partial file nor destroys an earlier one. Where the file
// system allows, the file has no name at all until it is complete. A
// character device (/dev/null) is written straight into instead: there is
// no file to keep whole, and renaming over it would replace the device.

#include <memory>
#include <string>

#include "platform/Streams.h"

class TOutputFile {
  public:
    // How the file is made while it is written: unnamed where the file
    // system allows (else named), or always under a hidden temporary name.
    enum class Kind { Unnamed, Named };

    // Creates the file; raises EFCreateError naming the target.
    explicit TOutputFile(const std::string& target, Kind kind = Kind::Unnamed);
    // Removes the temporary file unless Commit moved it.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    TFileStream& Stream() { return *File; }
    // True when the target is a character device written straight into.
    bool IsDevice() const { return Device; }
    // Writes out what is buffered and waits until it is on the disk; raises
    // EWriteError.
    void Close();
    // Replaces the target by the finished file; raises EFCreateError.
    void Commit();
    // Closes quietly and removes the temporary file.
    void Discard();

    // True while the file being written has no name in the folder.
    bool IsUnnamed() const { return Unnamed; }

  private:
    std::string Target;     // the name the user chose, for messages
    std::string FinalPath;  // the file that is replaced: the target, links followed
    std::string TempName;
    std::unique_ptr<TFileStream> File;
    bool Unnamed = false;
    bool Device = false;
    bool Committed = false;
};
