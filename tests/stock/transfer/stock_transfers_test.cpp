/*
 * Checks moving part stock between two rental points. Each test seeds part cards in the fixture's
 * database, calls recordStockTransfer, mostly through move(), and reads the SQLite file back with
 * SQL. Moves that go through are checked in the JSON of next_entity_cache, refused ones by their
 * exact text and by a full dump that must not change. The PartStockRecord passed in is what the
 * caller last saw, so it has to agree with the seeded row unless a test wants a refusal.
 */
#include "stock/transfer/stock_transfers.h"

#include "core/base/errors.h"
#include "core/errors/errors_operations.h"

#include "support/child_process.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include "operations_fixture.h"

namespace nurv::stock_transfers_test {
namespace {

constexpr const char* kSource = "5e5e5e5e-0000-4000-8000-000000000001";
constexpr const char* kTarget = "5e5e5e5e-0000-4000-8000-000000000002";
constexpr const char* kChain = "c1c1c1c1-0000-4000-8000-000000000001";
// A card at the target point. SetUp does not seed it; tests that need an existing destination do
// so themselves.
constexpr const char* kTargetChain = "c1c1c1c1-0000-4000-8000-000000000009";
// Shared by every move here, so a second accepted move in one test counts as a repeat of the
// first. Refused calls may reuse it because they store nothing.
constexpr const char* kOperation = "0d0d0d0d-0000-4000-8000-000000000001";

RentalPoint source() { return RentalPoint{1, "Центр", std::string(kSource)}; }
RentalPoint target() { return RentalPoint{2, "Набережная", std::string(kTarget)}; }

// Builds the caller's view of a card; `ref` picks the row it speaks of. Id, name and sku stay the
// same for any `ref`, so only local_ref tells two such records apart.
PartStockRecord chainOf(std::int64_t quantity, std::int64_t stockRevision, const char* ref = kChain) {
    PartStockRecord part;
    part.id = 7;
    part.name = "Цепь KMC";
    part.sku = "X11";
    part.quantity = quantity;
    part.local_ref = std::string(ref);
    part.stock_revision = stockRevision;
    return part;
}

class StockTransfersTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        // Two counters are seeded with different values to keep them apart: stock_revision 2
        // counts stock changes, revision 4 is the row's own. One move takes them to 3 and 5.
        seedRow("parts", kChain,
                {{"id", kChain},
                 {"name", "Цепь KMC"},
                 {"sku", "X11"},
                 {"category", "Трансмиссия"},
                 {"price", 1500.0},
                 {"purchase_price", 900.0},
                 {"point_id", kSource},
                 {"qty", 3},
                 {"stock_revision", 2},
                 {"revision", 4}},
                4);
    }
    // The whole database as SQL text, so comparing two dumps notices a change in any table.
    std::string dump() { return testing::sqlite3Output(file(), ".dump"); }
    // The call refused with the text, the file left as `before`.
    void expectRefused(const std::function<void()>& call, const std::string& text, const std::string& before) {
        // Caught by hand because the text matters too. ADD_FAILURE does not leave the function, so
        // the dump is still compared when nothing was thrown.
        try {
            call();
            ADD_FAILURE() << "not refused: " << text;
        } catch (const StateError& error) {
            EXPECT_EQ(std::string(error.what()), text);
        }
        EXPECT_EQ(dump(), before) << text;
    }
    std::string query(const std::string& sql) { return testing::sqlite3Output(file(), sql); }
    // Without `destination` the transfer makes a new card at the target point; with it, that card
    // gains the quantity.
    void move(std::int64_t quantity, const PartStockRecord& part, const std::string& reason = "Пополнение точки",
              const std::optional<PartStockRecord>& destination = std::nullopt, const std::string& comment = "") {
        recordStockTransfer(*store, comment, destination, clock.now(), kOperation, quantity, reason, part, source(),
                            target());
    }
};

// Works out the new card's id independently of the C++ code: the SHA-256 of
// "stock-transfer:operation:source card:target point", its first 16 of 32 bytes read as a UUID. No
// version bits are set, so changing the text or the byte handling on one side breaks the match.
std::string pythonDestinationId() {
    QProcess python;
    python.start(
        "python3",
        {"-c", "import hashlib,sys,uuid;print(uuid.UUID(bytes=hashlib.sha256(sys.argv[1].encode()).digest()[:16]))",
         QString::fromStdString(std::string("stock-transfer:") + kOperation + ":" + kChain + ":" + kTarget)});
    // This text is not 36 characters long, and neither is the empty output of a script that
    // failed, so the caller's size check stops the test in both cases.
    if (!testing::waitUntilEnded(python)) return "<python failed>";
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
}

TEST_F(StockTransfersTest, MovingAllThreeLeavesZeroAndMakesTheCardPythonNames) {
    move(3, chainOf(3, 2));
    const std::string destination = pythonDestinationId();
    ASSERT_EQ(destination.size(), 36u) << destination;
    EXPECT_EQ(stockTransferDestinationId(kOperation, kChain, kTarget), destination);
    // 3 - 3 leaves 0, and json_type makes sure it is stored as an integer rather than dropped or
    // written as 0.0. The change is noted as "out" with a delta of -3.
    EXPECT_EQ(query("SELECT json_type(payload_json,'$.qty'), json_extract(payload_json,'$.qty'), "
                    "json_extract(payload_json,'$.stock_revision'), revision, "
                    "json_extract(payload_json,'$._stock_change.direction'), "
                    "json_extract(payload_json,'$._stock_change.quantity_delta') FROM next_entity_cache WHERE "
                    "entity_id = '" +
                    std::string(kChain) + "'"),
              "integer|0|3|5|out|-3");
    // The new card starts from 0, gains 3 and has both revisions at 1; name, sku, category and
    // price come from the source. The point must agree in the payload and in the column. json_type
    // gives "null" only for a key that is present, so the category code has to be written as an
    // explicit null.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.qty'), json_extract(payload_json,'$.stock_revision'), "
                    "revision, json_extract(payload_json,'$.name'), json_extract(payload_json,'$.sku'), "
                    "json_extract(payload_json,'$.category'), json_extract(payload_json,'$.price'), "
                    "json_extract(payload_json,'$.point_id'), point_id, "
                    "json_extract(payload_json,'$._stock_change.quantity_before'), "
                    "json_type(payload_json,'$.commercial_category_code') FROM next_entity_cache WHERE entity_id = '" +
                    destination + "'"),
              "3|1|1|Цепь KMC|X11|Трансмиссия|1500.0|" + std::string(kTarget) + "|" + kTarget + "|0|null");
    // The event keeps the revisions from before the move: 2 for the source and JSON null for a
    // destination that did not exist yet. SQLite shows JSON true as 1.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.contract_version'), "
                    "json_extract(payload_json,'$.lines[0].destination_part_id'), "
                    "json_extract(payload_json,'$.lines[0].destination_is_new'), "
                    "json_type(payload_json,'$.lines[0].expected_destination_stock_revision'), "
                    "json_extract(payload_json,'$.lines[0].expected_source_stock_revision'), status FROM "
                    "next_outbox_events WHERE entity_type = 'business_operations'"),
              "stock_transfer.v1|" + destination + "|1|null|2|Pending");

    // The same id and request: nothing written; another request: a conflict.
    const std::string before = dump();
    // The record is out of date by now, as the row holds 0 at stock revision 3. The repeat must
    // therefore be recognised by its operation id before stock and revision are checked, or it
    // would be refused.
    move(3, chainOf(3, 2));
    EXPECT_EQ(dump(), before);
    EXPECT_THROW(move(2, chainOf(3, 2)), StockOperationIdConflict);
    EXPECT_EQ(dump(), before);
}

TEST_F(StockTransfersTest, AnExistingTargetCardGainsTheQuantity) {
    // Starts at quantity 1, stock revision 5 and row revision 2; gaining 2 gives 3, 6 and 3.
    seedRow("parts", kTargetChain,
            {{"id", kTargetChain}, {"name", "Цепь"}, {"point_id", kTarget}, {"qty", 1}, {"stock_revision", 5}}, 2);
    PartStockRecord there = chainOf(1, 5, kTargetChain);
    move(2, chainOf(3, 2), "Пополнение точки", there);
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.qty'), json_extract(payload_json,'$.stock_revision'), "
                    "revision, json_extract(payload_json,'$._stock_change.quantity_before') FROM next_entity_cache "
                    "WHERE entity_id = '" +
                    std::string(kTargetChain) + "'"),
              "3|6|3|1");
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.qty') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "1");
}

// Rows that keep their stock under "quantity": both are read and written
// under it, and a new card takes the source's key.
TEST_F(StockTransfersTest, StockUnderQuantityStaysUnderQuantity) {
    constexpr const char* kSpoke = "c1c1c1c1-0000-4000-8000-000000000002";
    constexpr const char* kTargetSpoke = "c1c1c1c1-0000-4000-8000-000000000008";
    // Neither row has a stock_revision, and the records say 0: a missing revision counts as 0.
    seedRow("parts", kSpoke, {{"id", kSpoke}, {"name", "Спица"}, {"point_id", kSource}, {"quantity", 10}}, 2);
    // A "qty" that is present but null must not be taken for the stock; the 4 under "quantity" is.
    seedRow("parts", kTargetSpoke,
            {{"id", kTargetSpoke}, {"name", "Спица"}, {"point_id", kTarget}, {"qty", nullptr}, {"quantity", 4}}, 2);
    PartStockRecord spoke = chainOf(10, 0, kSpoke);
    move(3, spoke, "Пополнение точки", chainOf(4, 0, kTargetSpoke));
    // The empty second column means "qty" holds no value in either row. Both cards end at 7, by 10
    // - 3 and 4 + 3, so quantity_before is what tells the two sides apart.
    EXPECT_EQ(query("SELECT entity_id, json_extract(payload_json,'$.qty'), json_extract(payload_json,'$.quantity'), "
                    "json_extract(payload_json,'$._stock_change.quantity_before') FROM next_entity_cache "
                    "WHERE entity_id IN ('" +
                    std::string(kSpoke) + "','" + kTargetSpoke + "') ORDER BY entity_id"),
              std::string(kSpoke) + "||7|10\n" + kTargetSpoke + "||7|4");
}

TEST_F(StockTransfersTest, AMoveStopsAtTheQuantityBound) {
    seedRow("parts", kTargetChain,
            {{"id", kTargetChain},
             {"name", "Цепь"},
             {"point_id", kTarget},
             {"qty", kMaxStockQuantity},
             {"stock_revision", 5}},
            2);
    const std::string before = dump();
    const auto refused = [&](const std::function<void()>& call, const std::string& text) {
        expectRefused(call, text, before);
    };
    refused([&] { move(INT64_MAX, chainOf(INT64_MAX, 2)); },
            "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    // Taking 1 of 3 is fine for the source; it is the full destination that cannot take one more.
    refused([&] { move(1, chainOf(3, 2), "Пополнение точки", chainOf(kMaxStockQuantity, 5, kTargetChain)); },
            "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000.");
}

TEST_F(StockTransfersTest, EveryRefusalWritesNothing) {
    // One snapshot serves all the cases, since each refused call must leave the file as it found
    // it.
    const std::string before = dump();
    const auto refused = [&](const std::function<void()>& call, const std::string& text) {
        expectRefused(call, text, before);
    };
    // The upper end of the range in the text is the quantity of the record, here 3.
    refused([&] { move(4, chainOf(3, 2)); }, "Количество для перемещения должно быть от 1 до 3.");
    // Four characters as typed, but only two once the spaces are trimmed.
    refused([&] { move(1, chainOf(3, 2), " ab "); }, "Укажите причину перемещения (не менее 3 символов).");
    refused([&] { move(1, chainOf(3, 2), std::string(1001, 'x')); },
            "Причина или комментарий перемещения слишком длинные.");
    // The quantity is right but the revision is one behind the row's 2, which alone must stop the
    // move.
    refused([&] { move(1, chainOf(3, 1)); },
            "Остаток «Цепь KMC» изменился: ожидалась ревизия 1, текущая — 2. Обновите данные и повторите пересчёт.");
    refused(
        [&] {
            // Called directly because move() always passes target(), and this case needs a point
            // without a server id.
            recordStockTransfer(*store, "", std::nullopt, clock.now(), kOperation, 1, "Пополнение", chainOf(3, 2),
                                source(), RentalPoint{2, "Без id", std::nullopt});
        },
        "точки назначения must have a valid server UUID.");
    refused(
        [&] {
            recordStockTransfer(*store, "", std::nullopt, clock.now(), kOperation, 1, "Пополнение", chainOf(3, 2),
                                source(), source());
        },
        "Точка назначения должна отличаться от точки отправления.");
    // The same call as in the revision case above, which checks only the text; this pins the
    // exception type.
    EXPECT_THROW(move(1, chainOf(3, 1)), StockRevisionConflict);
}

}  // namespace
}  // namespace nurv::stock_transfers_test
