// Every stand-in handler that writes cash rows, read from the stand-in's
// sources: the functions whose body writes a cash_operations row (through
// writeCashLines, a write or merge of "cash_operations", or a restatement
// that keeps other shifts), and every function that calls one, reached from
// the operation kinds' tables and the routes. Each such kind and route has
// its closed-shift case in a table test, or writes only new rows, which the
// stand-in keeps out of closed shifts for every operation (CashRowsGuard):
// a handler that is in neither list fails here, as a made-up one does.

#include "standin_cash_drawer.h"
#include "standin_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "standin_seeded_state.h"

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The functions of a formatted source, name -> body: a definition starts at
// column 0 (a free function) or 4 (a method) with a type and `name(`, runs
// to the line that ends with `{` (a line ending with `;` first makes it a
// declaration or a statement) and ends at the line holding only `}` at its
// column (a one-line function is its line).
std::multimap<std::string, std::string> functionsOf(const std::string& text) {
    static const std::regex definition(
        R"(^( {0,4})(?:static |inline |virtual |const )*[A-Za-z_][\w:<>,]*(?:<[^()]*>)?[ *&]+([A-Za-z_]\w*)\()");
    static const std::set<std::string> keywords = {"return", "if", "for", "while", "switch", "else", "throw", "case"};
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::multimap<std::string, std::string> functions;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::smatch match;
        if (!std::regex_search(lines[at], match, definition) || keywords.contains(match[2].str())) continue;
        const std::string indent = match[1].str();
        if (lines[at].ends_with("}") && lines[at].find('{') != std::string::npos) {
            functions.emplace(match[2].str(), lines[at].substr(lines[at].find('{')));
            continue;
        }
        std::size_t open = at;
        while (open < lines.size() && !lines[open].ends_with("{") && !lines[open].ends_with(";")) ++open;
        if (open >= lines.size() || lines[open].ends_with(";")) continue;
        std::string body;
        std::size_t end = open + 1;
        for (; end < lines.size() && lines[end] != indent + "}"; ++end) body += lines[end] + "\n";
        functions.emplace(match[2].str(), body);
        at = end;
    }
    return functions;
}

bool writesCashRowsItself(const std::string& body) {
    if (body.find("writeCashLines(") != std::string::npos || body.find("KeepingOtherShifts(") != std::string::npos)
        return true;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"cash_operations\"") != std::string::npos &&
            (line.find("writeEntity(") != std::string::npos || line.find("mergeEntity(") != std::string::npos))
            return true;
    }
    return false;
}

// The kinds ("kind:<kind>") and routes ("route:<method> <path>") whose
// handler writes cash rows, over the sources' texts.
std::set<std::string> cashRowWriters(const std::vector<std::string>& sources) {
    std::multimap<std::string, std::string> functions;
    for (const std::string& text : sources) functions.merge(functionsOf(text));
    std::set<std::string> writers;
    for (const auto& [name, body] : functions)
        if (writesCashRowsItself(body)) writers.insert(name);
    static const std::regex call(R"(\b([A-Za-z_]\w*)\()");
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, body] : functions) {
            if (writers.contains(name)) continue;
            for (std::sregex_iterator it(body.begin(), body.end(), call), none; it != none; ++it) {
                if (!writers.contains((*it)[1].str())) continue;
                writers.insert(name);
                grew = true;
                break;
            }
        }
    }
    std::set<std::string> entries;
    // A kind's handler, or a wrapper template over it (`wrapper<handler>`).
    static const std::regex kind(R"re(\{"([a-z][a-z0-9_]*)",\s*(?:[A-Za-z_]\w*<)?([A-Za-z_]\w*)>?\})re");
    static const std::regex route(R"re(table\.add\("([A-Z]+)",\s*"([^"]+)"[^;]*?return ([A-Za-z_]\w*)\()re");
    for (const std::string& text : sources) {
        for (std::sregex_iterator it(text.begin(), text.end(), kind), none; it != none; ++it)
            if (writers.contains((*it)[2].str())) entries.insert("kind:" + (*it)[1].str());
        for (std::sregex_iterator it(text.begin(), text.end(), route), none; it != none; ++it)
            if (writers.contains((*it)[3].str())) entries.insert("route:" + (*it)[1].str() + " " + (*it)[2].str());
    }
    return entries;
}

std::vector<std::string> standinSources() {
    std::vector<std::string> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(NURV_STANDIN_SOURCE_DIR))
        if (entry.path().extension() == ".cpp") sources.push_back(readText(entry.path()));
    return sources;
}

// The writers whose restatement, cancellation or deletion of rows a table
// case runs over a closed shift's row, with the test that holds the case.
const std::map<std::string, std::string> kClosedShiftCases = {
    {"kind:rental_admin_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:rental_club_card_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:rental_update", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:repair_financial_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:repair_payment_method_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:cash_operation_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:payroll_advance_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"kind:salary_payout_payment_correction", "StandinClosedShiftPaymentsTest.EachWriter…"},
    {"route:POST /api/operational-deletions/preview", "StandinDeletionClosedShiftTest.AClosedShiftsRowStays…"},
    {"route:POST /api/operational-deletions/execute", "StandinDeletionClosedShiftTest.AClosedShiftsRowStays…"},
    {"route:POST /api/operational-deletions/rental-annulment/preview", "StandinDeletionClosedShiftTest.AnAnnulment…"},
    {"route:POST /api/operational-deletions/rental-annulment/execute", "StandinDeletionClosedShiftTest.AnAnnulment…"},
};

// The writers that write the rows the operation's payload or the handler
// names, into the operation's (open) shift, restating none of another
// shift: a line that would write into a closed shift or rewrite one of its
// rows is refused for every operation (CashRowsGuard, the tests below).
const std::set<std::string> kNamedRowsOnly = {
    "kind:booking_activate",
    "kind:cash_drawer_adjustment",
    "kind:client_debt_create",
    "kind:client_debt_payment",
    "kind:partial_rental_return",
    "kind:payroll_advance",
    "kind:rental_close",
    "kind:rental_create",
    "kind:rental_partial_close",
    "kind:rental_payment_method_correction",
    "kind:rental_reopen",
    "kind:repair_aggregate_save",
    "kind:repair_cancel",
    "kind:repair_issue",
    "kind:repair_prepayment",
    "kind:salary_payout",
    "kind:shop_sale",
    "kind:shop_sale_correction",
    "route:POST /api/partner-rentals/partners/{}/payouts",
};

std::vector<std::string> unlisted(const std::set<std::string>& writers) {
    std::vector<std::string> missing;
    for (const std::string& writer : writers)
        if (!kClosedShiftCases.contains(writer) && !kNamedRowsOnly.contains(writer)) missing.push_back(writer);
    return missing;
}

TEST(StandinCashWritersTest, EveryHandlerThatWritesCashRowsHasItsClosedShiftCase) {
    const std::set<std::string> writers = cashRowWriters(standinSources());
    // The reading finds what it must: the kinds and routes this batch mends.
    for (const char* known : {"kind:salary_payout_payment_correction", "kind:shop_sale", "kind:payroll_advance",
                              "route:POST /api/operational-deletions/rental-annulment/execute"})
        EXPECT_TRUE(writers.contains(known)) << known;
    EXPECT_EQ(unlisted(writers), std::vector<std::string>{});
    for (const auto& [writer, test] : kClosedShiftCases) EXPECT_TRUE(writers.contains(writer)) << writer;
    for (const std::string& writer : kNamedRowsOnly) EXPECT_TRUE(writers.contains(writer)) << writer;
}

// A made-up handler that rewrites cash rows, registered in a kind table,
// and a made-up route that cancels them, are found and fail the check.
TEST(StandinCashWritersTest, AMadeUpCashWriterFailsTheCheck) {
    std::vector<std::string> sources = standinSources();
    sources.push_back(R"(
namespace {

void cancelRow(OperationRun& run, const StoredEntity& row) {
    run.state.writeEntity("cash_operations", row.id, row.payload, "upsert", run.now);
}

Json rentalRefundRewrite(OperationRun& run) {
    cancelRow(run, requireLiveEntity(run.state, "cash_operations", "x", "code", "message"));
    return Json::object();
}

class MadeUpReads {
    void install(StandinRouteTable& table) {
        table.add("POST", "/api/made-up/cancel", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return cancelAll(c); });
    }
    ServerResponse cancelAll(const RouteCall& call) {
        writeCashLines(run, Json::array());
        return ServerResponse::json(200, Json::object());
    }
};

}  // namespace

const std::vector<OperationKindEntry>& madeUpOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"rental_refund_rewrite", rentalRefundRewrite},
    };
    return kinds;
}
)");
    EXPECT_EQ(unlisted(cashRowWriters(sources)),
              (std::vector<std::string>{"kind:rental_refund_rewrite", "route:POST /api/made-up/cancel"}));
}

// A line of an operation that names a row of a closed shift, or a closed
// shift, is refused with nothing changed: the seeded shift 2 is closed and
// holds the rental 107's payment.
TEST_F(StandinSeededTest, ALineIntoAClosedShiftIsRefusedForEveryOperation) {
    const standin::OperationActor cashier{"u-kassir", "employee", seedId(SeedKind::employee, 2)};
    const std::string rental = seedId(SeedKind::rental, 102);
    const std::string closedRow = seedId(SeedKind::cashOperation, 9);
    const Json paid = state->entity("cash_operations", closedRow)->payload;
    const auto close = [&](const std::string& eventId, Json line) {
        line["type"] = "income";
        line["amount"] = 300;
        line["payment_method"] = "cash";
        line["entity_id"] = rental;
        const Json sent = command(eventId, "rental_close",
                                  Json{{"rental_id", rental},
                                       {"expected_revision", 1},
                                       {"point_id", seedId(SeedKind::point, 1)},
                                       {"shift_id", seedId(SeedKind::shift, 1)},
                                       {"occurred_at", "2026-12-17T10:30:00Z"},
                                       {"cash_entries", Json::array({line})}});
        return standin::applySubmittedCommands(*state, {{"commands", {sent}}}, cashier, standinNow())
            .at("results")
            .at(0);
    };
    const std::int64_t cursor = state->cursor();
    for (const Json& line :
         {Json{{"id", closedRow}}, Json{{"id", "cash-into-closed"}, {"shift_id", seedId(SeedKind::shift, 2)}}}) {
        const Json refused = close("e-" + line.at("id").get<std::string>(), line);
        EXPECT_EQ(refused.value("error", Json::object()).value("code", ""), "closed_shift_cash_rewritten")
            << refused.dump();
        EXPECT_EQ(state->cursor(), cursor);
    }
    EXPECT_EQ(state->entity("cash_operations", closedRow)->payload, paid);
    EXPECT_EQ(close("e-open", Json{{"id", "cash-of-the-open-shift"}}).value("outcome", ""), "applied");
}

}  // namespace
}  // namespace nurv::testing
