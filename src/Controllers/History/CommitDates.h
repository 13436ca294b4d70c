#pragma once

#include <cstdint>
#include <string>

#include "Platform/Core/Date.h"

namespace qv::commit_dates {

// The calendar day a moment falls on in the local time zone, as a count of days since
// 1970-01-01 there: consecutive days give consecutive numbers.
std::int64_t localDay(Date date);

// The date alone in the user's locale, with an abbreviated month ("Dec 13, 2026" in US English).
std::string abbreviatedDate(Date date);

// Weekday, date and time with seconds in the user's locale ("Sunday, December 13, 2026 at
// 6:07:35 PM" in US English).
std::string completeDateTime(Date date);

// "Today", "Yesterday", else the abbreviated date.
std::string dayLabel(Date date, std::int64_t day, std::int64_t today);

}  // namespace qv::commit_dates
