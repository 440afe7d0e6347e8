#pragma once
// The output file of one run, written under a temporary name in the target's
// folder and moved over the target only once it is complete, so that an
// error or a stop never leaves a partial file nor destroys an earlier one.

#include <memory>
#include <string>

#include "platform/Streams.h"

class TOutputFile {
  public:
    // Creates the temporary file; raises EFCreateError naming the target.
    explicit TOutputFile(const std::string& target);
    // Removes the temporary file unless Commit moved it.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    TFileStream& Stream() { return *File; }
    // Writes out what is buffered and closes; raises EWriteError.
    void Close();
    // Replaces the target by the closed temporary file; raises EFCreateError.
    void Commit();
    // Closes quietly and removes the temporary file.
    void Discard();

  private:
    std::string Target;
    std::string TempName;
    std::unique_ptr<TFileStream> File;
    bool Committed = false;
};
