/*
 * Checks the rules a cash command passes through: ids and kinds are normalized and validated, the
 * drawer must have a server basis that matches the open shift, and a count must agree with the
 * stated decision. Further tables cover how amounts are read and written, how a row moves the
 * drawer, how status texts become an outcome, and how payloads get a canonical form and name-based
 * ids. Failures are compared by message through checksFailure, where "none" means nothing was
 * thrown, so a changed wording breaks these tests just as a changed rule does.
 */
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/errors.h"
#include "core/records/money_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nurv {
namespace {

const char* const kChecksPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kChecksShift = "b0b0b0b0-0000-4000-8000-000000000002";

template <typename Run>
std::string checksFailure(Run run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "none";
}

// A snapshot that passes every drawer check. Tests damage one field of a fresh copy, so a failure
// can be traced to that field.
CashDrawerSnapshot basisSnapshot() {
    CashDrawerSnapshot snapshot;
    snapshot.point_id = kChecksPoint;
    snapshot.initialized = true;
    // Zero is a valid version, and -1 is refused further down.
    snapshot.drawer_version = 0;
    // Capital hex digits are accepted. The length must be 64, and a letter beyond f is refused.
    snapshot.drawer_hash = std::string(64, 'A');
    snapshot.observed_at = Instant::fromMillisSinceEpoch(1767225600000);
    snapshot.open_shift_id = kChecksShift;
    snapshot.open_shift_revision = 1;
    // A pending optimistic operation does not take the server basis away.
    snapshot.optimistic_operation_id = "c0c0c0c0-0000-4000-8000-000000000003";
    return snapshot;
}

TEST(CashCommandChecks, ServerUuidsAreTrimmedAndLowerCased) {
    EXPECT_EQ(requireServerUuidRu("  A0A0A0A0-0000-4000-8000-00000000000F ", "point id"),
              "a0a0a0a0-0000-4000-8000-00000000000f");
    struct Case {
        Json value;
        const char* label;
    };
    // The values are a null, a UUID without hyphens, one that starts with a "g", and a number. All
    // give the same message, headed by the label the caller passed.
    for (const Case& bad : std::vector<Case>{{Json(), "point id"},
                                             {Json("a0a0a0a0000040008000000000000001"), "operation id"},
                                             {Json("g0a0a0a0-0000-4000-8000-000000000001"), "shift id"},
                                             {Json(12), "employee id"}}) {
        EXPECT_EQ(checksFailure([&] { requireServerUuidRu(bad.value, bad.label); }),
                  std::string(bad.label) + " должен быть серверным UUID.")
            << bad.value.dump();
    }
}

TEST(CashCommandChecks, CommandRequestsCheckVersionAndVariant) {
    // This instant is built with false, unlike the snapshot's, and the request must still carry a
    // UTC time.
    const Instant at = Instant::fromMillisSinceEpoch(1767225600000, false);
    const CashCommandRequest request =
        newCashCommandRequest(" C0C0C0C0-0000-4000-8000-000000000003 ", " Cash_Shift_Close ", at, kChecksShift);
    EXPECT_EQ(request.operationId, "c0c0c0c0-0000-4000-8000-000000000003");
    EXPECT_EQ(request.kind, "cash_shift_close");
    EXPECT_TRUE(request.occurredAt.isUtc());
    struct Case {
        const char* operation;
        const char* kind;
        const char* shift;
        const char* error;
    };
    // The digit that opens the third group is the version: 6 is refused, while 1, 4 and 5 pass.
    // The one that opens the fourth group is the variant: c is refused, while 8, 9, a and b pass.
    // An empty shift id is refused for cash_shift_open but allowed for cash_drawer_adjustment,
    // where "x" still fails because a shift id that is given must be a UUID.
    for (const Case& c : std::vector<Case>{
             {"c0c0c0c0-0000-6000-8000-000000000003", "cash_shift_open", kChecksShift, "operationId: Expected UUID"},
             {"c0c0c0c0-0000-4000-c000-000000000003", "cash_shift_open", kChecksShift, "operationId: Expected UUID"},
             {"c0c0c0c0-0000-1000-9000-000000000003", "cash_income", kChecksShift, "kind: Unsupported cash command"},
             {"c0c0c0c0-0000-5000-a000-000000000003", "cash_shift_open", "", "shiftId: Expected shift UUID"},
             {"c0c0c0c0-0000-5000-b000-000000000003", "cash_drawer_adjustment", "x", "shiftId: Expected shift UUID"},
             {"c0c0c0c0-0000-5000-b000-000000000003", "cash_drawer_adjustment", "", "none"},
         }) {
        EXPECT_EQ(checksFailure([&] { newCashCommandRequest(c.operation, c.kind, at, c.shift); }), c.error)
            << c.operation << " " << c.kind;
    }
    // The ids are generated here, so they are fed back through the checking constructor to prove
    // that they meet its version and variant rules.
    const CashCommandRequest open = newShiftOpenRequest(at);
    EXPECT_NE(open.operationId, open.shiftId);
    EXPECT_EQ(checksFailure([&] { newCashCommandRequest(open.operationId, open.kind, at, open.shiftId); }), "none");
    const NetworkBudget budget = shortNetworkBudget(at);
    // The deadline is counted from the instant passed in. The single attempt may use the whole
    // five seconds, which leaves no time for a retry.
    EXPECT_EQ(budget.deadline, at + std::chrono::seconds(5));
    EXPECT_EQ(budget.requestTimeout, std::chrono::seconds(5));
    EXPECT_EQ(budget.attempts, 1);
}

TEST(CashCommandChecks, DrawerBasisAllowsAnOptimisticSnapshot) {
    const CashDrawerSnapshot snapshot = basisSnapshot();
    EXPECT_TRUE(hasServerDrawerBasis(snapshot));
    // The untouched snapshot must pass first, or the failures below would prove nothing.
    EXPECT_EQ(checksFailure([&] { requireOpenShiftInDrawerChain(snapshot, kChecksPoint, kChecksShift); }), "none");
    const std::string noBasis = kNoServerDrawerBasisMessage;
    const std::string chain = "Локальная открытая смена не совпадает с кассовой цепочкой.";
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CashDrawerSnapshot&);
        std::string error;
    };
    // The first five changes destroy the server basis. The last three leave it whole but break the
    // link to the open shift, so they give the other message. Note that revision 0 is refused for
    // the shift although version 0 is fine for the drawer.
    for (const Case& c : std::vector<Case>{
             {[](CashDrawerSnapshot& s) { s.drawer_version = -1; }, noBasis},
             {[](CashDrawerSnapshot& s) { s.drawer_hash = std::string(63, 'a'); }, noBasis},
             {[](CashDrawerSnapshot& s) { s.drawer_hash = std::string(64, 'g'); }, noBasis},
             {[](CashDrawerSnapshot& s) { s.observed_at.reset(); }, noBasis},
             {[](CashDrawerSnapshot& s) { s.point_id = "other"; }, noBasis},
             {[](CashDrawerSnapshot& s) { s.initialized = false; }, chain},
             {[](CashDrawerSnapshot& s) { s.open_shift_revision = 0; }, chain},
             {[](CashDrawerSnapshot& s) { s.open_shift_id.reset(); }, chain},
         }) {
        CashDrawerSnapshot changed = basisSnapshot();
        c.change(changed);
        EXPECT_EQ(checksFailure([&] { requireOpenShiftInDrawerChain(changed, kChecksPoint, kChecksShift); }), c.error);
    }
}

TEST(CashCommandChecks, DecisionsAndCounts) {
    EXPECT_EQ(requireExplicitDecision(" Matches "), "matches");
    EXPECT_EQ(checksFailure([] { requireExplicitDecision("yes"); }),
              "Решение по сверке должно быть подтверждено явно.");
    // A count is read to the kopeck where it is typed: 10,004 is 10 ₽ and
    // 999,996 is 1 000 ₽.
    const auto roubles = [](double amount) { return Money::fromRoubles(amount); };
    EXPECT_EQ(requireNonNegativeCount(roubles(10.004)), Money::fromKopecks(1000));
    EXPECT_EQ(checksFailure([] { requireNonNegativeCount(Money::fromKopecks(-1)); }),
              "остаток кассы должен быть неотрицательной суммой.");
    EXPECT_EQ(checksFailure([&] { requireDecisionMatchesCount("matches", roubles(999.996), roubles(1000)); }), "none");
    // A single kopeck decides: 999.99 is 99999 kopecks against 100000, so "matches" is refused and
    // "discrepancy" is accepted. Equal amounts refuse "discrepancy" in turn.
    EXPECT_EQ(checksFailure([&] { requireDecisionMatchesCount("matches", roubles(999.99), roubles(1000)); }),
              "Решение по сверке не совпадает с фактическим остатком.");
    EXPECT_EQ(checksFailure([&] { requireDecisionMatchesCount("discrepancy", roubles(1000), roubles(1000)); }),
              "Решение по сверке не совпадает с фактическим остатком.");
    EXPECT_EQ(checksFailure([&] { requireDecisionMatchesCount("discrepancy", roubles(999.99), roubles(1000)); }),
              "none");
}

TEST(CashMoneyFormat, Table) {
    EXPECT_EQ(moneyNumberText(Money::fromKopecks(150000)), "1500");
    // As text, a fraction keeps both digits, as in 1500.50, while a whole amount has none. The
    // JSON number below drops the last zero and gives 10.5.
    EXPECT_EQ(moneyNumberText(Money::fromKopecks(150050)), "1500.50");
    EXPECT_EQ(moneyNumberText(Money::fromKopecks(-150050)), "-1500.50");
    // The bound is 9007199254740992 kopecks, which is 2 to the power 53. Up to there a double
    // holds each whole number exactly.
    EXPECT_EQ(moneyNumberText(Money::bound()), "90071992547409.92");
    // An amount is read to the kopeck once, halves away from zero.
    EXPECT_EQ(moneyJsonNumber(Money::fromRoubles(10.004)).dump(), "10");
    EXPECT_EQ(moneyJsonNumber(Money::fromKopecks(1050)).dump(), "10.5");
    EXPECT_EQ(moneyJsonNumber(Money::fromRoubles(-2.345)).dump(), "-2.35");
    // 0.125 is exact in binary, so this is a true half: 12.5 kopecks become 13, where rounding to
    // even would give 12.
    EXPECT_EQ(moneyJsonNumber(Money::fromRoubles(0.125)).dump(), "0.13");
    // A decimal comma and outer blanks are accepted. Empty text, words and null give no value at
    // all, so a caller can tell them from a zero.
    EXPECT_EQ(parseLenientDecimal(Json("12,5")), 12.5);
    EXPECT_EQ(parseLenientDecimal(Json(" 7 ")), 7);
    EXPECT_EQ(parseLenientDecimal(Json("")), std::nullopt);
    EXPECT_EQ(parseLenientDecimal(Json("abc")), std::nullopt);
    // Common number parsers accept "inf" as infinity, so it has to be refused explicitly.
    EXPECT_EQ(parseLenientDecimal(Json("inf")), std::nullopt);
    EXPECT_EQ(parseLenientDecimal(Json()), std::nullopt);
    // The same values as money, to the kopeck.
    EXPECT_EQ(parseLenientMoney(Json("12,5")), Money::fromKopecks(1250));
    // In doubles this sum is slightly more than 0.3, and reading it to the kopeck removes the
    // excess.
    EXPECT_EQ(parseLenientMoney(Json(0.1 + 0.2)), Money::fromKopecks(30));
    EXPECT_EQ(parseLenientMoney(Json("250,004")), Money::fromKopecks(25000));
    // An amount far too large for a 64-bit count of kopecks is held at the bound and does not
    // overflow.
    EXPECT_EQ(parseLenientMoney(Json(1e300)), Money::bound());
    EXPECT_EQ(parseLenientMoney(Json("")), std::nullopt);
    EXPECT_EQ(parseLenientMoney(Json("abc")), std::nullopt);
    EXPECT_EQ(parseLenientMoney(Json()), std::nullopt);
}

// The payload writers of Money write the bytes their double forms wrote for
// the same amount: a payload keeps every byte as its money becomes Money.
TEST(CashMoneyFormat, TheMoneyWritersWriteTheDoubleFormsBytes) {
    // The JSON numbers the cash rows have always carried: an integer for a
    // whole amount in moneyJsonNumber, a real number in moneyJsonReal.
    const struct {
        std::int64_t kopecks;
        const char* number;
        const char* real;
    } cases[] = {
        {0, "0", "0.0"},
        {1, "0.01", "0.01"},
        {-1, "-0.01", "-0.01"},
        {5, "0.05", "0.05"},
        {30, "0.3", "0.3"},
        {99, "0.99", "0.99"},
        {100, "1", "1.0"},
        {1050, "10.5", "10.5"},
        {15050, "150.5", "150.5"},
        {-15050, "-150.5", "-150.5"},
        {25050, "250.5", "250.5"},
        {123456789, "1234567.89", "1234567.89"},
        {99999999999, "999999999.99", "999999999.99"},
    };
    for (const auto& c : cases) {
        // The amount starts as whole kopecks, so a stray digit could come only from the writer: 30
        // has to print as 0.3 and not as 0.30000000000000004.
        const Money amount = Money::fromKopecks(c.kopecks);
        EXPECT_EQ(moneyJsonNumber(amount).dump(), c.number) << c.kopecks;
        EXPECT_EQ(moneyJsonReal(amount).dump(), c.real) << c.kopecks;
    }
    EXPECT_EQ(moneyJsonNumber(Money::fromKopecks(150000)).dump(), "1500");
    EXPECT_EQ(moneyJsonNumber(Money::fromKopecks(-235)).dump(), "-2.35");
    EXPECT_EQ(moneyJsonReal(Money::fromKopecks(150000)).dump(), "1500.0");
    EXPECT_EQ(moneyJsonReal(Money::fromKopecks(25050)).dump(), "250.5");
}

TEST(CashDrawerEffect, Table) {
    struct Case {
        const char* type;
        Json payload;
        bool affects;
        // In roubles, positive when cash enters the drawer. Zero does not mean untouched:
        // cash_shift_open affects the drawer with a delta of 0.
        double delta;
        // Set when the row alone is not enough and the drawer has to be read from the server
        // again.
        bool reread;
    };
    const Json cardIncome = {{"type", "income"}, {"amount", 500}, {"payment_method", "card"}};
    // The amount is a text and still counts as 500. With revision 2 the row also asks for a
    // reread, which displayCash, having no revision, does not.
    const Json cashIncomeRevised = {{"type", "income"}, {"amount", "500"}, {"payment_method", "cash"}, {"revision", 2}};
    // Cash is recognized by its display name alone, "out" makes the amount negative, and the comma
    // is read as a decimal point, which gives -120.5.
    const Json displayCash = {{"type", "out"}, {"amount", "120,5"}, {"payment_type_display", "Наличные"}};
    // Both amounts come to 0 kopecks, so the row leaves the drawer alone although it has two cash
    // entries.
    const Json tinyEntries = {{"kind", "rental_create"},
                              {"cash_entries",
                               {{{"type", "income"}, {"amount", 0.004}, {"payment_method", "cash"}},
                                {{"type", "expense"}, {"amount", 0.001}, {"payment_method", "cash"}}}}};
    // Only the cash entries are summed: 700 in and 200 out give 500, and the card entry of 900 is
    // left out.
    const Json entries = {{"kind", "rental_close"},
                          {"cash_entries",
                           {{{"type", "income"}, {"amount", 700}, {"payment_method", "cash"}},
                            {{"type", "expense"}, {"amount", 200}, {"payment_method", "cash"}},
                            {{"type", "income"}, {"amount", 900}, {"payment_method", "card"}}}}};
    // A refund in cash leaves the drawer, so the delta is -450.5. The card copy below differs only
    // in its method and has no effect.
    const Json partialReturn = {{"kind", "partial_rental_return"}, {"refund_amount", 450.5}, {"refund_method", "cash"}};
    Json cardRefund = partialReturn;
    cardRefund["refund_method"] = "card";
    // Both spellings, cash_operations and cash/operations, are accepted. The last row gives
    // "rentals" a payload that counted as cash above, and it has no effect, so the entity type
    // matters as well as the payload.
    for (const Case& c : std::vector<Case>{
             {"cash_operations", cardIncome, false, 0, false},
             {"cash_operations", cashIncomeRevised, true, 500, true},
             {"cash/operations", displayCash, true, -120.5, false},
             {"business_operations", tinyEntries, false, 0, false},
             {"business_operations", entries, true, 500, false},
             {"business_operations", {{"kind", " Cash_Drawer_Adjustment "}}, true, 0, true},
             {"business_operations", {{"kind", "cash_shift_reconciliation"}}, true, 0, true},
             {"business_operations", {{"kind", "cash_shift_open"}}, true, 0, false},
             {"business_operations",
              {{"kind", "payroll_advance"}, {"amount", 300}, {"payment_method", "cash"}},
              true,
              -300,
              false},
             {"business_operations",
              {{"kind", "payroll_advance"}, {"amount", 300}, {"payment_method", "card"}},
              false,
              0,
              false},
             {"business_operations", {{"kind", "client_resolve_or_create"}}, false, 0, false},
             {"business_operations", partialReturn, true, -450.5, false},
             {"business_operations", cardRefund, false, 0, false},
             // A rental's correction that restates its payments or pays back
             // the difference: its drawer is the server's to read; one that
             // changes no money moves nothing.
             {"business_operations",
              {{"kind", "rental_admin_correction"},
               {"payment_splits", {{{"payment_method", "cash"}, {"amount", 500}}}}},
              true,
              0,
              true},
             {"business_operations",
              {{"kind", "rental_admin_correction"}, {"adjustment_cash_operation_id", "c-1"}},
              true,
              0,
              true},
             {"business_operations", {{"kind", "rental_admin_correction"}}, false, 0, false},
             {"rentals", cashIncomeRevised, false, 0, false},
         }) {
        const CashDrawerEffect effect = cashDrawerEffectOfRow(c.type, c.payload);
        EXPECT_EQ(effect.affectsDrawer, c.affects) << c.payload.dump();
        EXPECT_DOUBLE_EQ(effect.cashDelta.roubles(), c.delta) << c.payload.dump();
        EXPECT_EQ(effect.needsServerReread, c.reread) << c.payload.dump();
    }
}

TEST(CashCommandOutcome, Table) {
    struct Case {
        const char* status;
        const char* outbox;
        CashOperationOutcome outcome;
    };
    // A status of applied or rejected decides by itself, whatever the outbox says. A pending one
    // leaves the decision to the outbox: "Applied" settles it, the four failed states refuse it,
    // and a probe in flight keeps it waiting. An empty status beside a lower-case "applied" also
    // waits.
    for (const Case& c : std::vector<Case>{{" Applied ", "Pending", CashOperationOutcome::applied},
                                           {"rejected", "Applied", CashOperationOutcome::refused},
                                           {"pending", "Applied", CashOperationOutcome::applied},
                                           {"pending", "DeadLetter", CashOperationOutcome::refused},
                                           {"pending", "Superseded", CashOperationOutcome::refused},
                                           {"pending", "ReceiptIdentityMismatch", CashOperationOutcome::refused},
                                           {"pending", "RejectedPendingReconcile", CashOperationOutcome::refused},
                                           {"pending", "ReceiptProbeInFlight", CashOperationOutcome::waiting},
                                           {"", "applied", CashOperationOutcome::waiting}}) {
        EXPECT_EQ(classifyCashOperationOutcome(c.status, c.outbox), c.outcome) << c.status << " " << c.outbox;
    }
    // The plain text comes back only with no error and no flag. Either one alone switches to the
    // longer notice, which ends with the error text or, when there is none, with "нет связи".
    EXPECT_EQ(pendingOperationNotice("Смена открыта", std::nullopt, false), "Смена открыта");
    const std::string kept =
        "Операция сохранена на этом компьютере и будет повторена с тем же номером. Сервер пока не подтвердил её: ";
    EXPECT_EQ(pendingOperationNotice("Смена открыта", std::nullopt, true), kept + "нет связи");
    EXPECT_EQ(pendingOperationNotice("Смена открыта", std::string("таймаут"), false), kept + "таймаут");
}

TEST(CashCommandOutcome, ShortEmployeeNames) {
    // Blanks around and between the words are dropped before the first name and patronymic are cut
    // to initials.
    EXPECT_EQ(shortEmployeeName(" Иванов  Пётр Сергеевич "), "Иванов П. С.");
    EXPECT_EQ(shortEmployeeName("Иванов Пётр"), "Иванов П.");
    // Names already in initials come back unchanged, so shortening twice does no harm. Four words
    // or a single one are left whole too.
    EXPECT_EQ(shortEmployeeName("Иванов П. С."), "Иванов П. С.");
    EXPECT_EQ(shortEmployeeName("Иванов Пётр Сергеевич Младший"), "Иванов Пётр Сергеевич Младший");
    EXPECT_EQ(shortEmployeeName("Иванов"), "Иванов");
}

TEST(CashCommandPayload, ComparableAndCanonicalForms) {
    CachedEntityRecord row;
    row.payload = {{"z", 1},        {"a", {{"y", 2}, {"b", 3}}},  {"status", "applied"},
                   {"revision", 3}, {"command_fingerprint", "x"}, {"command_status", "y"}};
    // The status, the revision and both command fields are dropped, so rows that differ only in
    // those compare as equal. The canonical text then sorts the keys at each level: a before z,
    // and b before y inside a.
    const Json comparable = comparablePayloadOfRow(row);
    EXPECT_EQ(canonicalPayloadJson(comparable), R"({"a":{"b":3,"y":2},"z":1})");
    EXPECT_EQ(canonicalPayloadFingerprint(comparable).size(), 64U);
    // A payload that is not an object is read as an empty one.
    row.payload = Json::array();
    EXPECT_EQ(payloadOfEntityRow(row), Json::object());
}

// The RFC 4122 version-5 ids checked against Python's uuid.uuid5.
std::string pythonUuid5(const std::string& ns, const std::string& name) {
    // The name travels as hex, so quotes, blanks and Cyrillic letters in it cannot disturb the
    // shell command. Taking each byte as unsigned keeps values above 7f to two digits.
    std::string hex;
    for (unsigned char c : name) {
        // Two hex digits and the closing zero that snprintf writes.
        char buffer[3];
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        hex += buffer;
    }
    const std::string command = "python3 -c \"import uuid,sys; print(uuid.uuid5(uuid.UUID('" + ns +
                                "'), bytes.fromhex('" + hex + "').decode('utf-8')))\"";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // This text can never equal an id, so the comparison fails and does not pass by accident. When
    // the shell finds no python3 the output is empty, which fails in the same way.
    if (pipe == nullptr) return "<python3 failed>";
    std::string out;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // The line end that print adds has been cut off by now, since the ids are compared as whole
    // strings.
    return out;
}

TEST(CashCommandPayload, NameBasedIdsEqualPythonsUuid5) {
    // The rows include an empty name, a namespace in capitals, which Python reads as the same
    // bytes, a name with multi-byte letters, and one of 300 bytes, which is longer than a single
    // 64-byte SHA-1 block.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"},
        {"6ba7b811-9dad-11d1-80b4-00c04fd430c8", "https://example.org/"},
        {kChecksPoint, ""},
        {kChecksPoint, "cash_shift_open:b0b0b0b0-0000-4000-8000-000000000002"},
        {"C0C0C0C0-0000-4000-8000-000000000003", "Касса · смена №12"},
        {kChecksShift, std::string(300, 'x')},
    };
    for (const auto& [ns, name] : table) {
        EXPECT_EQ(nameBasedCashUuid(ns, name), pythonUuid5(ns, name)) << ns << " " << name;
    }
    // A malformed namespace throws and yields no id.
    EXPECT_THROW(nameBasedCashUuid("not-a-uuid", "x"), StateError);
}

}  // namespace
}  // namespace nurv
