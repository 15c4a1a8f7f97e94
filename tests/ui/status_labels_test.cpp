/*
 * Checks how a status code is turned into a label through a replaceable table, with the caller's
 * default as the fallback. The table is global: a test installs one, the lookup functions read it,
 * and the fixture clears it afterwards. Two kinds of lookup are compared, one by the exact stage
 * name and one that normalises a raw code first.
 */
#include "ui/status_labels.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class StatusLabelsTest : public ::testing::Test {
protected:
    // Without this reset an installed table would still supply labels to tests that run later in
    // the same process.
    void TearDown() override { setStatusLabelTable({}); }

    static StatusLabelTable rentalTable(bool active) {
        StatusLabelTable table;
        table.active = active;
        // Each entry holds a stage, a title and a list of codes. "overdue" is both the first stage
        // and a code of the second entry, so the result shows which entry wins.
        table.domains["rental"] = {
            {"overdue", "Просрочен!", {}},
            {"annulled", "Аннулирован", {"cancelled", "overdue"}},
            {"Closed Now", "Закрыт", {"closed"}},
            {"empty", "", {}},
        };
        table.domains["inventory"] = {{"free", "Свободен", {"available"}}};
        return table;
    }
};

TEST_F(StatusLabelsTest, InactiveTableGivesDefaults) {
    setStatusLabelTable(rentalTable(false));
    // The table has a title for this stage, yet the default comes back because the table is not
    // active.
    EXPECT_EQ(statusLabel("rental", "overdue", "Просрочено"), "Просрочено");
    EXPECT_EQ(statusLabelInDomain("rental", std::string("overdue"), "Просрочено"), "Просрочено");
}

TEST_F(StatusLabelsTest, LookupsTable) {
    setStatusLabelTable(rentalTable(true));
    struct Row {
        const char* domain;
        std::optional<std::string> raw;
        const char* expected;
    };
    const Row rows[] = {
        {"rental", std::string("  Overdue "), "Просрочен!"},  // trimmed, lower-cased, first entry wins
        {"rental", std::string("CANCELLED"), "Аннулирован"},  // through the codes
        {"rental", std::string("closed now"), "дефолт"},      // a stage with capitals is not reached
        {"rental", std::string("closed"), "Закрыт"},
        {"rental", std::string("   "), "дефолт"},
        {"rental", std::nullopt, "дефолт"},
        {"booking", std::string("overdue"), "дефолт"},
        {"rental", std::string("empty"), ""},
        {"inventory", std::string("Available"), "Свободен"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(statusLabelInDomain(row.domain, row.raw, "дефолт"), row.expected) << row.raw.value_or("<none>");
    }
    EXPECT_EQ(statusLabel("rental", "overdue", "дефолт"), "Просрочен!");
    // This lookup compares the stage as written, so "Overdue" misses although the domain lookup
    // finds it. For the same reason "Closed Now" is found here, while the domain lookup
    // lower-cases its input and reaches that entry only through the code "closed".
    EXPECT_EQ(statusLabel("rental", "Overdue", "дефолт"), "дефолт");
    EXPECT_EQ(statusLabel("rental", "Closed Now", "дефолт"), "Закрыт");
    // An empty title counts as a found label and does not fall back to the default.
    EXPECT_EQ(statusLabel("rental", "empty", "дефолт"), "");
    EXPECT_TRUE(statusLabelEntries(currentStatusLabelTable(), "repair").empty());
}

TEST_F(StatusLabelsTest, FindEntryReadsTheTableItIsGiven) {
    // The table is inactive and was not installed, yet entries are found: this function ignores
    // the flag and the global table, and the callers that produce labels apply the flag.
    const StatusLabelTable table = rentalTable(false);
    ASSERT_TRUE(findStatusLabelEntry(table, "rental", std::string(" CANCELLED ")));
    EXPECT_EQ(findStatusLabelEntry(table, "rental", std::string(" CANCELLED "))->title, "Аннулирован");
    EXPECT_FALSE(findStatusLabelEntry(table, "rental", std::string("closed now")));
    EXPECT_EQ(findStatusLabelEntry(table, "rental", std::string("closed"))->stage, "Closed Now");
    EXPECT_FALSE(findStatusLabelEntry(table, "rental", std::string(" ")));
    EXPECT_FALSE(findStatusLabelEntry(table, "booking", std::string("overdue")));
}

}  // namespace
}  // namespace nurv
