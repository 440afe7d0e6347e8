/*
 * Keeps one process-wide TReadLimits in a function-local static; TScopedReadLimits overwrites it
 * and puts its saved copy back on destruction, so nested scopes must end in reverse order.
 */
#include "analysis/Limits.h"

namespace {

TReadLimits& CurrentLimits() {
    static TReadLimits limits;
    return limits;
}

}  // namespace

const TReadLimits& ReadLimits() {
    return CurrentLimits();
}

std::size_t InflateLimit(std::int64_t fileSize) {
    const TReadLimits& limits = ReadLimits();
    // With the defaults, a 1 MiB file may decode a stream to 64 MiB plus 4 MiB, 68 MiB in all.
    return static_cast<std::size_t>(limits.InflateFactor * fileSize + limits.InflateAllowance);
}

TScopedReadLimits::TScopedReadLimits(const TReadLimits& limits) : Saved_(CurrentLimits()) {
    CurrentLimits() = limits;
}

TScopedReadLimits::~TScopedReadLimits() {
    CurrentLimits() = Saved_;
}
