// Reads drawer cases as JSON on stdin and writes, per case, the drawer the
// next shift command observes and what the close makes of each count, as
// JSON on stdout. A case is a point's stored server drawer, its cache rows
// and its outbox events (delivered or not) in a real main database in the
// folder given as the first argument.

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/database/main_database.h"

#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "support/data_location.h"

namespace {

using nurv::Json;

// An exception pointer cannot be looked into directly, so it is thrown again and caught by type.
// The pointer must not be null, and an exception not derived from std::exception passes on to the
// caller.
std::string failureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Finds the decision a count allows by trying. With 1000 expected, a count of 1000 passes as
// "matches", while 900 is refused there and tried again as "discrepancy". If that is refused too,
// or the count is negative, the outer handler returns the message as the refusal.
Json closeOf(double counted, double expected) {
    try {
        const nurv::Money count = nurv::requireNonNegativeCount(nurv::Money::fromRoubles(counted));
        std::string decision = "matches";
        try {
            nurv::requireDecisionMatchesCount(decision, count, nurv::Money::fromRoubles(expected));
        } catch (const std::exception&) {
            decision = "discrepancy";
            nurv::requireDecisionMatchesCount(decision, count, nurv::Money::fromRoubles(expected));
        }
        return {{"decision", decision}};
    } catch (const std::exception& error) {
        return {{"refusal", error.what()}};
    }
}

Json drawerAnswer(nurv::EntityCacheStore& store, nurv::SqliteDatabase& db, const Json& input) {
    // Each case on its own point, without the rows of the cases before.
    db.execute("DELETE FROM next_outbox_events");
    db.execute("DELETE FROM next_entity_cache");
    const std::string point = input.at("point").get<std::string>();
    nurv::CashDrawerSnapshot snapshot;
    snapshot.point_id = point;
    snapshot.initialized = true;
    snapshot.current_amount = nurv::Money::fromRoubles(input.at("current").get<double>());
    // A case gives only the current amount, so the opening amount is set to the same value.
    snapshot.opening_amount = snapshot.current_amount;
    snapshot.drawer_version = input.at("version").get<std::int64_t>();
    snapshot.drawer_hash = input.at("hash").get<std::string>();
    snapshot.observed_at = nurv::Instant::fromMillisSinceEpoch(1767225600000);
    nurv::saveAuthoritativeDrawerSnapshot(db, snapshot);
    // The rows are written through the transaction's own handle and are committed together, before
    // any event is added.
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& tx) {
        for (const Json& row : input.at("rows"))
            store.upsertEntityCacheRow(tx, std::nullopt, row.at("id").get<std::string>(),
                                       row.at("type").get<std::string>(), row.at("payload"), 1, "upsert");
    });
    std::int64_t sequence = 0;
    for (const Json& event : input.at("events")) {
        ++sequence;
        // The sequence is one above the highest in the table, and COALESCE makes it start at 1
        // after the clearing above. Events are thus chained in the order the case lists them,
        // although they all carry the same time.
        db.execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
            "status, created_at, updated_at, local_sequence) VALUES (?, ?, ?, 'upsert', ?, 'h', ?, "
            "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', (SELECT COALESCE(MAX(local_sequence), 0) + 1 "
            "FROM next_outbox_events))",
            {event.at("event_id"), event.at("type"), event.at("id"), event.at("payload").dump(), event.at("status")});
    }
    Json answer = Json::object();
    double expected = 0;
    // A refused projection leaves no expected amount to compare counts with, so the answer then
    // holds the refusal alone and no closes.
    try {
        expected =
            nurv::readServerDrawerForCommand(store, nurv::RentalPoint{1, "Центр", point}).current_amount.roubles();
        answer["expected"] = expected;
    } catch (...) {
        answer["refusal"] = failureOf(std::current_exception());
        return answer;
    }
    Json closes = Json::array();
    // Every count is tried against the same projected drawer; a close tried here writes nothing,
    // so the order of the counts does not matter.
    for (const Json& count : input.at("counts")) closes.push_back(closeOf(count.get<double>(), expected));
    answer["closes"] = closes;
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    // The folder is required because the database is a real one on disk; without it the exit code
    // is 2 and stdin is left unread.
    if (argc < 2) {
        std::cerr << "usage: drawer_chain_oracle_harness <folder>\n";
        return 2;
    }
    nurv::MainDatabase database(nurv::testing::dataLocationIn(argv[1]));
    nurv::EntityCacheStore store(database, nurv::Clock::system());
    // The store is opened before the handle is taken. That handle refers to the database's own
    // connection, so it is usable only until the close at the end.
    store.openPrepared();
    nurv::SqliteDatabase& db = *database.open();
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    Json answers = Json::array();
    // All cases share one database, which is why drawerAnswer clears the outbox and the cache at
    // its start.
    for (const Json& input : Json::parse(text)) answers.push_back(drawerAnswer(store, db, input));
    std::cout << answers.dump() << "\n";
    database.open()->close();
    return 0;
}
