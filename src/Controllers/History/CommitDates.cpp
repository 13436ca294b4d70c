#include "Controllers/History/CommitDates.h"

#include <glib.h>

#include <string_view>

namespace qv::commit_dates {

namespace {

GDateTime* localDateTime(Date date) {
    const gint64 micros = date.time_since_epoch().count();
    GDateTime* utc = g_date_time_new_from_unix_utc(micros / G_USEC_PER_SEC);
    if (utc == nullptr) return nullptr;
    GDateTime* local = g_date_time_to_local(utc);
    g_date_time_unref(utc);
    return local;
}

std::string format(Date date, const char* pattern) {
    GDateTime* local = localDateTime(date);
    if (local == nullptr) return {};
    gchar* text = g_date_time_format(local, pattern);
    g_date_time_unref(local);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// The locale's own short date ("%x") tells whether it writes the day before the month; probed once
// with 13 November 2001, whose day and month digits appear nowhere else in it.
bool dayBeforeMonth() {
    static const bool answer = [] {
        GDateTime* probe = g_date_time_new_utc(2001, 11, 13, 12, 0, 0);
        gchar* text = g_date_time_format(probe, "%x");
        g_date_time_unref(probe);
        const std::string_view shown = text != nullptr ? text : "";
        const auto day = shown.find("13");
        const auto month = shown.find("11");
        const bool before =
            day != std::string_view::npos && month != std::string_view::npos && day < month;
        g_free(text);
        return before;
    }();
    return answer;
}

// A twelve-hour clock where the locale has AM and PM.
bool twelveHourClock() {
    static const bool answer = [] {
        GDateTime* probe = g_date_time_new_utc(2001, 2, 3, 15, 0, 0);
        gchar* text = g_date_time_format(probe, "%p");
        g_date_time_unref(probe);
        const bool twelve = text != nullptr && text[0] != '\0';
        g_free(text);
        return twelve;
    }();
    return answer;
}

}  // namespace

std::int64_t localDay(Date date) {
    // Arithmetic on the zone's offset at that moment: a load groups thousands of commits, and a
    // GDateTime per commit would cost more than everything else the grouping does.
    const gint64 unix = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    GTimeZone* zone = g_time_zone_new_local();
    const gint interval = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, unix);
    const gint32 offset = interval >= 0 ? g_time_zone_get_offset(zone, interval) : 0;
    g_time_zone_unref(zone);
    const gint64 local = unix + offset;
    return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

std::string abbreviatedDate(Date date) {
    return format(date, dayBeforeMonth() ? "%-d %b %Y" : "%b %-d, %Y");
}

std::string completeDateTime(Date date) {
    const char* time = twelveHourClock() ? "%-l:%M:%S %p" : "%H:%M:%S";
    const std::string pattern = dayBeforeMonth() ? std::string("%A %-d %B %Y, ") + time
                                                 : std::string("%A, %B %-d, %Y at ") + time;
    return format(date, pattern.c_str());
}

std::string dayLabel(Date date, std::int64_t day, std::int64_t today) {
    if (day == today) return "Today";
    if (day == today - 1) return "Yesterday";
    return abbreviatedDate(date);
}

}  // namespace qv::commit_dates
