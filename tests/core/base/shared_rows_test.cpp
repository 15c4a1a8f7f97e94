#include "core/base/shared_rows.h"

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace
}  // namespace nurv
