/*
 * Drives the body of the rentals list the way the screen does: a config with the records, then a
 * selection by filter, sort and clock, then reading the result. The first test hands one body two
 * lists in turn and expects the same outcome as a body that only saw the second, which guards the
 * work kept between lists. The second switches the theme after the rows are built and reads the
 * same row again. The selection must follow each new config, and the theme is shared by the whole
 * process, so it has to be put back.
 */
#include "rentals/screens/list/rental_list_body.h"
#include "local_time.h"
#include "support/fake_clock.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::localAt;

// The end equals the start, so one argument fixes the rental's place in every date order. The
// rental's name goes to the group id, which is what a list change refers to.
RentalRecord bodyRecord(std::int64_t id, const std::string& rental, const std::string& start, const char* status) {
    RentalRecord r;
    r.id = id;
    r.group_id = rental;
    r.local_rental_item_id = "ri-" + std::to_string(id);
    r.client_name = "Клиент " + std::to_string(id);
    r.point_name = "Центр";
    r.start_time = start;
    r.end_time = start;
    r.status = status;
    return r;
}

// Lists are shared and constant because a change identifies the list it started from by address;
// equal contents in another list would not do.
std::shared_ptr<const RentalRecordList> bodyList(std::vector<RentalRecord> records) {
    return std::make_shared<const RentalRecordList>(std::move(records));
}

// Holds what a user could tell apart: the rentals shown in order, and the two counts. The default
// comparison lets one assertion cover them together.
struct BodyPicture {
    std::vector<std::int64_t> shown;
    std::size_t groups = 0;
    std::size_t active = 0;
    bool operator==(const BodyPicture&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; without
// it a failure would print raw bytes.
void PrintTo(const BodyPicture& picture, std::ostream* out) {
    *out << "shown";
    for (const std::int64_t id : picture.shown) *out << ' ' << id;
    *out << ", " << picture.groups << " groups, " << picture.active << " active";
}

// Valid only after a selection. Positions go through the shown list, while the group count takes
// in the groups that the filter hides.
BodyPicture pictureOf(RentalListBody& body) {
    BodyPicture picture;
    for (std::size_t i = 0; i < body.shown().size(); ++i)
        picture.shown.push_back(primaryRentalRecord(body.shownGroup(i)).id);
    picture.groups = body.groups().size();
    picture.active = body.activeGroupCount();
    return picture;
}

// A list that came from the shown one by re-reading some rentals is shown,
// filtered by dates and counted exactly as a fresh body shows it: what the
// body kept of the unchanged rentals never stands for a changed one.
TEST(RentalListBody, AChangedListFiltersAndCountsAsAFreshBody) {
    testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    const std::vector<RentalRecord> base = {
        bodyRecord(1, "r-1", "2026-05-04T10:00:00", "active"),
        bodyRecord(2, "r-2", "2026-05-03T10:00:00", "closed"),
        bodyRecord(3, "r-3", "2026-05-02T10:00:00", "active"),
        bodyRecord(4, "r-4", "2026-05-01T10:00:00", "closed"),
    };
    struct Case {
        const char* name;
        std::function<std::vector<RentalRecord>()> next;
        // Names the rentals that differ from the base list, by group id. A case that left one out
        // would break the promise the partial regrouping relies on.
        std::set<std::string, std::less<>> changed;
    };
    const std::vector<Case> cases = {
        {"a rental moved out of the dates",
         [&] {
             // The record also moves behind the closed one of 1 May, since the list runs from
             // newest to oldest.
             return std::vector{base[0], base[1], base[3], bodyRecord(3, "r-3", "2026-04-20T10:00:00", "active")};
         },
         {"r-3"}},
        {"a rental closed",
         [&] {
             return std::vector{base[0], base[1], bodyRecord(3, "r-3", "2026-05-02T10:00:00", "closed"), base[3]};
         },
         {"r-3"}},
        {"a new rental within the dates",
         [&] {
             return std::vector{bodyRecord(5, "r-5", "2026-05-03T12:00:00", "active"), base[0], base[1], base[2],
                                base[3]};
         },
         {"r-5"}},
        {"a rental gone",
         [&] {
             return std::vector{base[0], base[2], base[3]};
         },
         {"r-2"}},
    };
    const RentalListFilter filter{"", "02.05.2026", "04.05.2026", ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RentalListBody body;
        RentalsScreenConfig first;
        first.rentals = bodyList(base);
        // Read before the config is moved from, because afterwards the list can no longer be
        // reached through it.
        const auto* previous = first.rentals.get();
        body.setConfig(std::move(first));
        body.select(filter, "start", false, clock);
        // The dates include both ends, so 2, 3 and 4 May stay and rental 4 of 1 May is hidden. It
        // still counts among the 4 groups; the 2 active ones are rentals 1 and 3.
        EXPECT_EQ(pictureOf(body), (BodyPicture{{1, 2, 3}, 4, 2}));

        RentalsScreenConfig next;
        next.rentals = bodyList(c.next());
        next.rentalsChange = std::make_shared<const RentalListChange>(RentalListChange{previous, c.changed});
        // Copied, not moved, because the fresh body below needs the very same config.
        body.setConfig(next);
        body.select(filter, "start", false, clock);

        // This body never held the list that the change starts from, so it has nothing to reuse
        // and serves as the yardstick.
        RentalListBody fresh;
        fresh.setConfig(next);
        fresh.select(filter, "start", false, clock);
        EXPECT_EQ(pictureOf(body), pictureOf(fresh));
        // One run for each list: the selection and the reads after it must not group again.
        EXPECT_EQ(body.groupingRuns(), 2);
    }
}

// A theme switch restyles the list in place: the rows already built take
// the new theme's colours when next shown, without a new config.
TEST(RentalListBody, RowsBuiltInOneThemeAreShownInTheOtherAfterASwitch) {
    testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    // Sets the theme explicitly, so the result does not depend on what an earlier test left
    // behind.
    setAppDarkMode(false);
    RentalListBody body;
    RentalsScreenConfig config;
    config.rentals = bodyList({bodyRecord(1, "r-1", "2026-05-10T10:00:00", "active")});
    body.setConfig(std::move(config));
    body.select(RentalListFilter{}, "start", false, clock);
    body.prepareShownRows(clock.now(), 10);
    ASSERT_NE(body.shownRow(0), nullptr);
    // A copy, not a reference, so it keeps the light colour when the row is restyled.
    const std::optional<QColor> light = body.shownRow(0)->background;
    ASSERT_TRUE(light.has_value());

    setAppDarkMode(true);
    const std::optional<QColor> dark = body.shownRow(0)->background;
    // Restored before the next fatal assertion, which would leave the test at once and hand the
    // dark theme to the tests after it.
    setAppDarkMode(false);
    ASSERT_TRUE(dark.has_value());
    EXPECT_NE(dark->name().toStdString(), light->name().toStdString());
    EXPECT_LT(dark->lightness(), light->lightness());
    // Going back gives the first colour again, so the switch works in both directions on the same
    // built row.
    EXPECT_EQ(body.shownRow(0)->background, light);
}

}  // namespace
}  // namespace nurv
