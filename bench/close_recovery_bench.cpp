// The rental close recovery scan: one hasRecoverableRentalClose over 500
// stored pending closes (two returned items each, with their shadow, four
// return overlays, runtime audit and one sealed grant), beside the same
// SELECTs in plain sqlite3 calls, each stored JSON digested and checked to be
// in canonical form by a parse and a sorted, blank-free write (a command read
// again, and the grant shared by every close, compared with the text checked
// first). The scan finds every close intact, so each pass reads the same rows.

#include "commands/database/client_pilot_database.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/recovery/rental_close_recovery.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a recovery check on two database files seeded with the same logical rows, one read through
// the library and one through bare SQLite statements. RecoveryBenchFile creates a temporary
// directory, opens the database with a fixed clock and passes it to seedRecoveryBenchFile, which
// writes the rows in one transaction under ids from recoveryBenchUuid. Each benchmark holds its
// file in a static, so seeding happens once and outside the timed loop. The raw side rebuilds ids
// from the same numbering and reads columns by position, so a change to the seeded ids, table
// layout or rows per close has to be followed there too.
constexpr int kRecoveryBenchCloses = 500;
// The organization and device ids are written into the seeded rows and used again as search keys
// on both sides, so seeding and scanning have to share these constants.
constexpr const char* kRecoveryBenchOrg = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr const char* kRecoveryBenchDevice = "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081";
constexpr const char* kRecoveryBenchPoint = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
constexpr const char* kRecoveryBenchUser = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
constexpr const char* kRecoveryBenchGrant = "7a1e2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b";
// The same instant as RecoveryBenchClock::now(): 1740819600000 ms after the epoch is 2025-03-01
// 09:00 UTC. It is also the grant's not_before, which puts the fixed clock at the first moment of
// the grant's window, 24 hours before expires_at.
constexpr const char* kRecoveryBenchAt = "2025-03-01T09:00:00.000Z";
// Written with sorted keys and no blanks because the grant stores the digest of this exact text
// next to its parsed form. A blank added here would change the digest and leave the parsed
// permissions as they were.
constexpr const char* kRecoveryBenchPermissions =
    R"({"rental":{"access":true,"create":true,"delete":false,"edit":true}})";

// Kind 1 operations, 2 rentals, 3 items, 4 bikes, 5 create operations.
std::string recoveryBenchUuid(int kind, int n) {
    // The text is 36 characters and a terminator, so 40 bytes hold it as long as kind is one digit
    // and n has at most 12. Kind 3 with n 7 gives 00000003-0000-4000-8000-000000000007; the kind
    // in the first group keeps equal numbers of different kinds apart.
    char text[40];
    std::snprintf(text, sizeof text, "0000000%d-0000-4000-8000-%012d", kind, n);
    return text;
}

// Time stands still here, so what the database derives from now() does not depend on the day the
// benchmark runs.
class RecoveryBenchClock final : public nurv::Clock {
public:
    nurv::Instant now() const override { return nurv::Instant::fromMillisSinceEpoch(1740819600000); }
    nurv::Duration monotonic() const override { return nurv::Duration::zero(); }
    // Timers still go to the system clock, so a delayed callback can fire although now() never
    // moves. The returned id belongs to that clock, which is why cancel has to be forwarded to it
    // as well.
    nurv::TimerId callAfter(nurv::Duration delay, std::function<void()> callback) override {
        return nurv::Clock::system().callAfter(delay, std::move(callback));
    }
    void cancel(nurv::TimerId id) override { nurv::Clock::system().cancel(id); }
};

// Gives the envelope of close n as a JSON literal, with the ids it carries for its operation,
// rental, items and bikes derived from n. The same n also becomes client_sequence, and the seeding
// reuses it as local_sequence and delivery_order.
nurv::Json recoveryBenchClose(int n) {
    nurv::Json items = nurv::Json::array();
    for (int i = 0; i < 2; ++i) {
        // Numbering by 2 * n + i gives each close its own pair: close 1 takes 2 and 3, close 2
        // takes 4 and 5, close 500 takes 1000 and 1001. No item or bike is therefore returned by
        // two closes.
        items.push_back({{"rental_item_id", recoveryBenchUuid(3, 2 * n + i)},
                         {"expected_revision", 2},
                         {"bike_id", recoveryBenchUuid(4, 2 * n + i)},
                         {"actual_end_at", "2025-03-01T09:58:00Z"}});
    }
    // The parts have to agree with each other. The create operation named as price evidence is
    // also the one dependency, and the rental was paid in full at an unchanged price, 300000 -
    // 300000 = 0, so the settlement delta is zero and the payments list is empty.
    return {{"operation_id", recoveryBenchUuid(1, n)},
            {"contract", "rental.close.v3"},
            {"organization_id", kRecoveryBenchOrg},
            {"point_id", kRecoveryBenchPoint},
            {"actor_user_id", kRecoveryBenchUser},
            {"actor_employee_id", nullptr},
            {"device_id", kRecoveryBenchDevice},
            {"occurred_at", "2025-03-01T10:00:00+00:00"},
            {"client_sequence", n},
            {"expected_revision", 4},
            {"dependencies", nurv::Json::array({recoveryBenchUuid(5, n)})},
            {"payload",
             {{"rental_id", recoveryBenchUuid(2, n)},
              {"scope", "final"},
              {"settlement_basis", "preserve"},
              {"shift_id", nullptr},
              {"returned_items", items},
              {"source_price_evidence",
               {{"create_operation_id", recoveryBenchUuid(5, n)},
                {"schedule_sha256", std::string(64, 'a')},
                {"content_sha256", std::string(64, 'b')}}},
              {"price_assertions",
               {{"previous_total_kopecks", 300000},
                {"previous_paid_kopecks", 300000},
                {"calculated_final_total_kopecks", 300000},
                {"settlement_delta_kopecks", 0}}},
              {"collection", {{"payments", nurv::Json::array()}}},
              {"comment", nullptr}}},
            {"client_version", "desktop-2.14.0"},
            {"schema_version", 1}};
}

// Writes seven rows for each close (a command, a shadow, four overlays and an audit) plus one
// grant and one sequence row, 500 * 7 + 2 = 3502 in all. Most inserts name no columns, so their
// values have to follow the column order of the tables.
void seedRecoveryBenchFile(nurv::SqliteDatabase& db, const nurv::DpapiProtector& protector) {
    using nurv::Json;
    // One transaction around the whole seeding spares a commit for each statement and leaves no
    // half-seeded file if an insert throws.
    db.transaction([&] {
        const Json metadata = {
            {"format", "nurv.offline_actor_grant.v1"},
            {"grant_id", kRecoveryBenchGrant},
            {"organization_id", kRecoveryBenchOrg},
            {"device_id", kRecoveryBenchDevice},
            {"user_id", kRecoveryBenchUser},
            {"point_id", kRecoveryBenchPoint},
            {"point_ids", Json::array({kRecoveryBenchPoint})},
            {"role", "cashier"},
            {"permissions", Json::parse(kRecoveryBenchPermissions)},
            {"permission_snapshot_sha256", nurv::sha256HexOfText(kRecoveryBenchPermissions)},
            {"authorization_context_sha256", std::string(64, 'e')},
            {"policy_version", 1},
            {"device_credential_epoch", 1},
            {"user_authorization_epoch", 1},
            {"allowed_command_kinds", Json::array({"rental.close.v3", "rental.close.v3:final_preserve_no_deposit"})},
            {"issued_at", kRecoveryBenchAt},
            {"not_before", kRecoveryBenchAt},
            {"expires_at", "2025-03-02T09:00:00.000Z"},
            {"accept_until", "2025-03-03T09:00:00.000Z"}};
        // The grant is encoded once and its digest taken of that same string, so the stored text
        // and digest agree. The secret is sealed with the protector the caller passes, which is
        // the one of the database being seeded.
        const std::string grant = nurv::encodePilotCanonicalJson(metadata);
        db.execute("INSERT INTO nurv_v3_offline_grants VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)",
                   {kRecoveryBenchGrant, kRecoveryBenchOrg, kRecoveryBenchDevice, kRecoveryBenchUser, grant,
                    nurv::sha256HexOfText(grant), protector.protect("bench-grant-secret"), kRecoveryBenchAt,
                    kRecoveryBenchAt, "2025-03-02T09:00:00.000Z", "2025-03-03T09:00:00.000Z", kRecoveryBenchAt});
        for (int n = 1; n <= kRecoveryBenchCloses; ++n) {
            // The literal goes through the envelope reader and back before it is encoded, so the
            // stored text is the envelope as the library writes it, not as it was typed above.
            const Json envelope = nurv::commandEnvelopeToJson(nurv::parseCommandEnvelope(recoveryBenchClose(n)));
            const std::string text = nurv::encodePilotCanonicalJson(envelope);
            // This digest goes into the command row and again into each of the close's four
            // overlay rows, tying them to the exact envelope text.
            const std::string digest = nurv::sha256HexOfText(text);
            const Json& id = envelope.at("operation_id");
            const Json& payload = envelope.at("payload");
            db.execute(
                "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
                "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?)",
                {id, kRecoveryBenchOrg, kRecoveryBenchDevice, kRecoveryBenchGrant, text, digest, n, n, kRecoveryBenchAt,
                 kRecoveryBenchAt});
            // The shadow carries the payload of the parsed envelope, so it cannot drift from the
            // command. Its revision, the literal 5 in the insert below, is one above the
            // envelope's expected_revision of 4.
            const std::string shadow = nurv::encodePilotCanonicalJson({{"contract", "rental.close.v3"},
                                                                       {"lane", "nurv_v3_local_pending"},
                                                                       {"operation_id", id},
                                                                       {"payload", payload},
                                                                       {"sync_state", "pending"}});
            db.execute("INSERT INTO nurv_v3_local_projection_shadow VALUES (?, 'rentals', ?, 5, ?, ?, ?, ?, ?)",
                       {kRecoveryBenchOrg, payload.at("rental_id"), shadow, nurv::sha256HexOfText(shadow), id,
                        kRecoveryBenchAt, kRecoveryBenchAt});
            for (const Json& item : payload.at("returned_items")) {
                // Each returned item gets one overlay for itself and one for its bike, so two
                // items make four. Both overlays name the item and the bike; only entity_kind and
                // entity_id differ between them.
                for (const char* kind : {"rental_item", "bike"}) {
                    const Json entity = std::string(kind) == "bike" ? item.at("bike_id") : item.at("rental_item_id");
                    const std::string overlay =
                        nurv::encodePilotCanonicalJson({{"format", "nurv.rental_close_return_overlay.v1"},
                                                        {"organization_id", kRecoveryBenchOrg},
                                                        {"device_id", kRecoveryBenchDevice},
                                                        {"operation_id", id},
                                                        {"rental_id", payload.at("rental_id")},
                                                        {"entity_kind", kind},
                                                        {"entity_id", entity},
                                                        {"rental_item_id", item.at("rental_item_id")},
                                                        {"bike_id", item.at("bike_id")},
                                                        {"expected_revision", item.at("expected_revision")},
                                                        {"actual_end_at", item.at("actual_end_at")},
                                                        {"pending_state", "return_pending"}});
                    // The overlay JSON is the twelfth value, column 11 counted from zero, which is
                    // the position the raw scan checks for canonical form.
                    db.execute(
                        "INSERT INTO nurv_v3_rental_close_return_overlays VALUES "
                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {kRecoveryBenchOrg, kRecoveryBenchDevice, id, payload.at("rental_id"), kind, entity,
                         item.at("rental_item_id"), item.at("bike_id"), item.at("expected_revision"),
                         item.at("actual_end_at"), digest, overlay, nurv::sha256HexOfText(overlay), kRecoveryBenchAt});
                }
            }
            // The operation id comes first because each close forms a group of its own, and the
            // raw scan looks the audit up by operation_group_id with that id. The list of
            // operations in the row accordingly holds just this one.
            db.execute(
                "INSERT INTO nurv_v3_runtime_mutation_audit VALUES (?, 'runtime_typed_mutation_committed', ?, ?, ?, "
                "?, '[\"rental.close.v3\"]', ?, ?, ?, NULL, '2025-03-01T10:00:00.000Z', '2025-03-01T10:00:00.500Z')",
                {id, kRecoveryBenchOrg, kRecoveryBenchDevice, kRecoveryBenchGrant,
                 "[\"" + id.get<std::string>() + "\"]", std::string(64, 'a'), std::string(64, 'b'),
                 std::string(64, 'c')});
        }
        // The stored number is one past the last delivery_order used: the closes take 1 to 500, so
        // this is 501.
        db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                   {kRecoveryBenchOrg, kRecoveryBenchDevice, kRecoveryBenchCloses + 1, kRecoveryBenchAt});
    });
}

// Member order matters. The path is built from dir, so dir has to come first, and the database
// holds a raw pointer to clock, so holder comes last and is destroyed before the clock and before
// the directory is removed.
struct RecoveryBenchFile {
    QTemporaryDir dir;
    std::filesystem::path path;
    RecoveryBenchClock clock;
    std::unique_ptr<nurv::ClientPilotDatabase> holder;

    explicit RecoveryBenchFile(const char* name) : path(std::filesystem::path(dir.path().toStdString()) / name) {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.clock = &clock;
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        holder = std::make_unique<nurv::ClientPilotDatabase>(options);
        // Opening is asynchronous, so waitFor runs it to its end before the seeding uses the
        // database. This needs the application object that main creates.
        seedRecoveryBenchFile(*QCoro::waitFor(holder->openClientPilotDatabaseShared()), holder->protector());
    }
};

void BM_CloseRecoveryScan_ours(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles on an iteration
    // count. The static keeps the seeded file between those calls, and the cost of building it
    // stays outside the loop.
    static RecoveryBenchFile file("ours.db");
    for (auto _ : state) {
        const bool found =
            QCoro::waitFor(nurv::hasRecoverableRentalClose(file.holder.get(), kRecoveryBenchDevice, kRecoveryBenchOrg,
                                                           kRecoveryBenchPoint, kRecoveryBenchUser, true, false));
        if (!found) state.SkipWithError("the scan found no recoverable close");
    }
}
BENCHMARK(BM_CloseRecoveryScan_ours)->Name("CloseRecoveryScan/ours")->Unit(benchmark::kMillisecond);

// Stops the program when a statement does not compile, for instance after a table or column was
// renamed, so that no null statement is ever stepped and timed. The caller owns the statement
// returned.
sqlite3_stmt* recoveryBenchPrepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
}

// Copies the value because SQLite's pointer is valid only until the statement is stepped or reset.
// NULL and empty text both come back as an empty string, and the copy ends at the first zero byte.
std::string recoveryBenchColumn(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Indexes count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because
// the argument can be a temporary, such as the string made from kRecoveryBenchGrant, that is gone
// before the statement is stepped.
void recoveryBenchBind(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A stored JSON text digested, and parsed and written out again with
// sorted keys and no blanks to see that it is in that form; false when not.
bool recoveryBenchCanonicalDigest(const std::string& text) {
    benchmark::DoNotOptimize(nurv::sha256HexOfText(text));
    // nlohmann::json keeps object keys sorted and dump() without an indent writes no blanks, so
    // equality means the stored text was already in that form. Text that is not JSON at all makes
    // parse throw instead of returning false.
    return nlohmann::json::parse(text).dump() == text;
}

// Steps a statement bound to `keys`, checking the text of `digestColumn`
// of each row by recoveryBenchCanonicalDigest; the number of rows, -1000
// when a text is not canonical.
int recoveryBenchRun(sqlite3_stmt* statement, const std::vector<std::string>& keys, int digestColumn = -1) {
    for (std::size_t i = 0; i < keys.size(); ++i) recoveryBenchBind(statement, static_cast<int>(i + 1), keys[i]);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        // Each column is copied out, not just stepped over, so that the cost of fetching the whole
        // row is part of the time.
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            benchmark::DoNotOptimize(recoveryBenchColumn(statement, column));
        if (digestColumn >= 0 && !recoveryBenchCanonicalDigest(recoveryBenchColumn(statement, digestColumn)))
            rows -= 1000;
    }
    // A statement has to be reset before values can be bound to it again, and these statements are
    // reused for every close and every pass.
    sqlite3_reset(statement);
    return rows;
}

void BM_CloseRecoveryScan_raw(benchmark::State& state) {
    static RecoveryBenchFile file("raw.db");
    static sqlite3* db = nullptr;
    static std::vector<sqlite3_stmt*> s;
    // Connection and statements are set up on the first call only and kept for the later ones. The
    // connection is a second one to the file that the holder still has open.
    if (db == nullptr) {
        sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The position in this list is the index used below, s[0] to s[8], so a statement added in
        // the middle shifts all those after it.
        for (const char* sql : {
                 // 0, 1: orphan overlays and shadows
                 "SELECT 1 FROM nurv_v3_rental_close_return_overlays AS o WHERE o.organization_id = ?1 AND "
                 "o.device_id = ?2 AND NOT EXISTS (SELECT 1 FROM nurv_v3_commands AS c WHERE c.operation_id = "
                 "o.operation_id AND c.organization_id = o.organization_id AND c.device_id = o.device_id) LIMIT 1",
                 "SELECT 1 FROM nurv_v3_local_projection_shadow AS s WHERE s.organization_id = ?1 AND "
                 "s.entity_type = 'rentals' AND CASE WHEN json_valid(s.payload_json) THEN "
                 "json_extract(s.payload_json, '$.contract') END = 'rental.close.v3' AND NOT EXISTS (SELECT 1 FROM "
                 "nurv_v3_commands AS c WHERE c.operation_id = s.source_operation_id AND c.organization_id = "
                 "s.organization_id) LIMIT 1",
                 // 2: candidates
                 "SELECT * FROM (SELECT c.*, EXISTS (SELECT 1 FROM nurv_v3_rental_close_return_overlays AS o WHERE "
                 "o.operation_id = c.operation_id AND o.organization_id = c.organization_id AND o.device_id = "
                 "c.device_id) AS has_close_overlay, EXISTS (SELECT 1 FROM nurv_v3_local_projection_shadow AS s "
                 "WHERE s.organization_id = c.organization_id AND s.entity_type = 'rentals' AND "
                 "s.source_operation_id = c.operation_id AND ((CASE WHEN json_valid(c.envelope_json) THEN "
                 "json_extract(c.envelope_json, '$.contract') END) = 'rental.close.v3' OR CASE WHEN "
                 "json_valid(s.payload_json) THEN json_extract(s.payload_json, '$.contract') END = "
                 "'rental.close.v3')) AS has_close_shadow FROM nurv_v3_commands AS c WHERE c.organization_id = ?1 "
                 "AND c.device_id = ?2) WHERE status IN ('pending', 'in_flight', 'retry', 'pending_external', "
                 "'applied', 'duplicate') OR has_close_overlay = 1 OR has_close_shadow = 1 ORDER BY delivery_order",
                 // 3: latest receipt
                 "SELECT * FROM nurv_v3_receipt_events WHERE operation_id = ? ORDER BY receipt_sequence DESC LIMIT 1",
                 // 4: shadow
                 "SELECT * FROM nurv_v3_local_projection_shadow WHERE organization_id = ? AND entity_type = "
                 "'rentals' AND entity_id = ?",
                 // 5: the overlays' command, 6: overlays
                 "SELECT * FROM nurv_v3_commands WHERE operation_id = ? AND organization_id = ? AND device_id = ?",
                 "SELECT * FROM nurv_v3_rental_close_return_overlays WHERE organization_id = ? AND operation_id = ? "
                 "ORDER BY entity_kind, entity_id",
                 // 7: audit, 8: grant
                 "SELECT * FROM nurv_v3_runtime_mutation_audit WHERE operation_group_id = ?",
                 "SELECT * FROM nurv_v3_offline_grants WHERE grant_id = ? AND organization_id = ? AND device_id = ?",
             })
            s.push_back(recoveryBenchPrepare(db, sql));
    }
    const std::string org = kRecoveryBenchOrg;
    const std::string device = kRecoveryBenchDevice;
    for (auto _ : state) {
        // Takes the write lock at the start, so no other connection can change the rows between
        // the SELECTs of one pass.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Both orphan queries find nothing in the seeded file, since every overlay and shadow has
        // its command. Their counts are therefore left out of the total.
        recoveryBenchRun(s[0], {org, device});
        recoveryBenchRun(s[1], {org});
        std::vector<std::string> operations;
        std::vector<std::string> envelopes;
        std::string checkedGrant;
        int rows = 0;
        recoveryBenchBind(s[2], 1, org);
        recoveryBenchBind(s[2], 2, device);
        // Columns 0 and 4 are read as the operation id and the envelope text, which relies on the
        // column order of nurv_v3_commands. The candidates are copied out and the statement reset
        // before the other lookups run. They add nothing to the total, but an envelope that is not
        // canonical takes 1000 off.
        while (sqlite3_step(s[2]) == SQLITE_ROW) {
            operations.push_back(recoveryBenchColumn(s[2], 0));
            envelopes.push_back(recoveryBenchColumn(s[2], 4));
            if (!recoveryBenchCanonicalDigest(envelopes.back())) rows -= 1000;
        }
        sqlite3_reset(s[2]);
        for (std::size_t n = 0; n < operations.size(); ++n) {
            const std::string& operation = operations[n];
            recoveryBenchRun(s[3], {operation});
            // The rental id is rebuilt from the position instead of being read from the payload.
            // This works because the candidates come ordered by delivery_order, which was seeded
            // as n: index 0 is close 1, whose rental is recoveryBenchUuid(2, 1).
            rows += recoveryBenchRun(s[4], {org, recoveryBenchUuid(2, static_cast<int>(n + 1))}, 4);
            recoveryBenchRun(s[3], {operation});
            // The command read again is compared with the one checked.
            recoveryBenchBind(s[5], 1, operation);
            recoveryBenchBind(s[5], 2, org);
            recoveryBenchBind(s[5], 3, device);
            while (sqlite3_step(s[5]) == SQLITE_ROW) rows += recoveryBenchColumn(s[5], 4) == envelopes[n] ? 1 : -1000;
            sqlite3_reset(s[5]);
            rows += recoveryBenchRun(s[6], {org, operation}, 11);
            rows += recoveryBenchRun(s[7], {operation});
            // The grant's text is checked once; the next closes compare it.
            recoveryBenchBind(s[8], 1, kRecoveryBenchGrant);
            recoveryBenchBind(s[8], 2, org);
            recoveryBenchBind(s[8], 3, device);
            while (sqlite3_step(s[8]) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < sqlite3_column_count(s[8]); ++column)
                    benchmark::DoNotOptimize(recoveryBenchColumn(s[8], column));
                const std::string grant = recoveryBenchColumn(s[8], 4);
                // checkedGrant starts empty in each pass, so the first close parses and digests
                // the grant and the other 499 only compare strings. The row is counted before this
                // point, so the shortcut does not lower the total.
                if (grant == checkedGrant) continue;
                if (!recoveryBenchCanonicalDigest(grant)) rows -= 1000;
                checkedGrant = grant;
            }
            sqlite3_reset(s[8]);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // An intact close adds 8: one shadow, one command read again, four overlays, one audit and
        // one grant, which makes 4000 for 500 closes. One text that fails its check leaves 1000 or
        // more missing, so it cannot pass as a full scan.
        if (rows != kRecoveryBenchCloses * 8) state.SkipWithError("the plain scan missed rows");
    }
}
BENCHMARK(BM_CloseRecoveryScan_raw)->Name("CloseRecoveryScan/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the benchmarks run, because they wait for coroutines with
    // QCoro::waitFor, which runs a Qt event loop.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
