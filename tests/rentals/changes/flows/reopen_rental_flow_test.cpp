// The reopen of a completed rental through its flow against the seeded file:
// the reason, the staged operation and its confirmation, also when the
// reload after it fails; cached prices with
// parts of a kopeck reopen as they are; a refund of any date, two rentals at
// once and a login without the right reopen nothing.

#include <gtest/gtest.h>

#include <string>

#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

// The only line of the second rental, seeded just for the two rentals case.
const char* const kOtherItem = "11111111-0000-4000-8000-0000000000f1";

// The fixture for a rental that was closed and paid an hour before the clock's time. The tests
// pass its listed rows to the base's reopen and then read what the flow left: the errors, prompts,
// statuses and confirmations it showed, and the cached rows in the file.
class ReopenRentalFlowTest : public RentalChangeFlowTest {
protected:
    // The base set-up comes first, since the clock and the file used here are its own. The two
    // lines of 600 make up the 1200 that seedClosedRental writes as total and as paid.
    void SetUp() override {
        RentalChangeFlowTest::SetUp();
        fakeClock().setNow(*Instant::parseIso8601("2026-01-01T12:00:00Z"));
        seedClosedRental(kSeedRental, {{kSeedItemA, kSeedBikeA, 600}, {kSeedItemB, kSeedBikeB, 600}});
    }
    struct ClosedItem {
        const char* id;
        const char* bike;
        double price;
    };
    // The total and the paid sum are fixed at 1200 and are not added up from the items, so a
    // rental seeded with other prices carries 1200 as well.
    void seedClosedRental(const std::string& id, const std::vector<ClosedItem>& items) {
        seedRow("rentals", id,
                Json::object({{"id", id},
                              {"point_id", kSeedPoint},
                              {"client_id", kSeedClient},
                              {"status", "completed"},
                              {"start_time", "2026-01-01T10:00:00.000Z"},
                              {"actual_end_time", "2026-01-01T11:00:00.000Z"},
                              {"total_amount", 1200.0},
                              {"paid_amount", 1200.0},
                              {"payment_status", "paid"},
                              {"revision", 5}}),
                5);
        for (const ClosedItem& item : items) {
            seedItem(item.id, item.bike, item.price, "completed", id,
                     Json::object({{"actual_end_time", "2026-01-01T11:00:00.000Z"}}));
            // The bikes are free after the close, so a bike found rented later was taken back by
            // the reopen.
            seedBike(item.bike, "available");
        }
    }
    // The result is a bare id only while one operation is staged. The confirmation test builds its
    // expected text from it, so a second operation would fail there too.
    std::string operationIds() {
        return sqlite3Output(file(), "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations'");
    }
};

TEST_F(ReopenRentalFlowTest, TheReasonedReopenIsStagedAndConfirmed) {
    reopen(listRows());

    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(reasonPrompts, std::vector<std::string>{"Причина повторного открытия"});
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Reopened: Клиент вернул раньше");
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "active");
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "rented");
    const std::string id = operationIds();
    // The confirmation carries the id of the stored operation between its title and its text.
    EXPECT_EQ(confirmations,
              std::vector<std::string>{"Возобновление проката|" + id + "|Прокат возвращён в действующие"});
    EXPECT_EQ(lastStatus(), "Повторное открытие проката поставлено в очередь");
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(applied.applied());
}

TEST_F(ReopenRentalFlowTest, AFailingReloadAfterTheStoredReopenSaysTheReopenIsKept) {
    // Only the reload fails, after the operation is stored. So the errors stay empty, the failure
    // goes to the log, and the status adds that the operation is saved.
    reloadFails = true;
    reopen(listRows());

    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    EXPECT_EQ(lastStatus(),
              "Повторное открытие проката поставлено в очередь. Операция уже сохранена; данные экрана обновятся "
              "после синхронизации.");
    EXPECT_EQ(logs, std::vector<std::string>{"rental_reopen:post_commit_refresh error=Нет связи с сервером"});
    EXPECT_EQ(confirmations.size(), 1u);
}

class ReopenPriceFlowTest : public ReopenRentalFlowTest, public ::testing::WithParamInterface<double> {};

// The lines carry the cached prices, so the reopen never refuses its own
// rental for a price of its history.
TEST_P(ReopenPriceFlowTest, CachedPricesWithPartsOfAKopeckReopenAsTheyAre) {
    // Writes the first item again under the same id, so that only its price differs from the
    // set-up.
    seedItem(kSeedItemA, kSeedBikeA, GetParam(), "completed", kSeedRental,
             Json::object({{"actual_end_time", "2026-01-01T11:00:00.000Z"}}));
    reopen(listRows());
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    // The doubles are compared exactly: a price rounded to whole kopecks on the way, 600.004 to
    // 600.00, would fail here.
    EXPECT_EQ(payloadOf("rental_items", kSeedItemA).at("price").get<double>(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(SubKopeckPrices, ReopenPriceFlowTest, ::testing::Values(600.004, 600.005, 599.995));

// The cases share one file and run in order, each on what the one before left. The lost right is
// never given back, so that case has to stay last.
TEST_F(ReopenRentalFlowTest, NothingIsReopenedWhereTheFlowRefuses) {
    // The error is the expected title and message joined by a colon, empty where none is shown. An
    // empty status is not compared. The prompts tell whether the refusal came before or after the
    // question for a reason.
    struct Case {
        const char* name;
        std::function<std::vector<RentalRecord>()> prepare;
        std::string error;
        std::string status;
        std::size_t prompts;
    };
    const Case cases[] = {
        {"a refund of any date",
         [this] {
             // The refund is moved to 10:10, before the close at 11:00, and still blocks the
             // reopen.
             seedEarlierRefund("ca5ca5ca-0000-4000-8000-000000000031", 100);
             db().execute(
                 "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.occurred_at', "
                 "'2026-01-01T10:10:00.000Z') WHERE entity_id = 'ca5ca5ca-0000-4000-8000-000000000031'");
             return listRows();
         },
         "Статус проката не изменён: Прокат нельзя вернуть в действующие: после его закрытия уже были возврат или "
         "другие финансовые операции.",
         "", 1},
        {"two rentals",
         [this] {
             // Without this the refund of the first case would remain a second ground for refusal.
             db().execute("DELETE FROM next_entity_cache WHERE entity_id = 'ca5ca5ca-0000-4000-8000-000000000031'");
             seedClosedRental(kOtherRental, {{kOtherItem, kSeedBikeC, 300}});
             std::vector<RentalRecord> rows = listRows();
             for (const RentalRecord& row : listRows(kOtherRental)) rows.push_back(row);
             return rows;
         },
         "", "Групповое открытие разных прокатов запрещено. Откройте каждый прокат отдельно.", 0},
        {"no right",
         [this] {
             mayReopen = false;
             return listRows();
         },
         "Статус проката не изменён: Вернуть закрытый прокат в действующие может администратор с правом "
         "редактирования проката.",
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The confirmations are not cleared, as no case may add one.
        errors.clear();
        statuses.clear();
        reasonPrompts.clear();
        const std::vector<RentalRecord> rows = c.prepare();
        // Taken after the preparation, which itself writes to the file, so that any difference
        // comes from the reopen.
        const std::string before = dump();
        reopen(rows);
        EXPECT_EQ(errors.empty() ? "" : errors[0].first + ": " + errors[0].second, c.error);
        if (!c.status.empty()) {
            EXPECT_EQ(lastStatus(), c.status);
        }
        EXPECT_EQ(reasonPrompts.size(), c.prompts);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(confirmations.empty());
    }
}

}  // namespace
}  // namespace nurv::testing
