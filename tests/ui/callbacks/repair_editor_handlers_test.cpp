/*
 * Checks the client suggestions of the repair editor and the starting date of its date picker.
 * Blank text answers at once with the head of the client list, while other text waits for a pause
 * of 300 ms on the fake clock and then goes through the matcher. Each list handed to the callback
 * is kept as ids, so the number of lists, their sizes and their order can be checked.
 */
#include "ui/callbacks/repair_editor_handlers.h"

#include "support/fake_clock.h"

#include <QString>

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(RepairClientSuggestions, FirstTwentyAtOnceMatchesAfterThePause) {
    testing::FakeClock clock;
    auto clients = std::make_shared<std::vector<ClientRecord>>();
    // Even and odd ids split the 50 clients into 25 per name. That lies between the 20 of the
    // blank list and the 30 of a filtered one, so the two limits cannot be confused.
    for (int i = 1; i <= 50; ++i) {
        ClientRecord c;
        c.id = i;
        c.last_name = i % 2 == 0 ? "Иванов" : "Петров";
        clients->push_back(c);
    }
    const ClientQueryMatcher matcher = [](std::string_view query) {
        // Lowered as a QString because the names are Cyrillic, which bytewise lowering would miss.
        // The returned lambda owns its copy, as the view may not outlive this call.
        const QString q = QString::fromUtf8(query.data(), qsizetype(query.size())).toLower();
        return [q](const ClientRecord& c) { return QString::fromStdString(c.last_name).toLower().contains(q); };
    };
    std::vector<std::vector<std::int64_t>> shown;
    RepairClientSuggestions suggestions(clock, matcher, [&](std::vector<ClientRecord> list) {
        std::vector<std::int64_t> ids;
        for (const auto& c : list) ids.push_back(c.id);
        shown.push_back(ids);
    });
    suggestions.setClients(clients);

    suggestions.textChanged("   ");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 20u);
    EXPECT_EQ(shown[0].front(), 1);

    suggestions.textChanged("ив");
    clock.advance(std::chrono::milliseconds(200));
    // By the next check 499 ms have passed since the first text but 299 since this one. The
    // trailing blank must be trimmed before the matcher, or no name would contain the query.
    suggestions.textChanged("иванов ");  // the pause starts again
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(shown.size(), 1u);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].size(), 25u);  // 25 match, fewer than 30
    EXPECT_EQ(shown[1].front(), 2);

    suggestions.textChanged("петр");  // cleared again before the pause ends
    suggestions.textChanged("");
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(shown.size(), 3u);  // only the empty text's list
    EXPECT_EQ(shown[2].size(), 20u);

    suggestions.textChanged("о");  // every name has it: the first 30
    clock.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3].size(), 30u);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(RepairEditorHandlers, DatePickerRange) {
    const QDate today(2025, 3, 5);
    EXPECT_EQ(repairDatePick(std::nullopt, today).initial, today);
    EXPECT_EQ(repairDatePick(QDate(2024, 7, 1), today).initial, QDate(2024, 7, 1));
    // A date outside the range moves to its nearer end, and an invalid date counts as none, which
    // gives today.
    EXPECT_EQ(repairDatePick(QDate(2019, 12, 31), today).initial, QDate(2020, 1, 1));
    EXPECT_EQ(repairDatePick(QDate(2200, 1, 1), today).initial, QDate(2100, 1, 1));
    EXPECT_EQ(repairDatePick(QDate(), today).initial, today);
}

}  // namespace
}  // namespace nurv
