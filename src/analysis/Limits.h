#pragma once
// Every bound the reader and the writer put on what a file may make them
// do: how deep values nest, how far data may inflate, how much is kept in
// memory. Production code reads them through ReadLimits(); tests and
// fuzzers tighten them for a scope with TScopedReadLimits, so that a small
// input can reach a bound.

#include <cstddef>
#include <cstdint>

struct TReadLimits {
    // Arrays and dictionaries nested deeper than this are passed over, not
    // parsed: no real file nests its values this deep, and a hostile one
    // must not exhaust the stack.
    int MaxDepth = 64;
    // Outline items, form fields and name-tree nodes nested deeper than this
    // are not followed.
    int MaxDocumentDepth = 64;
    // Forms drawn inside forms this deep are not read further: their
    // resources stay whole.
    int MaxFormNesting = 32;
    // An object's value longer than this is not parsed (it is still copied).
    std::int64_t MaxObjectText = 64 * 1024 * 1024;
    // Decoded content longer than this is not read: its resources stay whole.
    std::size_t MaxContentBytes = 64 * 1024 * 1024;
    // Decoded data may grow to this many times the source file's size, plus
    // the allowance, so that a small file cannot claim gigabytes.
    std::int64_t InflateFactor = 64;
    std::int64_t InflateAllowance = 4 * 1024 * 1024;
    // Decoded object streams kept in memory for the whole run; past this,
    // the least recently used go.
    std::size_t ObjectStreamBudget = 256 * 1024 * 1024;
    // Parsed objects kept for reuse before that cache starts afresh.
    std::size_t ParsedObjectCache = 1024;
};

const TReadLimits& ReadLimits();

// The most a stream of a file of `fileSize` bytes may decode to.
std::size_t InflateLimit(std::int64_t fileSize);

// Replaces the limits while it lives.
class TScopedReadLimits {
  public:
    explicit TScopedReadLimits(const TReadLimits& limits);
    ~TScopedReadLimits();
    TScopedReadLimits(const TScopedReadLimits&) = delete;
    TScopedReadLimits& operator=(const TScopedReadLimits&) = delete;

  private:
    TReadLimits Saved_;
};
