// The cash history page rule: only incomes and expenses, each entity once,
// the rows past a full page carried over to the next page, which starts
// with them.

#include "cache/lists/cash_history_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

CachedEntityRecord operation(const std::string& id, const std::string& type) {
    CachedEntityRecord row;
    row.entity_type = "cash_operations";
    row.entity_id = id;
    row.payload = Json{{"id", id}, {"type", type}};
    return row;
}

std::vector<std::string> ids(const std::vector<CachedEntityRecord>& rows) {
    std::vector<std::string> out;
    for (const CachedEntityRecord& row : rows) out.push_back(row.entity_id);
    return out;
}

TEST(CashHistoryPageTest, FillsThePageAndCarriesTheRestOver) {
    CashHistoryPageBuilder first(std::nullopt, 3);
    for (const CachedEntityRecord& row : {operation("a", "income"), operation("x", "transfer"), operation("b", "out"),
                                          operation("a", "income"), operation("c", "rental_deposit_receive"),
                                          operation("d", "expense"), operation("e", "in"), operation("d", "expense")})
        first.offer(row);
    EXPECT_EQ(ids(first.rows()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(first.hasMore());
    const std::optional<CashHistoryContinuation> next = first.continuation();
    ASSERT_TRUE(next);
    // Carried rows keep their order, repeats included; their ids are not seen yet.
    EXPECT_EQ(ids(next->carryOver), (std::vector<std::string>{"d", "e", "d"}));
    EXPECT_EQ(next->seenIds, (std::set<std::string>{"a", "b", "c"}));

    CashHistoryPageBuilder second(next, 3);
    for (const CachedEntityRecord& row : {operation("b", "out"), operation("f", "income")}) second.offer(row);
    EXPECT_EQ(ids(second.rows()), (std::vector<std::string>{"d", "e", "f"}));
    EXPECT_FALSE(second.hasMore());
    EXPECT_FALSE(second.continuation().has_value());
}

TEST(CashHistoryPageTest, ExactlyAFullPageHasNoMore) {
    CashHistoryPageBuilder page;
    for (int i = 0; i < static_cast<int>(kCashHistoryPageSize); ++i)
        page.offer(operation("op-" + std::to_string(i), i % 2 ? "income" : "expense"));
    EXPECT_EQ(page.rows().size(), kCashHistoryPageSize);
    EXPECT_FALSE(page.hasMore());
    page.offer(operation("late", "income"));
    EXPECT_TRUE(page.hasMore());
}

}  // namespace
}  // namespace nurv
