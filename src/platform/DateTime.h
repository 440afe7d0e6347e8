#pragma once
// Calendar dates and times at a fixed offset from UTC, and their compact
// digit form.

#include <chrono>
#include <string>

struct TDateTimeParts {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// The calendar date and time of `moment` as a clock showing UTC plus
// `offsetMinutes` reads it.
TDateTimeParts DateTimeAtOffset(std::chrono::system_clock::time_point moment, int offsetMinutes);

// "yyyymmddhhmmss": four-digit year, then two digits each (leading zeros).
std::string FormatDateDigits(const TDateTimeParts& parts);
