// Reads one JSON request a line from stdin and answers one JSON line on
// stdout, for the decimal oracle script: "total" (the rounded total of line
// maps), "distribute" (the prices after a typed amount is spread onto the
// lines, or the error), "correction" (the money moves of a financial
// correction, or the error), and over a main database in a temporary
// folder, each case on a repair of its own: "prepayment", "issue" and
// "cancel" (what the transaction stored: cash rows, the repair's paid
// amount and the client's balance, or the refusal).

#include "cache/records/employee_record.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "repairs/operations/cancel/repair_cancel_command.h"
#include "repairs/operations/correction/correction_money.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/operations/lines/repair_line_amounts.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Every case uses this one point and this one master. Only repair, client, line, cash row and
// operation ids change from case to case.
const char* const kOraclePoint = "0a000000-0000-4000-8000-000000000001";
const char* const kOracleMaster = "0b000000-0000-4000-8000-000000000002";
const char* const kOracleAt = "2026-06-01T10:00:00.000Z";

// Builds a UUID-shaped id from an eight-digit head and a number padded to twelve digits:
// oracleId("0d0d0d0d", 7) gives "0d0d0d0d-0000-4000-8000-000000000007". The head keeps kinds of
// rows apart, the number keeps cases apart. The 36 characters fit the buffer as long as the head
// stays that short.
std::string oracleId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// One database for the whole run; every case seeds its own repair and
// client.
struct OracleStore {
    // Declared before the database and the store because members are destroyed in reverse order:
    // the store goes first, then the database it refers to, and the folder is removed last.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    nurv::LoginRecord admin;
    nurv::EmployeeRecord master;
    nurv::RentalPoint point;
    // Number of the latest case. Each handler raises it before seeding, so a case that ends in an
    // error still uses up its number and the next one starts on fresh ids.
    int cases = 0;

    // Points both application data paths into the temporary folder, so a run starts from an empty
    // database and leaves nothing behind. The master and the point carry the same ids that
    // seedRepair writes into the stored repair, so the inputs of a command agree with the row it
    // finds.
    OracleStore() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        admin.role = "super_admin";
        admin.login = "anna";
        master.id = 7;
        master.local_ref = kOracleMaster;
        point.id = 1;
        point.name = "Центр";
        point.external_id = kOraclePoint;
    }
    // Writes one cached row at revision 1, with its id copied into the payload. It takes an open
    // database instead of opening one, so that seedRepair can put several rows into a single
    // transaction.
    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, nurv::Json payload) {
        payload["id"] = id;
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kOracleAt, id, type, "upsert", payload, options);
    }
    // Payload of one cached row, or a null Json if there is none. It opens the database anew on
    // each call and so reads what a command has stored.
    nurv::Json row(const std::string& type, const std::string& id) {
        auto db = store->openPreparedDatabase();
        const std::optional<nurv::Json> found = db->queryOne(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {type, id});
        if (!found) return nurv::Json();
        return nurv::Json::parse(found->at("payload_json").get<std::string>());
    }
    // A repair of `total` (one service line) with `paid` held as a recorded
    // prepayment, and its client with `balance`.
    nurv::RepairRecord seedRepair(int n, const std::string& status, double total, double paid, double balance) {
        // Both ids come from the same case number, which lets outcome find the client again from n
        // alone.
        const std::string repairId = oracleId("0d0d0d0d", n);
        const std::string clientId = oracleId("0c0c0c0c", n);
        auto db = store->openPreparedDatabase();
        db->transaction([&] {
            seed(*db, "clients", clientId, {{"balance", balance}});
            // The zero test comes first, so a free repair with nothing paid is "unpaid" and not
            // "paid". With a total of 1000, a paid amount of 400 gives "partial", and 1000 or more
            // gives "paid".
            const char* paymentStatus = paid <= 0 ? "unpaid" : paid < total ? "partial" : "paid";
            seed(*db, "repairs", repairId,
                 {{"status", status},
                  {"point_id", kOraclePoint},
                  {"client_id", clientId},
                  {"master_id", kOracleMaster},
                  {"total_amount", total},
                  {"paid_amount", paid},
                  {"payment_status", paymentStatus},
                  {"payment_method", paid > 0 ? nurv::Json("cash") : nurv::Json()}});
            // A quantity of 1 at the full price makes the lines add up to total_amount.
            seed(*db, "repair_services", oracleId("3a3a3a3a", n),
                 {{"repair_id", repairId}, {"service_id", oracleId("1a1a1a1a", 1)}, {"qty", 1}, {"price", total}});
            // This cash row is what makes the paid amount a held prepayment. Its id follows from
            // n, so outcome can leave it out and answerCancel can delete it.
            if (paid > 0) {
                seed(*db, "cash_operations", oracleId("cacacaca", n),
                     {{"type", "income"},
                      {"amount", paid},
                      {"payment_method", "cash"},
                      {"entity_type", "repair_prepayment"},
                      {"entity_id", repairId},
                      {"oracle", true}});
            }
        });
        // The record handed to the commands repeats the seeded row. Its revision must equal the
        // one seed writes, or the repair would look changed since it was read.
        nurv::RepairRecord repair;
        repair.local_repair_id = repairId;
        repair.revision = 1;
        repair.price = nurv::Money::fromRoubles(total);
        repair.paid_amount = nurv::Money::fromRoubles(paid);
        repair.status = status;
        repair.client_name = "Иван Петров";
        repair.bike_name = "Stels";
        return repair;
    }
    // The repair's paid amount, its client's balance and its new cash rows
    // (the seeded prepayment row left out).
    nurv::Json outcome(const nurv::RepairRecord& repair, int n) {
        const std::string repairId = *repair.local_repair_id;
        nurv::Json rows = nurv::Json::array();
        auto db = store->openPreparedDatabase();
        // Sorting by payment method gives the rows of a split payment an order that does not
        // depend on their ids or on when they were inserted. The seeded row is excluded by its id,
        // so a refund that belongs to the same repair still shows up.
        for (const nurv::Json& found :
             db->query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                       "entity_id <> ? AND json_extract(payload_json, '$.entity_id') = ? ORDER BY "
                       "json_extract(payload_json, '$.payment_method')",
                       {oracleId("cacacaca", n), repairId})) {
            const nurv::Json cash = nurv::Json::parse(found.at("payload_json").get<std::string>());
            rows.push_back(nurv::Json::array({cash.value("payment_method", nurv::Json("")),
                                              cash.value("type", nurv::Json("")).get<std::string>(),
                                              nurv::toDoubleLenient(cash.value("amount", nurv::Json()))}));
        }
        // The repair and the client are read back from the cache, not taken from the record passed
        // in, which still holds the amounts from before the command.
        const nurv::Json stored = row("repairs", repairId);
        const nurv::Json client = row("clients", oracleId("0c0c0c0c", n));
        return nurv::Json::object({{"rows", rows},
                                   {"paid", nurv::toDoubleLenient(stored.value("paid_amount", nurv::Json()))},
                                   {"status", stored.value("payment_status", nurv::Json(""))},
                                   {"balance", nurv::toDoubleLenient(client.value("balance", nurv::Json()))}});
    }
};

// Built on the first request that needs a database, after main has created the Qt application. The
// operations "total", "distribute" and "correction" do not call it and so run without a store.
OracleStore& oracleStore() {
    static OracleStore store;
    return store;
}

// Seeds a repair in progress with a client balance of zero, records the prepayment and reports the
// stored result. A refusal leaves as an exception, which main turns into the error answer.
nurv::Json answerPrepayment(const nurv::Json& request) {
    OracleStore& o = oracleStore();
    const int n = ++o.cases;
    const nurv::RepairRecord repair =
        o.seedRepair(n, "in_progress", request.at("total").get<double>(), request.at("paid").get<double>(), 0);
    nurv::RepairPrepaymentInputs inputs;
    inputs.login = &o.admin;
    inputs.master = o.master;
    inputs.occurredAt = *nurv::Instant::parseIso8601(kOracleAt);
    inputs.operationId = oracleId("0e0e0e0e", n);
    inputs.method = request.at("method").get<std::string>();
    inputs.amount = nurv::Money::fromRoubles(request.at("amount").get<double>());
    inputs.point = o.point;
    inputs.repair = repair;
    nurv::recordRepairPrepayment(*o.store, inputs);
    return o.outcome(repair, n);
}

// Like answerPrepayment, but the repair is "ready" and the client's opening balance comes from the
// request, since issuing may move it.
nurv::Json answerIssue(const nurv::Json& request) {
    OracleStore& o = oracleStore();
    const int n = ++o.cases;
    const nurv::RepairRecord repair =
        o.seedRepair(n, "ready", request.at("total").get<double>(), request.at("paid").get<double>(),
                     request.at("balance").get<double>());
    nurv::RepairIssueInputs inputs;
    inputs.login = &o.admin;
    inputs.master = o.master;
    inputs.expectedRevision = 1;
    inputs.occurredAt = *nurv::Instant::parseIso8601(kOracleAt);
    inputs.operationId = oracleId("0f0f0f0f", n);
    inputs.paymentLabel = request.at("label").get<std::string>();
    inputs.point = o.point;
    inputs.repair = repair;
    // The split is a list of pairs such as [["cash", 300], ["card", 700]]. Without the key
    // paymentSplit stays unset, and the label alone describes the payment.
    if (request.contains("split")) {
        nurv::RepairPaymentSplit split;
        for (const nurv::Json& entry : request.at("split")) {
            split.emplace_back(entry.at(0).get<std::string>(), nurv::Money::fromRoubles(entry.at(1).get<double>()));
        }
        inputs.paymentSplit = split;
    }
    nurv::buildRepairIssueCommand(*o.store, inputs);
    return o.outcome(repair, n);
}

nurv::Json answerCancel(const nurv::Json& request) {
    OracleStore& o = oracleStore();
    const int n = ++o.cases;
    const double total = request.at("total").get<double>();
    const double paid = request.at("paid").get<double>();
    nurv::RepairRecord repair = o.seedRepair(n, "in_progress", total, paid, request.at("balance").get<double>());
    // seedRepair books a cash row for every positive paid amount. A case that is not "held"
    // removes that row before the command runs, while the repair keeps its paid_amount.
    if (!request.at("held").get<bool>() && paid > 0) {
        // Paid otherwise than as a recorded prepayment.
        auto db = o.store->openPreparedDatabase();
        db->execute("DELETE FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ?",
                    {oracleId("cacacaca", n)});
    }
    nurv::RepairCancelInputs inputs;
    inputs.login = &o.admin;
    inputs.operationId = oracleId("0b0b0b0b", n);
    inputs.employee = o.master;
    inputs.point = o.point;
    inputs.reason = "Клиент передумал";
    // Left unset when the request names no method, so the case of a refund without a chosen method
    // can be asked for too.
    if (request.contains("method")) inputs.refundMethod = request.at("method").get<std::string>();
    inputs.repair = repair;
    const nurv::RepairCancelResult result = nurv::buildRepairCancelCommand(*o.store, inputs);
    nurv::Json answer = o.outcome(repair, n);
    // The refund comes from the command's return value; the other figures in the answer are read
    // from the stored rows.
    answer["refund"] = result.refundAmount.roubles();
    return answer;
}

// Turns an absent value into JSON null, so the script can tell it from an empty text.
nurv::Json optionalText(const std::optional<std::string>& text) { return text ? nurv::Json(*text) : nurv::Json(); }

// Works on the request alone, without seeding. The optional fields are set only when their key is
// present, which keeps "not given" apart from a given zero: "paid": 0 sets a paid amount, a
// missing "paid" does not.
nurv::Json answerCorrection(const nurv::Json& request) {
    nurv::RepairFinancialCorrection c;
    c.services = request.at("services");
    c.parts = nurv::Json::array();
    c.total = nurv::repairLinesTotal(c.services, c.parts);
    if (request.contains("paid")) c.paidAmount = nurv::Money::fromRoubles(request.at("paid").get<double>());
    if (request.contains("split")) {
        // Sorted on a copy, because the request is const. The split thus reaches the calculation
        // in the same order however the request lists it.
        nurv::Json split = request.at("split");
        std::sort(split.begin(), split.end(), [](const nurv::Json& a, const nurv::Json& b) {
            return a.at("payment_method").get<std::string>() < b.at("payment_method").get<std::string>();
        });
        c.split = split;
    }
    if (request.contains("current")) {
        // Keyed by payment method, so if a method is listed twice the later amount replaces the
        // earlier one.
        std::map<std::string, nurv::Money> current;
        for (const nurv::Json& entry : request.at("current")) {
            current[entry.at("payment_method").get<std::string>()] =
                nurv::Money::fromRoubles(entry.at("amount").get<double>());
        }
        c.current = current;
    }
    if (request.contains("adjustment")) c.adjustmentMethod = request.at("adjustment").get<std::string>();
    const nurv::CorrectionMoney m =
        nurv::decideCorrectionMoney(c, nurv::Money::fromRoubles(request.at("stored_total").get<double>()),
                                    nurv::Money::fromRoubles(request.at("stored_paid").get<double>()),
                                    request.at("stored_method").get<std::string>());
    // The balance change and the cashback are computed after the decision, because both depend on
    // it: the cashback uses the new payment status, not a stored one.
    return nurv::Json::object(
        {{"total", c.total.roubles()},
         {"refund", m.refund.roubles()},
         {"surcharge", m.surcharge.roubles()},
         {"paid", m.newPaid.roubles()},
         {"compensation", optionalText(m.compensationMethod)},
         {"method", optionalText(m.paymentMethod)},
         {"status", m.paymentStatus},
         {"balance", nurv::correctionBalanceChange(c, m).roubles()},
         {"cashback",
          nurv::correctionTargetCashback(c.services, request.at("club_card").get<bool>(), m.paymentStatus).roubles()}});
}

// Chooses the handler by "op". A name that matches none of the branches is handled as a
// correction.
nurv::Json answer(const nurv::Json& request) {
    const std::string op = request.at("op").get<std::string>();
    if (op == "total") {
        return nurv::Json::object(
            {{"total", nurv::repairLinesTotal(request.at("services"), request.at("parts")).roubles()}});
    }
    if (op == "distribute") {
        std::vector<nurv::RepairServiceLine> lines;
        for (const nurv::Json& line : request.at("lines")) {
            // All lines share the same placeholder ids and name, so the script matches the
            // returned prices to its lines by position.
            lines.push_back({"l", "s", "n", line.at("qty").get<double>(),
                             nurv::Money::fromRoubles(line.at("price").get<double>())});
        }
        nurv::Json prices = nurv::Json::array();
        for (const nurv::RepairServiceLine& line :
             nurv::distributeAmountOntoLines(lines, nurv::Money::fromRoubles(request.at("amount").get<double>()))) {
            prices.push_back(line.price.roubles());
        }
        return nurv::Json::object({{"prices", prices}});
    }
    if (op == "prepayment") return answerPrepayment(request);
    if (op == "issue") return answerIssue(request);
    if (op == "cancel") return answerCancel(request);
    return answerCorrection(request);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        nurv::Json reply;
        // Parsing is inside the try as well, so a malformed line or a missing key gives an error
        // answer and the loop goes on. Each request line therefore gets one reply.
        try {
            reply = answer(nurv::Json::parse(line));
        } catch (const std::exception& error) {
            reply = nurv::Json::object({{"error", error.what()}});
        }
        // dump() without an indent stays on one line, and the flush lets a script that waits for
        // each answer before sending the next request go on.
        std::cout << reply.dump() << '\n' << std::flush;
    }
    return 0;
}
