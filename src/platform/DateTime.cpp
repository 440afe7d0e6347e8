/*
 * Splits a time point, shifted by a UTC offset, into calendar fields with the C++20 chrono
 * calendar types, and prints those fields as fourteen digits.
 */
#include "platform/DateTime.h"

#include <cstdio>

TDateTimeParts DateTimeAtOffset(std::chrono::system_clock::time_point moment, int offsetMinutes) {
    using namespace std::chrono;
    const auto shifted = time_point_cast<seconds>(moment) + minutes(offsetMinutes);
    // floor rather than a cast, so that a moment before 1970 lands on the previous day with a
    // non-negative time of day.
    const auto day = floor<days>(shifted);
    const year_month_day date(day);
    const hh_mm_ss time(shifted - day);
    return TDateTimeParts{static_cast<int>(date.year()),
                          static_cast<int>(static_cast<unsigned>(date.month())),
                          static_cast<int>(static_cast<unsigned>(date.day())),
                          static_cast<int>(time.hours().count()),
                          static_cast<int>(time.minutes().count()),
                          static_cast<int>(time.seconds().count())};
}

std::string FormatDateDigits(const TDateTimeParts& parts) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.Year, parts.Month, parts.Day,
                  parts.Hour, parts.Minute, parts.Second);
    return text;
}
