#include "core/base/shared_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

using Rows = std::vector<std::string>;

// Every way the list changes leaves the rows a reader took as they were,
// and the list itself shows the change.
TEST(SharedRowsTest, ARowsReaderKeepsTheRowsItTookThroughEveryChange) {
    struct Change {
        const char* name;
        std::function<void(SharedRows<std::string>&)> apply;
        Rows after;
    };
    const std::vector<Change> changes = {
        {"new rows", [](SharedRows<std::string>& list) { list = Rows{"в"}; }, {"в"}},
        {"a list of rows",
         [](SharedRows<std::string>& list) {
             list = {"г", "д"};
         },
         {"г", "д"}},
        {"a row added", [](SharedRows<std::string>& list) { list.edit().push_back("в"); }, {"а", "б", "в"}},
        {"a row changed", [](SharedRows<std::string>& list) { list.edit().front() = "я"; }, {"я", "б"}},
        {"a copy changed",
         [](SharedRows<std::string>& list) {
             SharedRows<std::string> copy = list;
             copy.edit().clear();
             list = copy;
         },
         {}},
    };
    for (const Change& change : changes) {
        SharedRows<std::string> list(Rows{"а", "б"});
        const std::shared_ptr<const Rows> taken = list.shared();
        change.apply(list);
        EXPECT_EQ(*taken, (Rows{"а", "б"})) << change.name;
        EXPECT_EQ(list.rows(), change.after) << change.name;
    }
}

TEST(SharedRowsTest, TheRowsAreHandedOutAndChangedWithoutACopyWhileNoReaderHoldsThem) {
    SharedRows<std::string> list(Rows{"а", "б"});
    const Rows* own = &list.rows();
    EXPECT_EQ(list.shared().get(), own);
    // The reader above has let go: a change works on the same rows.
    list.edit().push_back("в");
    EXPECT_EQ(&list.rows(), own);
    EXPECT_EQ(list.size(), 3U);
    EXPECT_EQ(list[2], "в");

    const SharedRows<std::string> none;
    EXPECT_TRUE(none.empty());
    ASSERT_TRUE(none.shared());
    EXPECT_TRUE(none.shared()->empty());
}

// A stamp names the rows as they are: every change gives one not seen
// before, a read or a copy keeps it, and a list moved from has the stamp of
// no rows.
TEST(SharedRowsTest, EveryChangeGivesTheRowsANewStampAndAReadKeepsIt) {
    SharedRows<std::string> list(Rows{"а", "б"});
    std::set<std::uint64_t> seen{0, list.stamp()};
    const std::vector<std::pair<const char*, std::function<void(SharedRows<std::string>&)>>> changes = {
        {"new rows", [](SharedRows<std::string>& l) { l = Rows{"в"}; }},
        {"a list of rows",
         [](SharedRows<std::string>& l) {
             l = {"г", "д"};
         }},
        {"a row changed in place", [](SharedRows<std::string>& l) { l.edit().front() = "я"; }},
        {"a row changed while read",
         [](SharedRows<std::string>& l) {
             const auto taken = l.shared();
             l.edit().push_back("ё");
         }},
        {"an edit that changed nothing", [](SharedRows<std::string>& l) { static_cast<void>(l.edit()); }},
        {"a changed copy put back",
         [](SharedRows<std::string>& l) {
             SharedRows<std::string> copy = l;
             copy.edit().clear();
             l = copy;
         }},
    };
    for (const auto& [name, change] : changes) {
        change(list);
        EXPECT_TRUE(seen.insert(list.stamp()).second) << name << ": a stamp seen before";
        const std::uint64_t stamp = list.stamp();
        static_cast<void>(list.rows());
        static_cast<void>(list.shared());
        static_cast<void>(list.size());
        const SharedRows<std::string> copy = list;
        EXPECT_EQ(copy.stamp(), stamp) << name;
        EXPECT_EQ(list.stamp(), stamp) << name << ": read";
    }
    SharedRows<std::string> moved = std::move(list);
    EXPECT_TRUE(seen.contains(moved.stamp()));
    EXPECT_EQ(list.stamp(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from list is what is checked
    EXPECT_TRUE(list.empty());    // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(SharedRows<std::string>().stamp(), 0u);
}

}  // namespace
}  // namespace nurv
