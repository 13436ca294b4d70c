#include "Controllers/RelativeAge.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qv {
namespace {

using gobj::DateTimePtr;

DateTimePtr wrap(GDateTime* value) { return DateTimePtr(value); }

std::int64_t unixSeconds(Date date) {
    return std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
}

struct Elapsed {
    int years = 0;
    int months = 0;
    int weeks = 0;
    int days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};

// Calendar units from `from` to the later `to`, largest first, each taken as often as it fits
// whole, the way a calendar counts the time between two dates.
Elapsed elapsedBetween(std::int64_t from, std::int64_t to) {
    Elapsed e;
    DateTimePtr start = wrap(g_date_time_new_from_unix_local(from));
    DateTimePtr end = wrap(g_date_time_new_from_unix_local(to));
    if (!start || !end) {
        e.seconds = to - from;
        e.days = static_cast<int>(e.seconds / 86400);
        e.seconds -= std::int64_t(e.days) * 86400;
    } else {
        auto fits = [&](GDateTime* candidate) {
            return candidate != nullptr && g_date_time_compare(candidate, end.get()) <= 0;
        };
        int years = g_date_time_get_year(end.get()) - g_date_time_get_year(start.get());
        while (years > 0 && !fits(wrap(g_date_time_add_years(start.get(), years)).get())) --years;
        if (years > 0) start = wrap(g_date_time_add_years(start.get(), years));
        e.years = years;

        int months = (g_date_time_get_year(end.get()) - g_date_time_get_year(start.get())) * 12 +
                     g_date_time_get_month(end.get()) - g_date_time_get_month(start.get());
        while (months > 0 && !fits(wrap(g_date_time_add_months(start.get(), months)).get())) {
            --months;
        }
        if (months > 0) start = wrap(g_date_time_add_months(start.get(), months));
        e.months = months;

        // Calendar days: a day that lost or gained an hour to daylight saving still counts once.
        int days =
            static_cast<int>(g_date_time_difference(end.get(), start.get()) / G_TIME_SPAN_DAY) + 1;
        while (days > 0 && !fits(wrap(g_date_time_add_days(start.get(), days)).get())) --days;
        if (days > 0) start = wrap(g_date_time_add_days(start.get(), days));
        e.weeks = days / 7;
        e.days = days % 7;
        e.seconds = g_date_time_difference(end.get(), start.get()) / G_TIME_SPAN_SECOND;
    }
    e.hours = e.seconds / 3600;
    e.minutes = e.seconds % 3600 / 60;
    e.seconds %= 60;
    return e;
}

std::string counted(std::int64_t count, std::string_view unit, bool past) {
    std::string amount = std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
    return past ? amount + " ago" : "in " + amount;
}

}  // namespace

std::string relativeAge(Date date, Date now) {
    // Only whole seconds count: half a second either way is still "now".
    const std::int64_t current = unixSeconds(now);
    const std::int64_t then =
        current - std::chrono::duration_cast<std::chrono::seconds>(now - date).count();
    const bool past = then <= current;
    const Elapsed e = past ? elapsedBetween(then, current) : elapsedBetween(current, then);

    // A span of exactly one day, week, month or year has a name of its own.
    struct Named {
        std::int64_t count;
        std::string_view unit;
        std::string_view last;
        std::string_view next;
    };
    const std::array<Named, 7> units{{
        {e.years, "year", "last year", "next year"},
        {e.months, "month", "last month", "next month"},
        {e.weeks, "week", "last week", "next week"},
        {e.days, "day", "yesterday", "tomorrow"},
        {e.hours, "hour", "", ""},
        {e.minutes, "minute", "", ""},
        {e.seconds, "second", "", ""},
    }};
    for (const Named& u : units) {
        if (u.count == 0) continue;
        if (u.count == 1 && !u.last.empty()) return std::string(past ? u.last : u.next);
        return counted(u.count, u.unit, past);
    }
    return "now";
}

}  // namespace qv
