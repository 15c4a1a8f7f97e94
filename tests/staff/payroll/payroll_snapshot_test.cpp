// The month snapshot's strict reader, hash, cache form, the previous months,
// the coverage check against this computer's employees and the texts of a
// failed month load.

#include "staff/payroll/payroll_snapshot.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "payroll/payroll_fixtures.h"

namespace nurv {
namespace {

// Feeds fixture-built JSON to parsePayrollSnapshot and passes what it returns on to the coverage
// check and the cache form, so those two are tested on snapshots the reader has accepted. The
// previous months and the error texts are tested apart, on plain values. The ids here must stay
// unique and ascending, because the reader refuses a repeat or a wrong order and the edits need a
// valid snapshot to start from.
const std::vector<std::string> kIds{"a-1", "b-2", "c-3"};

// Recomputes snapshot_hash over the items after an edit, so that the case can't fail on the hash
// instead of the edit itself. The "edited hash" case leaves this call out and therefore expects
// the hash message. employee_ids and employee_count stay as they were.
void rehash(Json& snapshot) {
    std::vector<Json> items(snapshot["items"].begin(), snapshot["items"].end());
    snapshot["snapshot_hash"] = testing::snapshotHashOf(items);
}

TEST(PayrollSnapshotRead, EdgeCasesGiveTheirMessages) {
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
        // Null means the snapshot has to be accepted.
        const char* message;
    } cases[] = {
        {"valid", [](Json&) {}, nullptr},
        {"descending ids",
         [](Json& s) {
             s["employee_ids"] = Json::array({"c-3", "b-2", "a-1"});
         },
         "Серверный снимок зарплаты содержит повтор или нарушенный порядок сотрудников."},
        {"an id twice",
         [](Json& s) {
             // Three entries still fit employee_count. The second id no longer matches its item
             // either, yet the message names the repeat, so the order of the ids is checked before
             // they are compared with the items.
             s["employee_ids"] = Json::array({"a-1", "a-1", "c-3"});
         },
         "Серверный снимок зарплаты содержит повтор или нарушенный порядок сотрудников."},
        {"empty id", [](Json& s) { s["employee_ids"][1] = " "; },
         "Серверный снимок зарплаты содержит пустой идентификатор сотрудника."},
        {"count 2.5", [](Json& s) { s["employee_count"] = 2.5; },
         "Серверный снимок зарплаты имеет некорректную структуру."},
        {"count -1", [](Json& s) { s["employee_count"] = -1; },
         "Серверный снимок зарплаты имеет некорректную структуру."},
        {"count as text", [](Json& s) { s["employee_count"] = "3"; },
         "Серверный снимок зарплаты имеет некорректную структуру."},
        {"unknown scope", [](Json& s) { s["scope"] = "everyone"; },
         "Серверный снимок зарплаты имеет некорректную структуру."},
        {"count differs", [](Json& s) { s["employee_count"] = 2; }, "Сервер вернул неполный снимок зарплаты."},
        {"items in another order",
         [](Json& s) {
             // employee_ids stays ascending while the items become b-2, a-1, c-3. The same three
             // employees are present, but each item has to stand at its id's position.
             std::swap(s["items"][0], s["items"][1]);
             rehash(s);
         },
         "Сервер вернул неполный снимок зарплаты."},
        {"versions differ",
         [](Json& s) {
             s["items"][1]["calculation_version"] = "payroll.v4";
             rehash(s);
         },
         "Версии расчётов в серверном снимке зарплаты не совпадают."},
        {"item of another month",
         [](Json& s) {
             s["items"][2]["payroll_period"] = "2026-09";
             rehash(s);
         },
         "Сервер вернул расчёт другого сотрудника или месяца."},
        {"item not an object", [](Json& s) { s["items"][0] = "x"; },
         "Серверный снимок зарплаты содержит некорректный расчёт."},
        {"edited hash", [](Json& s) { s["items"][1]["calculation_hash"] = testing::hashOf("edited"); },
         "Контрольный хеш серверного снимка зарплаты не совпадает."},
    };
    // Each case edits a fresh snapshot, so no edit carries over to the next.
    for (const auto& c : cases) {
        Json snapshot = testing::snapshotJson("2026-10", kIds);
        c.edit(snapshot);
        try {
            const PayrollCalculationsSnapshot read = parsePayrollSnapshot(snapshot, Instant());
            EXPECT_FALSE(c.message) << c.what << " passed";
            EXPECT_EQ(read.items.size(), 3U);
        } catch (const FormatError& error) {
            ASSERT_TRUE(c.message) << c.what << ": " << error.what();
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
    }
}

TEST(PayrollSnapshotRead, AnEmptySnapshotIsValidButCoversNoEmployee) {
    const Json empty = testing::snapshotJson("2026-10", {});
    const PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(empty, Instant());
    EXPECT_TRUE(snapshot.items.empty());
    // No employees on either side is a match. The reader accepts an empty snapshot, so it is this
    // check that has to refuse it when the computer does have an employee.
    EXPECT_NO_THROW(verifySnapshotCoversDeviceEmployees(snapshot, {}));
    try {
        verifySnapshotCoversDeviceEmployees(snapshot, {"a-1"});
        FAIL() << "an employee on this computer was covered by an empty snapshot";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Список сотрудников на устройстве не совпадает с полным серверным расчётом.");
    }
}

TEST(PayrollSnapshotCoverage, TheDeviceEmployeesMustMatchExactly) {
    const PayrollCalculationsSnapshot snapshot =
        parsePayrollSnapshot(testing::snapshotJson("2026-10", kIds), Instant());
    // Order and surrounding blanks don't count, but the number of entries does: a-1, b-2, c-3, c-3
    // holds the same distinct ids as the snapshot and still fails, so comparing sets wouldn't be
    // enough. An empty id fails too instead of being passed over.
    const struct {
        const char* what;
        std::vector<std::string> device;
        bool covered;
    } cases[] = {
        {"same ids, other order", {"c-3", " a-1 ", "b-2"}, true},
        {"one employee without a server id", {"a-1", "b-2", "c-3", ""}, false},
        {"two employees share an id", {"a-1", "b-2", "c-3", "c-3"}, false},
        {"one missing", {"a-1", "b-2"}, false},
        {"one foreign", {"a-1", "b-2", "d-4"}, false},
    };
    for (const auto& c : cases) {
        if (c.covered) {
            EXPECT_NO_THROW(verifySnapshotCoversDeviceEmployees(snapshot, c.device)) << c.what;
        } else {
            EXPECT_THROW(verifySnapshotCoversDeviceEmployees(snapshot, c.device), FormatError) << c.what;
        }
    }
    // The reader accepts this snapshot with one amount changed and no new hash, so it doesn't
    // notice the imbalance. The ids match exactly, which leaves the breakdown as the only reason
    // for the coverage check to throw.
    Json broken = testing::snapshotJson("2026-10", kIds);
    broken["items"][1]["remaining_amount"] = 10;
    const PayrollCalculationsSnapshot unbalanced = parsePayrollSnapshot(broken, Instant());
    EXPECT_THROW(verifySnapshotCoversDeviceEmployees(unbalanced, kIds), FormatError) << "breakdowns are checked";
}

TEST(PayrollSnapshotCache, RoundTripsPerUserAndMonth) {
    const PayrollCalculationsSnapshot snapshot =
        parsePayrollSnapshot(testing::snapshotJson("2026-10", kIds), Instant());
    const Instant loaded = *Instant::parseIso8601("2026-10-05T09:00:00Z");
    const std::string value = payrollSnapshotCacheValue(snapshot, loaded);
    const std::optional<PayrollCalculationsSnapshot> cached = payrollSnapshotFromCacheValue(value, "2026-10");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->fromCache);
    EXPECT_EQ(cached->items.at(0).loadedAt, loaded);
    EXPECT_TRUE(cached->items.at(0).fromCache);
    EXPECT_EQ(payrollSnapshotToJson(*cached), payrollSnapshotToJson(snapshot));
    EXPECT_FALSE(payrollSnapshotFromCacheValue(value, "2026-11"));
    EXPECT_NE(payrollSnapshotCacheKey("u1", "2026-10"), payrollSnapshotCacheKey("u2", "2026-10"));
    // The literal fixes the form of the key, with the user id trimmed. A different form would
    // leave entries already stored unfound.
    EXPECT_EQ(payrollSnapshotCacheKey(" u1 ", "2026-10"), "next_payroll_calculations_v1:u1:2026-10");
}

TEST(PayrollPreviousMonths, StepBackToSeptember2026) {
    // The list runs from newest to oldest and ends with 2026-09, so asking for 2026-09 itself
    // gives nothing. A month that doesn't exist gives an empty list too, not an exception.
    EXPECT_EQ(previousPayrollMonths("2026-11"), (std::vector<std::string>{"2026-10", "2026-09"}));
    EXPECT_TRUE(previousPayrollMonths("2026-09").empty());
    EXPECT_TRUE(previousPayrollMonths("2026-13").empty());
    // Back to 2026-09 there would be 15 months: eleven of 2027 and four of 2026. The list is cut
    // at 12, so it takes the eleven and then 2026-12.
    const std::vector<std::string> year = previousPayrollMonths("2027-12");
    ASSERT_EQ(year.size(), 12U);
    EXPECT_EQ(year.front(), "2027-11");
    EXPECT_EQ(year.back(), "2026-12");
    EXPECT_EQ(previousPayrollMonths("2027-01").front(), "2026-12");
}

TEST(PayrollSnapshotErrorText, EachFailureHasItsText) {
    const struct {
        std::exception_ptr error;
        const char* text;
        // Tells whether the failure may be answered from the cache. It can't be derived from the
        // text: 429 and 404 share one text, but of the two only 429 allows the cache.
        bool fallback;
    } cases[] = {
        {std::make_exception_ptr(ApiHttpError(403, "{}")), "Нет доступа к полному серверному расчёту зарплаты.", false},
        {std::make_exception_ptr(ApiHttpError(422, "{}")),
         "Сервер не может безопасно собрать полный расчёт за этот месяц.", false},
        {std::make_exception_ptr(ApiHttpError(503, "{}")), "Сервер временно не смог собрать полный расчёт зарплаты.",
         true},
        {std::make_exception_ptr(ApiHttpError(429, "{}")), "Не удалось проверить полный серверный расчёт зарплаты.",
         true},
        {std::make_exception_ptr(ApiHttpError(404, "{}")), "Не удалось проверить полный серверный расчёт зарплаты.",
         false},
        {std::make_exception_ptr(HttpTimeoutError("t", std::chrono::seconds(40))),
         "Нет связи с сервером и нет проверенного снимка за этот месяц.", true},
        {std::make_exception_ptr(HttpSocketError("refused")),
         "Нет связи с сервером и нет проверенного снимка за этот месяц.", true},
        {std::make_exception_ptr(FormatError("Сервер вернул неполный снимок зарплаты.")),
         "Сервер вернул неполный снимок зарплаты.", false},
        {std::make_exception_ptr(StateError(" ")), "Не удалось проверить полный серверный расчёт зарплаты.", false},
        {std::make_exception_ptr(std::runtime_error("x")), "Не удалось проверить полный серверный расчёт зарплаты.",
         false},
    };
    // A FormatError's own message is passed on, while a blank StateError and an exception of
    // another type get the general text, so neither an empty line nor a raw "x" comes out.
    for (const auto& c : cases) {
        EXPECT_EQ(payrollSnapshotErrorText(c.error), c.text);
        EXPECT_EQ(isPayrollCacheFallbackFailure(c.error), c.fallback) << c.text;
    }
}

}  // namespace
}  // namespace nurv
