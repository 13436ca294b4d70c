#pragma once

#include <string>

#include "Platform/Core/Date.h"

namespace qv {

// How long ago `date` was, seen from `now`, in English words: "now", "5 seconds ago",
// "1 minute ago", "3 hours ago", "yesterday", "4 days ago", "last week", "2 weeks ago",
// "last month", "5 months ago", "last year", "3 years ago"; a date after `now` reads "in 2 hours",
// "tomorrow", "next week" and so on. Only the largest calendar unit that has passed in full
// counts (in the local time zone), so 47 hours ago is "yesterday" and 13 months ago "last year".
std::string relativeAge(Date date, Date now);

}  // namespace qv
