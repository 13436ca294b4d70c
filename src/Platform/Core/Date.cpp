/*
 * Converts dates between the microsecond clock, local text and the seconds stored in JSON. Both
 * JSON readers go through fromReferenceSeconds and so share its clamping and rounding; for a value
 * that is not a number, one returns nothing and the other throws.
 */
#include "Platform/Core/Date.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr double kUnixToReference = 978307200.0;
}

std::string formatLocal(Date date, const char* pattern) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    gobj::DateTimePtr local(g_date_time_new_from_unix_local(static_cast<gint64>(seconds)));
    if (!local) return {};
    return gobj::takeString(g_date_time_format(local.get(), pattern));
}

Date now() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

double toReferenceSeconds(Date date) {
    // For example, 978307201500000 microseconds since 1970 become 978307201.5 seconds, then 1.5.
    return static_cast<double>(date.time_since_epoch().count()) / 1e6 - kUnixToReference;
}

Date fromReferenceSeconds(double seconds) {
    // NaN would pass through the clamp unchanged, so non-finite input becomes the reference date
    // itself.
    if (!std::isfinite(seconds)) seconds = 0;
    // Clamp to what the microsecond clock can hold instead of overflowing.
    seconds = std::clamp(seconds, -9.0e12, 9.0e12);
    // At the upper clamp this is about 9.001e18, below the 9.22e18 limit of a signed 64-bit count.
    double micros = std::round((seconds + kUnixToReference) * 1e6);
    return Date(std::chrono::microseconds(static_cast<long long>(micros)));
}

std::optional<Date> jsonDate(const Json& object, std::string_view key) {
    std::optional<double> seconds = jsonNumber(object, key);
    return seconds ? std::optional<Date>(fromReferenceSeconds(*seconds)) : std::nullopt;
}

Json dateToJson(Date date) { return toReferenceSeconds(date); }

Date dateFromJson(const Json& value) {
    if (!value.is_number()) throw Json::type_error::create(302, "date must be a number", &value);
    return fromReferenceSeconds(value.get<double>());
}

}  // namespace qv
