// The minutes a rental has run at its close: the real time since its start
// in every desk zone, whichever way the start text is written (as the issue
// writes it, as a server sends it, as a local text), and from its issue when
// it is closed before a later planned start (a board slot ahead of now, the
// night tariff's evening). A close at or before the issue stays at zero or
// below.

#include "rentals/changes/close/rental_close_group.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nurv {
namespace {

Instant localMoment(int hour, int minute, int second) {
    return *Instant::fromLocalFields(CalendarFields{2026, 6, 1, hour, minute, second, 250000});
}

// "+HH:MM" or "-HH:MM" of the desk's zone at the moment.
std::string offsetText(const Instant& moment) {
    const CalendarFields local = moment.toLocal().fields();
    const CalendarFields utc = moment.toUtc().fields();
    int minutes = (local.hour * 60 + local.minute) - (utc.hour * 60 + utc.minute);
    if (local.day != utc.day) minutes += local.day > utc.day ? 1440 : -1440;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return buffer;
}

TEST(ElapsedRentalMinutes, ThreeMinutesAfterTheIssueAreThreeInEveryZoneAndStartForm) {
    for (const char* zone : {"UTC", "Europe/Moscow", "Asia/Yekaterinburg", "America/New_York", "Asia/Kolkata"}) {
        const testing::ScopedTimeZone desk(zone);
        // Issued at 09:14:20 on the desk's clock, closed at 09:17:20.
        const Instant issued = localMoment(9, 14, 20);
        const Instant closing = localMoment(9, 17, 20);
        const CalendarFields local = issued.toLocal().fields();
        char wall[32];
        std::snprintf(wall, sizeof wall, "2026-06-01 %02d:%02d:%02d", local.hour, local.minute, local.second);
        const std::string startTexts[] = {
            issued.toUtc().toIso8601(),              // the issue's own payload
            issued.toLocal().toIso8601(),            // a zone-less local text
            std::string(wall) + offsetText(issued),  // a server's text with the desk's offset
        };
        for (const std::string& start : startTexts) {
            RentalRecord row;
            row.start_time = start;
            row.created_at = issued.toUtc().toIso8601();
            EXPECT_EQ(elapsedRentalMinutes(row, closing), 3) << zone << " " << start;
        }
    }
}

TEST(ElapsedRentalMinutes, ALaterPlannedStartCountsFromTheIssueOnlyWhenTheCloseComesFirst) {
    const testing::ScopedTimeZone desk("Europe/Moscow");
    const Instant now = localMoment(9, 17, 20);
    struct Case {
        const char* name;
        std::optional<Instant> start;
        std::optional<Instant> created;
        std::optional<Instant> closed;
        std::int64_t minutes;
    };
    const Case cases[] = {
        {"board slot ahead of now", localMoment(9, 20, 0), localMoment(9, 14, 20), std::nullopt, 3},
        {"night tariff evening", localMoment(20, 0, 0), localMoment(9, 14, 20), std::nullopt, 3},
        {"start right at the close", now, localMoment(9, 14, 20), std::nullopt, 3},
        {"later start, ended by its close time", localMoment(9, 20, 0), localMoment(9, 0, 0), localMoment(9, 10, 30),
         10},
        {"start reached: from the start", localMoment(9, 15, 0), localMoment(9, 14, 20), std::nullopt, 2},
        {"start moved back before the issue", localMoment(8, 0, 0), localMoment(9, 14, 20), std::nullopt, 77},
        {"later start, no issue time", localMoment(9, 20, 0), std::nullopt, std::nullopt, -2},
        {"issued at the close moment", localMoment(9, 20, 0), now, std::nullopt, -2},
        {"issued after the close moment", localMoment(9, 20, 0), localMoment(9, 18, 0), std::nullopt, -2},
        {"under a minute since the issue", localMoment(9, 30, 0), localMoment(9, 16, 40), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        RentalRecord row;
        if (c.start) row.start_time = c.start->toUtc().toIso8601();
        if (c.created) row.created_at = c.created->toUtc().toIso8601();
        if (c.closed) row.closed_at = c.closed->toUtc().toIso8601();
        EXPECT_EQ(elapsedRentalMinutes(row, now), c.minutes) << c.name;
    }
}

}  // namespace
}  // namespace nurv
