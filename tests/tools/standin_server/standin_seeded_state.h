#pragma once
// The stand-in's organisation fresh from its seed in a temporary state file,
// with commands and submissions built as the application builds them.

#include "standin_operations.h"
#include "standin_state.h"

#include "core/json/canonical_json.h"
#include "sync/transport/operations_v1_submit.h"

#include <gtest/gtest.h>

#include "support/standin_process.h"
#include "support/standin_seed_ids.h"
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

// Text that does not parse comes back as a null Json, not an exception, so callers check
// is_object() first.
inline Json readStandinSeed() {
    std::ifstream stream(StandinProcess::executable().parent_path() / "standin_seed.json");
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return tryParseJson(text).value_or(Json());
}

// Fixed so that dates derived from the seed are the same on every run; rentalCreate() spells out
// the same moment and must move with it.
inline Instant standinNow() { return *Instant::parseIso8601("2026-12-17T10:30:00Z"); }

class StandinSeededTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_FALSE(StandinProcess::executable().empty());
        seed = readStandinSeed();
        ASSERT_TRUE(seed.is_object());
        state.emplace(standin::StandinState::create(tempPath("state.json"),
                                                    standin::stateFromSeed(seed, standinNow(), "20261217-0a1b2c3d")));
    }
    // Returns copies, so rows taken before a command can be compared with those after it.
    std::vector<standin::StoredEntity> all(const std::string& type) const {
        std::vector<standin::StoredEntity> rows;
        for (const standin::StoredEntity& e : state->changesAfter(0, 100000))
            if (e.type == type) rows.push_back(e);
        return rows;
    }
    static Instant at(const Json& payload, const char* key) {
        return Instant::parseIso8601(payload.at(key).get<std::string>()).value();
    }
    // The kind and id go in before hashing, so the hash covers them: event "7" gives "op-7" as
    // both operation_id and payload id.
    static Json command(const std::string& eventId, const std::string& kind, Json payload) {
        payload["kind"] = kind;
        payload["id"] = "op-" + eventId;
        return {{"event_id", eventId}, {"operation_id", "op-" + eventId},
                {"kind", kind},        {"operation", "create"},
                {"payload", payload},  {"payload_hash", canonicalJsonSha256(payload)},
                {"revision", 1}};
    }
    // The hash is copied, not recomputed: a payload edited after command() still carries its old
    // one.
    static OutboxSubmission submissionOf(const Json& command) {
        OutboxSubmission s;
        s.id = command.at("event_id");
        s.entity_type = "business_operations";
        s.entity_id = command.at("operation_id");
        s.operation = command.at("operation");
        s.payload = command.at("payload");
        s.payload_hash = command.at("payload_hash");
        s.revision = 1;
        return s;
    }
    // One hour, paid in full: the item price, the total and the cash entry are all 300, so change
    // them together.
    static Json rentalCreate() {
        return {
            {"rental_id", "rent-new"},
            {"point_id", seedId(SeedKind::point, 1)},
            {"client_id", seedId(SeedKind::client, 10)},
            {"employee_id", seedId(SeedKind::employee, 2)},
            {"start_time", "2026-12-17T10:30:00Z"},
            {"planned_end_time", "2026-12-17T11:30:00Z"},
            {"total_amount", 300},
            {"occurred_at", "2026-12-17T10:30:00Z"},
            {"items", Json::array({{{"item_id", "ri-new"}, {"bike_id", seedId(SeedKind::bike, 9)}, {"price", 300}}})},
            {"cash_entries", Json::array({{{"id", "cash-new"}, {"amount", 300}, {"method", "cash"}}})}};
    }

    Json seed;
    std::optional<standin::StandinState> state;
};

}  // namespace nurv::testing
