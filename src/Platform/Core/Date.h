#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Json.h"

namespace qv {

// Microsecond precision survives the round trip through a double of seconds since 2001.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

Date now();

// The moment in the local time zone, written with a g_date_time_format pattern; empty when GLib
// cannot represent the moment.
std::string formatLocal(Date date, const char* pattern);

// Seconds since 2001-01-01 00:00:00 UTC, the form dates take in stored JSON.
double toReferenceSeconds(Date date);
Date fromReferenceSeconds(double seconds);

// The member `key` of `object` as a date (a number); nothing when missing or not a number.
std::optional<Date> jsonDate(const Json& object, std::string_view key);

Json dateToJson(Date date);
// Strict: throws nlohmann::json::type_error unless the value is a number.
Date dateFromJson(const Json& value);

}  // namespace qv
