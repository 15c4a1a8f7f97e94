// Taking tables and lists out of offline export answers, with the messages
// of malformed answers.

#include "cache/records/server_rows/snapshot_table_rows.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Turns the outcome of a strict read into text that a table of cases can compare: the message of
// the StateError, or "no failure" when the call returns. An exception of another type is not
// caught and fails the test.
std::string strictFailure(const Json& answer, const std::string& table,
                          const std::optional<std::string>& message = std::nullopt) {
    try {
        requireSnapshotTableRows(answer, table, message);
    } catch (const StateError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(SnapshotTableRowsTest, MalformedAnswersAndTheirMessages) {
    struct Case {
        Json answer;
        std::string table;
        // When absent, the list message is built from the table name.
        std::optional<std::string> listMessage;
        std::string expected;
    };
    // Two stages fail differently. If the table is missing or is not an object, the table message
    // is used even though a list message was passed. If the table is an object without an items
    // array, the list message is used.
    const std::vector<Case> cases = {
        {Json::object(), "clients", "API не вернул список клиентов", "API не вернул таблицу clients"},
        {Json{{"tables", Json::array()}}, "rentals", std::nullopt, "API не вернул таблицу rentals"},
        {Json{{"tables", {{"bookings", Json::array()}}}}, "bookings", "API не вернул список броней",
         "API не вернул таблицу bookings"},
        {Json{{"tables", {{"bookings", Json::object()}}}}, "bookings", "API не вернул список броней",
         "API не вернул список броней"},
        {Json{{"tables", {{"users", {{"items", Json::object()}}}}}}, "users", std::nullopt,
         "API не вернул список users"},
        {Json{{"tables", {{"users", {{"items", Json::array()}}}}}}, "users", std::nullopt, "no failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        EXPECT_EQ(strictFailure(c.answer, c.table, c.listMessage), c.expected);
        // The lenient reader gives an empty list for the same malformed answers, so it hides the
        // difference between a broken answer and an empty table.
        EXPECT_EQ(snapshotTableRowsOrEmpty(c.answer, c.table), std::vector<Json>{});
    }
}

TEST(SnapshotTableRowsTest, EntriesThatAreNotObjectsAreSkippedButCounted) {
    const Json answer{{"tables", {{"parts", {{"items", {{{"id", 1}}, 5, nullptr, {{"id", 2}}}}}}}}};
    const std::vector<Json> expected{{{"id", 1}}, {{"id", 2}}};
    EXPECT_EQ(requireSnapshotTableRows(answer, "parts"), expected);
    EXPECT_EQ(snapshotTableRowsOrEmpty(answer, "parts"), expected);
    // The count takes in the 5 and the null, so 4 entries against 2 rows shows that two were
    // dropped.
    EXPECT_EQ(snapshotTableEntryCount(answer, "parts"), 4u);
    EXPECT_EQ(snapshotTableEntryCount(answer, "income"), 0u);
    EXPECT_EQ(snapshotTableRowsOrEmpty(answer, "income"), std::vector<Json>{});
}

TEST(SnapshotTableRowsTest, DashboardListsAreReadWithoutTables) {
    const Json answer{{"inventory", {{{"id", 3}}, "x"}}, {"active_rentals", {{{"id", 4}}}}, {"today_rentals", 7}};
    // These lists sit directly under the answer, with no tables or items level; the "x" is skipped
    // as in a table.
    EXPECT_EQ(answerListRows(answer, "inventory"), (std::vector<Json>{{{"id", 3}}}));
    EXPECT_EQ(answerListRows(answer, "active_rentals"), (std::vector<Json>{{{"id", 4}}}));
    // A number where a list belongs gives no rows rather than an error.
    EXPECT_EQ(answerListRows(answer, "today_rentals"), std::vector<Json>{});
    EXPECT_EQ(answerListRows(answer, "missing"), std::vector<Json>{});
}

}  // namespace
}  // namespace nurv
