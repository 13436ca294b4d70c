/*
 * Checks the text that relativeAge gives for the distance between a date and a given "now", for
 * past dates, future dates and month lengths. Both moments are passed in, so the results do not
 * depend on the clock of the machine that runs the tests.
 */
#include "Controllers/RelativeAge.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

using namespace std::chrono;

// Defaults to noon, so two dates built from calendar days alone lie a whole number of days apart.
Date at(year_month_day day, seconds time = hours(12)) { return Date(sys_days(day) + time); }

}  // namespace

// Units are cut off, not rounded: 59 minutes 59 seconds is still "59 minutes ago" and 47 hours is
// one day. Days count as 24 hours rather than by midnight, so 23 hours 59 minutes before noon
// reads in hours although it falls on the previous date.
TEST(RelativeAgeTest, NamesTheLargestWholeUnitThatPassed) {
    const Date now = at(2024y / June / 15);
    struct Case {
        const char* name;
        Date date;
        const char* expected;
    } cases[] = {
        {"same instant", now, "now"},
        {"half a second", now - milliseconds(500), "now"},
        {"one second", now - seconds(1), "1 second ago"},
        {"seconds", now - seconds(45), "45 seconds ago"},
        {"one minute", now - seconds(60), "1 minute ago"},
        {"minutes", now - minutes(59) - seconds(59), "59 minutes ago"},
        {"one hour", now - hours(1), "1 hour ago"},
        {"hours", now - hours(23) - minutes(59), "23 hours ago"},
        {"one day", now - hours(24), "yesterday"},
        {"almost two days", now - hours(47), "yesterday"},
        {"two days", now - hours(48), "2 days ago"},
        {"six days", now - days(6), "6 days ago"},
        {"one week", now - days(7), "last week"},
        {"almost two weeks", now - days(13), "last week"},
        {"weeks", now - days(21), "3 weeks ago"},
        {"one month", at(2024y / May / 15), "last month"},
        {"months", at(2023y / December / 15), "6 months ago"},
        {"one year", at(2023y / June / 15), "last year"},
        {"thirteen months", at(2023y / May / 15), "last year"},
        {"years", at(2021y / June / 14), "3 years ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relativeAge(c.date, now), c.expected);
    }
}

// Future distances are cut off in the same way: 90 seconds ahead is "in 1 minute".
TEST(RelativeAgeTest, ReadsForwardForDatesAfterNow) {
    // A commit stamped by a computer whose clock runs ahead still gets a sensible text.
    const Date now = at(2024y / June / 15);
    struct Case {
        Date date;
        const char* expected;
    } cases[] = {
        {now + seconds(1), "in 1 second"},    {now + seconds(90), "in 1 minute"},
        {now + hours(2), "in 2 hours"},       {now + days(1), "tomorrow"},
        {now + days(3), "in 3 days"},         {now + days(7), "next week"},
        {at(2025y / June / 15), "next year"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(relativeAge(c.date, now), c.expected);
    }
}

TEST(RelativeAgeTest, CountsMonthsByTheCalendar) {
    // From the last day of January, February 29 is one month later, so March 1 is "last month";
    // 30 days are not a month.
    EXPECT_EQ(relativeAge(at(2024y / January / 31), at(2024y / March / 1)), "last month");
    // The month that starts on March 1 is complete on April 1, so this falls back to weeks: 30 / 7
    // gives 4 whole ones.
    EXPECT_EQ(relativeAge(at(2024y / March / 1), at(2024y / March / 31)), "4 weeks ago");
}

}  // namespace qv
