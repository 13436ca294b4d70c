#include "Controllers/History/CommitDates.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <string>

namespace qv::commit_dates {

namespace {

// A fixed moment written in the local form of a pattern, to learn how the locale writes dates.
std::string probe(gint year, gint month, gint day, gint hour, const char* pattern) {
    gobj::DateTimePtr moment(g_date_time_new_utc(year, month, day, hour, 0, 0));
    return gobj::takeString(g_date_time_format(moment.get(), pattern));
}

// The locale's own short date ("%x") tells whether it writes the day before the month; probed once
// with 13 November 2001, whose day and month digits appear nowhere else in it.
bool dayBeforeMonth() {
    static const bool answer = [] {
        const std::string shown = probe(2001, 11, 13, 12, "%x");
        const auto day = shown.find("13");
        const auto month = shown.find("11");
        return day != std::string::npos && month != std::string::npos && day < month;
    }();
    return answer;
}

// A twelve-hour clock where the locale has AM and PM.
bool twelveHourClock() {
    static const bool answer = [] { return !probe(2001, 2, 3, 15, "%p").empty(); }();
    return answer;
}

}  // namespace

std::int64_t localDay(Date date) {
    // Arithmetic on the zone's offset at that moment: a load groups thousands of commits, and a
    // GDateTime per commit would cost more than everything else the grouping does.
    const gint64 unix = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    gobj::TimeZonePtr zone(g_time_zone_new_local());
    const gint interval = g_time_zone_find_interval(zone.get(), G_TIME_TYPE_UNIVERSAL, unix);
    const gint32 offset = interval >= 0 ? g_time_zone_get_offset(zone.get(), interval) : 0;
    const gint64 local = unix + offset;
    return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

std::string abbreviatedDate(Date date) {
    return formatLocal(date, dayBeforeMonth() ? "%-d %b %Y" : "%b %-d, %Y");
}

std::string completeDateTime(Date date) {
    const char* time = twelveHourClock() ? "%-l:%M:%S %p" : "%H:%M:%S";
    const std::string pattern = dayBeforeMonth() ? std::string("%A %-d %B %Y, ") + time
                                                 : std::string("%A, %B %-d, %Y at ") + time;
    return formatLocal(date, pattern.c_str());
}

std::string dayLabel(Date date, std::int64_t day, std::int64_t today) {
    if (day == today) return "Today";
    if (day == today - 1) return "Yesterday";
    return abbreviatedDate(date);
}

}  // namespace qv::commit_dates
