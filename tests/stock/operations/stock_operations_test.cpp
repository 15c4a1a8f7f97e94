/*
 * Exercises stock receipts, write-offs and corrections against a real SQLite file and reads the
 * results back with plain SQL. The fixture seeds two parts, and the tests record operations
 * through it, then compare the stored stock, the stored operation and the queued outbox event.
 * Refusal tests take a text dump first and require the same dump afterwards, so a partly written
 * operation is caught. The later tests cover how a stored payload is cut to requested keys, how an
 * event's status becomes a message for the user, and how the receipt and write-off entry points
 * merge lines for one part.
 */
#include "stock/operations/stock_operations.h"

#include "core/base/errors.h"
#include "core/errors/errors_operations.h"
#include "stock/operations/stock_outcome.h"

#include "support/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "operations_fixture.h"

namespace nurv {
namespace {

constexpr const char* kPoint = "5e5e5e5e-0000-4000-8000-000000000001";
constexpr const char* kOtherPoint = "5e5e5e5e-0000-4000-8000-000000000002";
constexpr const char* kChain = "c1c1c1c1-0000-4000-8000-000000000001";
constexpr const char* kTube = "a1a1a1a1-0000-4000-8000-000000000002";
constexpr const char* kOperation = "0d0d0d0d-0000-4000-8000-000000000001";

// Local id 1, a name and a server id. Passing another text, such as "17", gives a point whose
// server id is not a UUID.
RentalPoint point(const std::string& id = kPoint) { return RentalPoint{1, "Центр", id}; }

// The two trailing optionals are the counted quantity and the expected stock revision. They stay
// empty here because receipts and write-offs carry a quantity; the correction tests fill them in
// by hand.
StockOperationLine line(const std::string& partId, const std::string& name, std::int64_t quantity) {
    return {partId, name, quantity, std::nullopt, std::nullopt};
}

// Has just a reference and a name, enough for the staging functions, which take part records
// instead of ready-made lines.
PartStockRecord partRecord(const std::string& id) {
    PartStockRecord part;
    part.local_ref = id;
    part.name = id;
    return part;
}

// A call that must be refused with the message.
struct RefusalCase {
    // Printed with a failed check, since the cases of a table share the same assertion lines.
    const char* name;
    std::function<void()> run;
    // Compared in full, so a case refused for a different reason than intended fails too.
    std::string message;
};

// Holds the two seeded parts and the helpers the tests share. The file is inspected through SQL
// text output rather than through the store that wrote it.
class StockOperationsTest : public testing::OperationsDatabaseTest {
protected:
    // Each case refused with its message, the file left as `before`.
    void expectRefusals(const std::vector<RefusalCase>& cases, const std::string& before) {
        // The cases run one after another on the same database and are all held against one dump.
        // A case that is wrongly accepted and writes something therefore makes the later dump
        // checks fail as well; the first failing name is the one to look at.
        for (const RefusalCase& c : cases) {
            try {
                c.run();
                // Records the failure without leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const StateError& error) {
                // One side is a std::string, so the texts are compared and not the pointers.
                EXPECT_EQ(error.what(), c.message) << c.name;
            }
            EXPECT_EQ(dump(), before) << c.name;
        }
    }
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        // The chain starts at a fractional 2.5 with stock revision 4, the tube at a whole 2 with
        // stock revision 0. The expected values in the tests below are counted from these numbers,
        // so changing a seed changes them too.
        seedPart(kChain, "Цепь KMC", Json(2.5), kPoint, 4);
        seedPart(kTube, "Камера 26", Json(2), kPoint, 0);
    }
    void seedPart(const std::string& id, const std::string& name, Json qty, const std::string& pointId,
                  std::int64_t stockRevision) {
        Json payload = {{"id", id}, {"name", name}, {"qty", qty}, {"stock_revision", stockRevision}, {"revision", 3}};
        // An empty point id leaves the key out altogether instead of storing an empty string,
        // which gives a part that belongs to no point.
        if (!pointId.empty()) payload["point_id"] = pointId;
        seedRow("parts", id, payload, 2);
    }
    // The whole database as SQL text, so a change in any table, including the outbox, makes two
    // dumps differ.
    std::string dump() { return testing::sqlite3Output(file(), ".dump"); }
    // Runs any query, not just counts. The result is text: columns are joined by "|", rows by a
    // newline, and NULL prints as nothing.
    std::string count(const std::string& sql) { return testing::sqlite3Output(file(), sql); }
    // Reason and comment come in a different order here than in recordStockOperation. Two calls
    // that leave the id at its default are the same operation to the store, so a test that needs a
    // second operation must pass its own id. The time is read from the test clock at each call.
    void record(const std::string& kind, const std::vector<StockOperationLine>& lines,
                const std::string& reason = "Поступление товара", const std::string& operationId = kOperation,
                const std::string& comment = "") {
        recordStockOperation(*store, comment, kind, lines, clock.now(), operationId, point(), reason);
    }
};

TEST_F(StockOperationsTest, AReceiptAndAWholeWriteOffReachTheFileWithOneOperationAndOneEvent) {
    record("stock_receipt", {line(kChain, "Цепь KMC", 1), line(kTube, "Камера 26", 2)});
    // 2.5 + 1 = 3.5: the fraction in the old stock survives a whole-number receipt.
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "3.5");
    // 2 + 2 = 4 for the tube. The quantity must stay a JSON integer and not turn into 4.0, the
    // stock revision goes from 0 to 1, and the change note keeps the delta of 2.
    EXPECT_EQ(count("SELECT json_type(payload_json, '$.qty'), json_extract(payload_json, '$.stock_revision'), "
                    "json_extract(payload_json, '$._stock_change.quantity_delta'), revision FROM next_entity_cache "
                    "WHERE entity_id = '" +
                    std::string(kTube) + "'"),
              "integer|1|2|4");
    // The change note ties the new stock to its operation: the revision before and after (4 and 5)
    // and the operation id.
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$._stock_change.kind'), "
                    "json_extract(payload_json, '$._stock_change.stock_revision_before'), "
                    "json_extract(payload_json, '$._stock_change.stock_revision_after'), "
                    "json_extract(payload_json, '$._stock_change.operation_id'), point_id FROM next_entity_cache "
                    "WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "stock_receipt|4|5|" + std::string(kOperation) + "|" + kPoint);
    // Two lines still make a single operation row, which waits as pending.
    EXPECT_EQ(count("SELECT count(*), json_extract(payload_json, '$.kind'), json_extract(payload_json, '$.status') "
                    "FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              "1|stock_receipt|pending");
    // Likewise one outbox event for the whole operation, not one per part.
    EXPECT_EQ(count("SELECT count(*), status FROM next_outbox_events"), "1|Pending");

    // The fingerprint and line order, recomputed by Python from the file.
    QProcess python;
    // The script sits beside the test executable and gets the database path and the operation id.
    // It prints three lines: two fingerprints to compare and a verdict on the line order.
    python.start("python3", {QDir(QCoreApplication::applicationDirPath()).filePath("stock_fingerprint_check.py"),
                             QString::fromStdString(file().string()), QString::fromStdString(kOperation)});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Must stop the test here if it fails, because the checks below index the three lines. The
    // script's error output is shown as the explanation.
    ASSERT_EQ(out.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_EQ(out[0].toStdString(), out[1].toStdString());
    EXPECT_EQ(out[0].size(), 64);
    EXPECT_EQ(out[2], "sorted");  // kTube sorts before kChain

    // The same id and request again: a replay that writes nothing.
    const std::string before = dump();
    // The lines are given in the opposite order, yet this counts as the same request, so line
    // order is no part of an operation's identity. The clock has not moved since the first call,
    // which the match also needs.
    record("stock_receipt", {line(kTube, "Камера 26", 2), line(kChain, "Цепь KMC", 1)});
    EXPECT_EQ(dump(), before);
    // The same id with another reason: the id conflict, nothing written.
    EXPECT_THROW(record("stock_receipt", {line(kChain, "Цепь KMC", 1), line(kTube, "Камера 26", 2)}, "Другое"),
                 StockOperationIdConflict);
    EXPECT_EQ(dump(), before);
    // The time belongs to the request: one second later, the same id with the same lines and
    // reason is a conflict and no longer a replay.
    clock.advance(std::chrono::seconds(1));
    EXPECT_THROW(record("stock_receipt", {line(kChain, "Цепь KMC", 1), line(kTube, "Камера 26", 2)}),
                 StockOperationIdConflict);  // another time
    EXPECT_EQ(dump(), before);

    // The whole stock written off: qty the integer 0.
    const std::string writeOff = "0d0d0d0d-0000-4000-8000-000000000002";
    // The tube holds 4 after the receipt (2 + 2), so taking 4 leaves exactly 0, with a delta of -4
    // and stock revision 2.
    record("stock_writeoff", {line(kTube, "Камера 26", 4)}, "Брак", writeOff);
    EXPECT_EQ(count("SELECT json_type(payload_json, '$.qty'), json_extract(payload_json, '$.qty'), "
                    "json_extract(payload_json, '$._stock_change.quantity_delta'), "
                    "json_extract(payload_json, '$.stock_revision') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kTube) + "'"),
              "integer|0|-4|2");
    // Two accepted operations, two events. The replay and the conflicts in between added none.
    EXPECT_EQ(count("SELECT count(*) FROM next_outbox_events WHERE status = 'Pending'"), "2");
}

TEST_F(StockOperationsTest, EveryRefusalLeavesTheFileAsItWas) {
    // The row is present in the file but seeded with "delete", and the last case expects it to be
    // reported as if there were no such record.
    seedRow("parts", "dddddddd-0000-4000-8000-000000000009",
            {{"id", "dddddddd-0000-4000-8000-000000000009"}, {"name", "Удалена"}, {"qty", 5}}, 2, "delete");
    seedPart("eeeeeeee-0000-4000-8000-000000000001", "Чужая", Json(5), kOtherPoint, 0);
    seedPart("eeeeeeee-0000-4000-8000-000000000002", "Минус", Json(-1), kPoint, 0);
    const std::vector<StockOperationLine> ok = {line(kChain, "Цепь KMC", 1)};
    std::vector<StockOperationLine> many;
    // One line over the limit of 500. The next test shows that exactly 500 pass.
    for (int i = 0; i < 501; ++i) many.push_back(ok[0]);
    const std::string longReason(1001, 'x');
    const std::vector<RefusalCase> cases = {
        {"kind", [&] { record("stock_move", ok); }, "Неизвестный тип складской операции."},
        {"no lines", [&] { record("stock_receipt", {}); }, "Складская операция должна содержать от 1 до 500 строк."},
        {"501 lines", [&] { record("stock_receipt", many); }, "Складская операция должна содержать от 1 до 500 строк."},
        {"no texts", [&] { record("stock_receipt", ok, "  ", kOperation, " "); },
         "Укажите причину или комментарий складской операции."},
        {"long reason", [&] { record("stock_receipt", ok, longReason); },
         "Причина или комментарий складской операции слишком длинные."},
        {"long comment", [&] { record("stock_receipt", ok, "", kOperation, std::string(2001, 'y')); },
         "Причина или комментарий складской операции слишком длинные."},
        {"point",
         [&] { recordStockOperation(*store, "", "stock_receipt", ok, clock.now(), kOperation, point("17"), "r"); },
         "точки must have a valid server UUID."},
        {"operation id", [&] { record("stock_receipt", ok, "r", "local:1"); },
         "складской операции must have a valid server UUID."},
        {"other point", [&] { record("stock_receipt", {line("eeeeeeee-0000-4000-8000-000000000001", "Чужая", 1)}); },
         "Запчасть «Чужая» относится к другой точке."},
        {"short stock",
         [&] {
             // The tube line could be met on its own (2 in stock, 1 asked), but the chain has 2.5
             // and 3 are asked. The unchanged dump shows that the first line is not written when a
             // later one fails. A fractional stock is printed with three decimals, a whole one
             // without.
             record("stock_writeoff", {line(kTube, "Камера 26", 1), line(kChain, "Цепь KMC", 3)});
         },
         "Недостаточно товара «Цепь KMC»: остаток 2.500, требуется 3."},
        {"negative stock", [&] { record("stock_receipt", {line("eeeeeeee-0000-4000-8000-000000000002", "Минус", 1)}); },
         "У запчасти «Минус» некорректный локальный остаток."},
        {"deleted part",
         [&] {
             // The same rule for a receipt: a valid first line does not go in when the second
             // names a part that cannot be used.
             record("stock_receipt", {ok[0], line("dddddddd-0000-4000-8000-000000000009", "Удалена", 1)});
         },
         "В локальной базе нет записи «карточка товара». Обновите данные и повторите."},
    };
    // Taken after the extra seeds above; taken earlier, it would differ from every later dump.
    const std::string before = dump();
    expectRefusals(cases, before);
}

TEST_F(StockOperationsTest, FiveHundredLinesACommentAloneAndAPartWithoutPoint) {
    std::vector<StockOperationLine> lines;
    for (int i = 0; i < 500; ++i) {
        char id[40];
        // The number is padded to twelve digits to fill the last group of the UUID. The result is
        // 36 characters plus the terminator, which fits in 40.
        std::snprintf(id, sizeof id, "f0f0f0f0-0000-4000-8000-%012d", i);
        // The first part gets no point; the rest belong to the operation's point.
        seedPart(id, "Спица", Json(1), i == 0 ? "" : kPoint, 0);
        lines.push_back(line(id, "Спица", 1));
    }
    // An empty reason is accepted because the comment is filled. With both blank, the operation is
    // refused, as the "no texts" case above shows.
    record("stock_receipt", lines, "", kOperation, "Пересчёт склада");
    // Each part goes from 1 to 2, and all 500 must have done so.
    EXPECT_EQ(count("SELECT count(*) FROM next_entity_cache WHERE entity_id LIKE 'f0f0f0f0-%' AND "
                    "json_extract(payload_json, '$.qty') = 2"),
              "500");
    // The part without a point was not refused as foreign; it took on the point of the operation.
    EXPECT_EQ(count("SELECT point_id FROM next_entity_cache WHERE entity_id = 'f0f0f0f0-0000-4000-8000-000000000000'"),
              kPoint);
}

TEST_F(StockOperationsTest, AStockWrittenAsTextOrUnderQuantityIsRead) {
    // Text with a decimal comma, read as 2.5. After the receipt, the stock is stored as the number
    // 3.5.
    seedPart("eeeeeeee-0000-4000-8000-000000000003", "Текст", Json("2,5"), kPoint, 0);
    // The stock revision is text here: "6" must be read as a number for the result to be 7.
    seedRow(
        "parts", "eeeeeeee-0000-4000-8000-000000000004",
        {{"id", "eeeeeeee-0000-4000-8000-000000000004"}, {"name", "Старая"}, {"quantity", 4}, {"stock_revision", "6"}});
    // A null "qty" is no stock: the "quantity" beside it is.
    seedRow("parts", "eeeeeeee-0000-4000-8000-000000000005",
            {{"id", "eeeeeeee-0000-4000-8000-000000000005"}, {"name", "Пустая"}, {"qty", nullptr}, {"quantity", 3}});
    record("stock_receipt", {line("eeeeeeee-0000-4000-8000-000000000003", "Текст", 1),
                             line("eeeeeeee-0000-4000-8000-000000000004", "Старая", 1),
                             line("eeeeeeee-0000-4000-8000-000000000005", "Пустая", 2)});
    // The new stock goes back under the key the row had.
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.qty'), json_extract(payload_json, '$.quantity'), "
                    "json_extract(payload_json, '$._stock_change.quantity_before'), "
                    "json_extract(payload_json, '$.stock_revision') "
                    "FROM next_entity_cache WHERE entity_id LIKE 'eeeeeeee-%' ORDER BY entity_id"),
              "3.5||2.5|1\n|5|4|7\n|5|3|1");
}

TEST_F(StockOperationsTest, EveryOperationStopsAtTheQuantityBound) {
    constexpr std::int64_t bound = kMaxStockQuantity;
    // One below the bound, so a receipt of 1 still fits and a receipt of 2 does not.
    seedPart("eeeeeeee-0000-4000-8000-000000000006", "Полный", Json(bound - 1), kPoint, 0);
    const std::string full = "eeeeeeee-0000-4000-8000-000000000006";
    const std::string before = dump();
    // There are two limits with two messages: one on the quantity of a line, one on the stock that
    // would result. The INT64_MAX cases matter because adding such a quantity to a stock would
    // overflow, so the line has to be refused before any sum is made.
    const std::vector<RefusalCase> cases = {
        {"receipt line", [&] { record("stock_receipt", {line(kTube, "Камера 26", bound + 1)}); },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"largest line", [&] { record("stock_receipt", {line(kTube, "Камера 26", INT64_MAX)}); },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"stock above", [&] { record("stock_receipt", {line(full, "Полный", 2)}); },
         "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"write-off line", [&] { record("stock_writeoff", {line(full, "Полный", INT64_MAX)}, "Брак"); },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"counted",
         [&] {
             // The plain quantity is 0 here; it is the counted quantity that breaks the limit.
             record("stock_correction", {{full, "Полный", 0, bound + 1, 0}}, "Пересчёт");
         },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"merged lines",
         [&] {
             // Each line alone is exactly at the bound and allowed, but both name one part and
             // merge to 2,000,000,000.
             stageStockReceipt(*store, "", {{partRecord(kTube), bound}, {partRecord(kTube), bound}}, clock.now(),
                               kOperation, point(), "r");
         },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"merged largest",
         [&] {
             // Adding these two directly would overflow a signed 64-bit integer, which is
             // undefined behaviour in C++, so the merge must check before it adds.
             stageStockReceipt(*store, "", {{partRecord(kTube), INT64_MAX}, {partRecord(kTube), INT64_MAX}},
                               clock.now(), kOperation, point(), "r");
         },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
    };
    expectRefusals(cases, before);
    // Up to the bound itself is taken.
    record("stock_receipt", {line(full, "Полный", 1)});
    EXPECT_EQ(
        count("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" + full + "'"),
        "1000000000");
}

TEST_F(StockOperationsTest, ACorrectionChecksTheStockRevisionFirst) {
    // Counted as 7 against stock revision 3, while the chain is seeded at 4: the stock has changed
    // since the count was prepared.
    StockOperationLine stale{kChain, "Цепь KMC", 0, 7, 3};
    const std::string before = dump();
    try {
        record("stock_correction", {stale});
        ADD_FAILURE() << "a stale revision was accepted";
    } catch (const StockRevisionConflict& error) {
        EXPECT_STREQ(error.what(),
                     "Остаток «Цепь KMC» изменился: ожидалась ревизия 3, текущая — 4. Обновите данные и повторите "
                     "пересчёт.");
    }
    EXPECT_EQ(dump(), before);
    // With the right revision, the count replaces the stock. The delta is derived from it: 7 - 2.5
    // = 4.5, and the revision moves from 4 to 5.
    StockOperationLine current{kChain, "Цепь KMC", 0, 7, 4};
    record("stock_correction", {current}, "Пересчёт");
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.qty'), "
                    "json_extract(payload_json, '$._stock_change.quantity_delta'), "
                    "json_extract(payload_json, '$.stock_revision') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "7|4.5|5");
    // The event carries the count and the expected revision. The line has no "quantity" key, so
    // json_type gives NULL and the last column is empty, although the struct held 0.
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.lines[0].counted_quantity'), "
                    "json_extract(payload_json, '$.lines[0].expected_stock_revision'), "
                    "json_type(payload_json, '$.lines[0].quantity') FROM next_outbox_events"),
              "7|4|");
}

TEST(StockOperationPayloadCut, TheStoredValuesOfTheRequestedKeys) {
    // The values here do not reach the result, which takes the keys from this object and the
    // values from the stored one.
    const Json requested = {{"id", "x"}, {"reason", "r"}, {"lines", Json::array()}};
    // "reason" comes back as the stored "old", "status" is dropped because it was not requested,
    // and "lines" is not added because it was not stored.
    const Json object = {{"payload_json", {{"id", "x"}, {"reason", "old"}, {"status", "pending"}}}};
    EXPECT_EQ(cutStoredPayloadToKeys(object, requested).dump(), R"({"id":"x","reason":"old"})");
    // The payload may also be JSON held as text; it is parsed first and gives the same kind of
    // result.
    const Json text = {{"payload_json", R"({"id":"x","lines":[]})"}};
    EXPECT_EQ(cutStoredPayloadToKeys(text, requested).dump(), R"({"id":"x","lines":[]})");
    // When the text cannot be parsed, the row's own columns serve instead, cut to the same keys:
    // "id" is kept and "entity_type" is not.
    const Json columns = {{"payload_json", "not json"}, {"id", "col"}, {"entity_type", "business_operations"}};
    EXPECT_EQ(cutStoredPayloadToKeys(columns, requested).dump(), R"({"id":"col"})");
}

// Stands in for the screen and keeps what it is told, in order, so tests can check the exact
// texts.
class RecordingOutcomeShell final : public StockOutcomeShell {
public:
    explicit RecordingOutcomeShell(MainDatabase& database) : database_(database) {}
    MainDatabase& database() override { return database_; }
    bool isShown() const override { return true; }
    // Knows a loaded quantity for the chain alone. For other parts, the confirmation has to rely
    // on the quantity passed by the caller.
    std::optional<double> loadedPartQuantity(const std::string& partServerId) const override {
        return partServerId == kChain ? std::optional<double>(3.5) : std::nullopt;
    }
    void postStatus(const std::string& text) override { statuses.push_back(text); }
    void showOperationError(const std::string& title, const std::string& message) override {
        errors.push_back(title + " | " + message);
    }
    std::vector<std::string> statuses;
    std::vector<std::string> errors;

private:
    // Held by reference, so the database must outlive the shell.
    MainDatabase& database_;
};

TEST_F(StockOperationsTest, TheOutcomeIsFoundByTheOperationIdHoweverManyEventsFollowed) {
    record("stock_receipt", {line(kChain, "Цепь KMC", 1)});
    // 300 later events of other entities push the operation's event out of
    // the 300 newest.
    db().transaction([&] {
        for (int i = 0; i < 300; ++i) {
            // The clock moves before each event, so all 300 are later than the operation's own.
            clock.advance(std::chrono::milliseconds(10));
            store->outbox().enqueueOutboxEvent(db(), "client-" + std::to_string(i), "clients",
                                               newBusinessOperationUuid(), Json{{"id", i}}, 1);
        }
    });
    // Marks just the operation's event as applied; the 300 others keep their status.
    db().execute("UPDATE next_outbox_events SET status = 'Applied' WHERE entity_id = ?", {std::string(kOperation)});
    ASSERT_EQ(count("SELECT count(*) FROM next_outbox_events"), "301");

    RecordingOutcomeShell shell(*database);
    // The caller passes 99 but the shell has 3.5 loaded for this part, and the message shows
    // 3.500: the loaded quantity wins.
    confirmStockOperationOutcome(shell, 99, kOperation, kChain, "Цепь KMC");
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Сервер подтвердил остаток «Цепь KMC»: 3.500 шт."}));
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(StockOperationsTest, EachOutcomeOfTheEventHasItsMessage) {
    record("stock_receipt", {line(kTube, "Камера 26", 1)});
    RecordingOutcomeShell shell(*database);
    // The five calls differ in what they find: a pending event, no event for the id, an applied
    // event with a quantity, an applied event without one, and a rejected event. The first two and
    // the last report errors; the two applied ones post a status.
    confirmStockOperationOutcome(shell, 3, kOperation, kTube, "Камера 26");
    confirmStockOperationOutcome(shell, 3, "0d0d0d0d-0000-4000-8000-0000000000ff", kTube, "Камера 26");
    db().execute("UPDATE next_outbox_events SET status = 'Applied'");
    confirmStockOperationOutcome(shell, 3, kOperation, kTube, "Камера 26");
    confirmStockOperationOutcome(shell, std::nullopt, kOperation, kTube, "Камера 26");
    // The stored error text is expected at the end of the message as the reason for the rejection.
    db().execute("UPDATE next_outbox_events SET status = 'DeadLetter', last_error = 'Склад закрыт на пересчёт'");
    confirmStockOperationOutcome(shell, 3, kOperation, kTube, "Камера 26");
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Сервер подтвердил остаток «Камера 26»: 3 шт.",
                                                        "Сервер подтвердил остаток «Камера 26»"}));
    ASSERT_EQ(shell.errors.size(), 3U);
    EXPECT_EQ(shell.errors[0],
              "Остаток пока не подтверждён | Изменение остатка «Камера 26» сохранено на этом компьютере, но сервер "
              "его ещё не подтвердил. Не закрывайте связанный ремонт, пока не появится сообщение о подтверждении.");
    EXPECT_EQ(shell.errors[1],
              "Остаток не подтверждён | Не найдена складская операция для «Камера 26». Остаток не считается "
              "внесённым. Повторите действие.");
    EXPECT_EQ(shell.errors[2],
              "Остаток не внесён | Сервер отклонил изменение остатка «Камера 26». Остаток не "
              "сохранён.\n\nПричина: Склад закрыт на пересчёт");
}

TEST_F(StockOperationsTest, TheScreensEntryPointsMergeTheirLinesFirst) {
    PartStockRecord tube;
    tube.local_ref = kTube;
    tube.name = "Камера 26";
    // The same part twice, 1 and 2, must arrive as a single line of 3.
    stageStockReceipt(*store, "", {{tube, 1}, {tube, 2}}, clock.now(), kOperation, point(), "Поступление товара");
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.lines[0].quantity'), json_array_length(payload_json, "
                    "'$.lines') FROM next_outbox_events"),
              "3|1");
    const std::string before = dump();
    // Has no reference, so it identifies no part. The valid tube line beside it must not be
    // written either.
    PartStockRecord unknown;
    EXPECT_THROW(stageStockWriteOff(*store, "", {{tube, 1}, {unknown, 1}}, clock.now(),
                                    "0d0d0d0d-0000-4000-8000-000000000003", point(), "Брак"),
                 StateError);
    EXPECT_EQ(dump(), before);
    // Reuses the id of the refused call, which works because a refusal stores nothing under it.
    // The tube held 2 + 3 = 5, so the stock ends at 0.
    stageStockWriteOff(*store, "", {{tube, 5}}, clock.now(), "0d0d0d0d-0000-4000-8000-000000000003", point(), "Брак");
    EXPECT_EQ(count("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kTube) + "'"),
              "0");
}

}  // namespace
}  // namespace nurv
