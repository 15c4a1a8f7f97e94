// The command pipeline's hot paths beside plain JSON work on the same text:
// reading back a stored command with a 60 KiB payload through the envelope
// reader and its digest, against Json::parse, the same field checks of the
// envelope and its rental payload written out plainly, the canonical text
// and its SHA-256; and decoding a 1024-change pull answer, against
// Json::parse, the canonical text and its SHA-256.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/change_pull.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>

namespace {

// Builds a large command and a large pull answer as JSON text and times the library's readers on
// them against hand-written counterparts. For the command, the plain side checks the envelope,
// then the size and shape of the payload, then its rental rules, and only then takes the digest;
// envelopeRaw confirms before timing that this digest equals the library's. For the pull answer,
// the plain side only parses, writes the canonical text and hashes it. The texts are made once per
// benchmark call, outside the timed loop, while parsing them is part of what is timed. The values
// in the command have to satisfy both readers, so a changed rule or field needs a matching change
// in the builder and in the plain checks.
std::string benchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// A rental create command of about 60 KiB of payload, near its bound: 128
// items, 128 payments and a comment of 2000 four-byte characters.
std::string largeCommandText() {
    nurv::Json items = nurv::Json::array();
    nurv::Json payments = nurv::Json::array();
    for (int i = 0; i < 128; ++i) {
        // Items, bikes, tariffs and payments take their ids from ranges 1000 apart, and with 128
        // of each the ranges do not meet. The revisions end at 2147483000 + 127 = 2147483127, ten
        // digits long yet still under the limit of 2147483647.
        items.push_back({{"item_id", benchUuid(1000 + i)},
                         {"bike_id", benchUuid(2000 + i)},
                         {"bike_revision", 2147483000 + i},
                         {"tariff_id", benchUuid(3000 + i)},
                         {"tariff_version", 2147483000 + i},
                         {"tariff_sha256", std::string(64, 'a')},
                         {"expected_price_kopecks", 100000}});
        payments.push_back({{"payment_id", benchUuid(4000 + i)}, {"method", "transfer"}, {"amount_kopecks", 100000}});
    }
    // Each character takes four bytes, so the comment adds 8000 bytes while counting as 2000 code
    // points, exactly the most that plainRentalPayloadValid accepts.
    std::string comment;
    for (int i = 0; i < 2000; ++i) comment += "\xF0\x9F\x9A\xB2";  // a bicycle
    // The total has to equal the sum of the item prices, 128 * 100000 = 12800000, and the payments
    // add up to the same amount. The operation ids in client_evidence are null, which is what
    // allows the command's dependencies to be empty.
    const nurv::Json payload = {{"rental_id", benchUuid(1)},
                                {"client_id", benchUuid(2)},
                                {"client_revision", 3},
                                {"responsible_employee_id", benchUuid(3)},
                                {"shift_id", nullptr},
                                {"started_at", "2025-03-01T10:00:00Z"},
                                {"duration_minutes", 120},
                                {"schedule_sha256", std::string(64, 'b')},
                                {"club_card_applied", false},
                                {"client_evidence",
                                 {{"consent_id", benchUuid(4)},
                                  {"card_issue_id", nullptr},
                                  {"card_activation_id", nullptr},
                                  {"client_create_operation_id", nullptr},
                                  {"consent_operation_id", nullptr},
                                  {"card_activation_operation_id", nullptr}}},
                                {"items", items},
                                {"expected_total_kopecks", 128 * 100000},
                                {"payments", payments},
                                {"deposit", nullptr},
                                {"comment", comment}};
    const nurv::Json command = {{"operation_id", benchUuid(9)},
                                {"contract", "rental.create.v3"},
                                {"organization_id", benchUuid(10)},
                                {"point_id", benchUuid(11)},
                                {"actor_user_id", benchUuid(12)},
                                {"actor_employee_id", benchUuid(13)},
                                {"device_id", benchUuid(14)},
                                {"occurred_at", "2025-03-01T10:00:00+00:00"},
                                {"client_sequence", 17},
                                {"expected_revision", nullptr},
                                {"dependencies", nurv::Json::array()},
                                {"payload", payload},
                                {"client_version", "desktop-2.14.0"},
                                {"schema_version", 1}};
    return command.dump();
}

// A schema 2 answer of 64 operations of 16 changes each.
std::string largePullText() {
    nurv::Json changes = nurv::Json::array();
    for (int i = 0; i < 1024; ++i) {
        // Integer division puts 16 changes in a row under one operation, and the remainder numbers
        // them from 1. For i = 17 that gives operation 101, change_index 2 and cursor 18; the last
        // change, i = 1023, belongs to operation 163 with index 16.
        const int operation = 100 + i / 16;
        changes.push_back({{"cursor", i + 1},
                           {"organization_id", benchUuid(10)},
                           {"point_id", benchUuid(11)},
                           {"operation_id", benchUuid(operation)},
                           {"source_kind", "command"},
                           {"source_command_id", benchUuid(operation)},
                           {"change_index", i % 16 + 1},
                           {"change_count", 16},
                           {"entity_type", "rental_item"},
                           {"entity_id", benchUuid(5000 + i)},
                           {"operation", "upsert"},
                           {"revision", 3},
                           {"payload",
                            {{"status", "active"},
                             {"bike_id", benchUuid(6000 + i)},
                             {"price_kopecks", 150000},
                             {"note", "Выдан с замком"}}},
                           {"tombstone", false},
                           {"occurred_at", "2025-03-01T10:00:00Z"},
                           {"changed_at", "2025-03-01T10:00:01.5Z"},
                           {"source_device_id", benchUuid(14)}});
    }
    // The page agrees with its changes: cursor 1024 is that of the last change, and head_cursor
    // 5000 lies beyond it, so has_more is true.
    return nurv::Json({{"schema_version", 2},
                       {"cursor", 1024},
                       {"head_cursor", 5000},
                       {"min_cursor", 0},
                       {"has_more", true},
                       {"changes", changes},
                       {"server_time", "2025-03-01T10:00:02Z"}})
        .dump();
}

// Does no field checks at all; the work per pass is one parse, one canonical write with sorted
// keys and one SHA-256.
void plainCanonicalDigest(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        const nurv::Json value = nurv::Json::parse(text);
        benchmark::DoNotOptimize(
            nurv::sha256HexOfText(nurv::canonicalJsonText(value, nurv::CanonicalJsonRules::sortedKeys)));
    }
}

// Accepts only the 36-character form with dashes at 8, 13, 18 and 23 and lowercase hex elsewhere,
// so an id in capitals is refused. Version and variant digits are not looked at.
bool plainIsUuid(const nurv::Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Exactly 64 lowercase hex digits. The type is tested first because get_ref throws on a value that
// is not a string.
bool plainIsSha256(const nurv::Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().size() != 64) return false;
    for (char c : value.get_ref<const std::string&>())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Both bounds are included, and a number written as 3.0 is refused because it is not stored as an
// integer. An unsigned value above INT64_MAX turns negative in the conversion and so falls below
// low, which is 0 or 1 in the calls here.
bool plainInRange(const nurv::Json& value, std::int64_t low, std::int64_t high) {
    return value.is_number_integer() && value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
}

// Equal size together with the presence of every listed key means exactly this set of keys: an
// extra key fails on the size, a renamed one on contains. The listed names have to be distinct for
// that to hold.
bool plainHasKeys(const nurv::Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    for (const char* key : keys)
        if (!object.contains(key)) return false;
    return true;
}

// Depth and value count bounds and finite numbers over the whole payload.
bool plainPayloadBounded(const nurv::Json& value, int depth, int& nodes) {
    // nodes is shared by the whole walk, while depth grows only along one branch. The command
    // built above counts 1 + 15 + 6 + 128 * 8 + 128 * 4 = 1558 values and reaches depth 3. Testing
    // before the descent ends the recursion as soon as either bound is passed.
    if (depth > 20 || ++nodes > 4096) return false;
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        for (const nurv::Json& child : value)
            if (!plainPayloadBounded(child, depth + 1, nodes)) return false;
    }
    return true;
}

// A field with a wrong value gives false, while a field missing from the payload makes at() throw.
// The caller runs plainPayloadBounded first, so the loops below work on a bounded number of
// values.
bool plainRentalPayloadValid(const nurv::Json& payload, const nurv::Json& dependencies) {
    if (!payload.is_object()) return false;
    const nurv::Json& evidence = payload.at("client_evidence");
    if (!plainIsUuid(payload.at("rental_id")) || !plainIsUuid(payload.at("client_id")) ||
        !plainInRange(payload.at("client_revision"), 1, 2147483647) ||
        !plainIsUuid(payload.at("responsible_employee_id")) ||
        !nurv::Instant::parseIso8601(payload.at("started_at").get<std::string>()) ||
        !plainInRange(payload.at("duration_minutes"), 1, 43200) || !plainIsSha256(payload.at("schedule_sha256")) ||
        !payload.at("club_card_applied").is_boolean() ||
        !plainHasKeys(evidence, {"consent_id", "card_issue_id", "card_activation_id", "client_create_operation_id",
                                 "consent_operation_id", "card_activation_operation_id"}) ||
        !plainIsUuid(evidence.at("consent_id"))) {
        return false;
    }
    // An operation the evidence refers to has to be listed among the command's dependencies as
    // well; null means there is none. The other ids in the evidence are not held to this.
    for (const char* key : {"client_create_operation_id", "consent_operation_id", "card_activation_operation_id"}) {
        const nurv::Json& id = evidence.at(key);
        if (!id.is_null() &&
            (!plainIsUuid(id) || std::find(dependencies.begin(), dependencies.end(), id) == dependencies.end()))
            return false;
    }
    std::set<std::string> itemIds;
    std::set<std::string> bikeIds;
    std::int64_t itemsTotal = 0;
    // insert().second is false for a value already in the set, so an item or bike listed twice is
    // refused. The id check stands before each insert because get<std::string>() throws on a value
    // that is not a string.
    for (const nurv::Json& item : payload.at("items")) {
        if (!plainHasKeys(item, {"item_id", "bike_id", "bike_revision", "tariff_id", "tariff_version", "tariff_sha256",
                                 "expected_price_kopecks"}) ||
            !plainIsUuid(item.at("item_id")) || !itemIds.insert(item.at("item_id").get<std::string>()).second ||
            !plainIsUuid(item.at("bike_id")) || !bikeIds.insert(item.at("bike_id").get<std::string>()).second ||
            !plainInRange(item.at("bike_revision"), 0, 2147483647) || !plainIsUuid(item.at("tariff_id")) ||
            !plainInRange(item.at("tariff_version"), 1, 2147483647) || !plainIsSha256(item.at("tariff_sha256")) ||
            !plainInRange(item.at("expected_price_kopecks"), 0, 999999999999)) {
            return false;
        }
        // The sum cannot overflow: an item counts as 8 values, so the bound of 4096 allows fewer
        // than 512 items, and 512 times 999999999999 is about 5.1e14, far below the 64-bit limit.
        itemsTotal += item.at("expected_price_kopecks").get<std::int64_t>();
    }
    std::set<std::string> paymentIds;
    std::int64_t paid = 0;
    for (const nurv::Json& payment : payload.at("payments")) {
        const nurv::Json& method = payment.at("method");
        if (!plainHasKeys(payment, {"payment_id", "method", "amount_kopecks"}) ||
            !plainIsUuid(payment.at("payment_id")) ||
            !paymentIds.insert(payment.at("payment_id").get<std::string>()).second ||
            !(method == "cash" || method == "card" || method == "transfer") ||
            !plainInRange(payment.at("amount_kopecks"), 1, 999999999999)) {
            return false;
        }
        // Payments have no upper limit of their own beyond the single amount; their sum is
        // compared with the total once all have been read.
        paid += payment.at("amount_kopecks").get<std::int64_t>();
    }
    const nurv::Json& total = payload.at("expected_total_kopecks");
    const nurv::Json& comment = payload.at("comment");
    // The item prices have to match the total exactly, while the payments may stay below it. The
    // range test comes first so that get() only runs on an integer. The comment is checked as
    // UTF-8 before its code points are counted, and the limit is in characters, not bytes.
    return plainInRange(total, 0, 999999999999) && itemsTotal == total.get<std::int64_t>() &&
           paid <= total.get<std::int64_t>() &&
           (comment.is_null() || (comment.is_string() && nurv::isValidUtf8(comment.get<std::string>()) &&
                                  nurv::codePointCount(comment.get<std::string>()) <= 2000));
}

// The stored command read back plainly: its fields and payload checked, then
// the SHA-256 of its canonical text; nothing when a check fails.
std::optional<std::string> plainEnvelopeDigest(const std::string& text) {
    const nurv::Json command = nurv::Json::parse(text);
    // With the key set confirmed here, the at() calls on the command below cannot fail on a
    // missing field.
    if (!plainHasKeys(command, {"operation_id", "contract", "organization_id", "point_id", "actor_user_id",
                                "actor_employee_id", "device_id", "occurred_at", "client_sequence", "expected_revision",
                                "dependencies", "payload", "client_version", "schema_version"}))
        return std::nullopt;
    // All six have to be ids, the employee included, so a command whose actor_employee_id is null
    // is refused by this reader.
    for (const char* key :
         {"operation_id", "organization_id", "point_id", "actor_user_id", "actor_employee_id", "device_id"}) {
        if (!plainIsUuid(command.at(key))) return std::nullopt;
    }
    const nurv::Json& payload = command.at("payload");
    int nodes = 0;
    // The order is deliberate in effect: the conditions run left to right and stop at the first
    // failure, so the walk over the payload bounds its size before the rental rules loop over it.
    // The canonical encoding, which writes the whole payload out, comes last and is limited to
    // 65536 bytes.
    if (command.at("contract") != "rental.create.v3" || !command.at("expected_revision").is_null() ||
        !nurv::Instant::parseIso8601(command.at("occurred_at").get<std::string>()) ||
        !plainInRange(command.at("client_sequence"), 0, INT64_MAX) || command.at("schema_version") != 1 ||
        !command.at("dependencies").is_array() || !plainPayloadBounded(payload, 0, nodes) ||
        !plainRentalPayloadValid(payload, command.at("dependencies")) ||
        nurv::encodeCanonicalJson(payload).size() > 65536) {
        return std::nullopt;
    }
    // The digest covers the whole command, not just the payload, with keys sorted at writing, so
    // the order of keys in the stored text does not affect it.
    return nurv::sha256HexOfText(nurv::canonicalJsonText(command, nurv::CanonicalJsonRules::sortedKeys));
}

void envelopeOurs(benchmark::State& state) {
    const std::string text = largeCommandText();
    for (auto _ : state) {
        const nurv::CommandEnvelope envelope = nurv::parseCommandEnvelope(nurv::Json::parse(text));
        benchmark::DoNotOptimize(nurv::commandEnvelopeSha256(envelope));
    }
    // Measured after the loop, so it adds nothing to the time. The counter shows how near the
    // payload comes to the 65536 bytes that the plain reader allows.
    state.counters["payload_bytes"] = double(nurv::encodeCanonicalJson(nurv::Json::parse(text).at("payload")).size());
}

void envelopeRaw(benchmark::State& state) {
    // The comparison below also catches a plain reader that refuses the command, since an empty
    // optional is unequal to any string. It runs before the loop and is not timed.
    const std::string text = largeCommandText();
    // The plain reading accepts the command and gives our digest.
    if (plainEnvelopeDigest(text) != nurv::commandEnvelopeSha256(nurv::parseCommandEnvelope(nurv::Json::parse(text))))
        state.SkipWithError("the plain reading differs from ours");
    for (auto _ : state) benchmark::DoNotOptimize(plainEnvelopeDigest(text));
}

// Times the parse and the decoding together; the decoded answer is dropped after each pass without
// a digest being asked for here.
void pullOurs(benchmark::State& state) {
    const std::string text = largePullText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::decodeChangePullResponse(nurv::Json::parse(text), true));
    }
}

// The text is a temporary that lives until plainCanonicalDigest returns, so the reference it
// receives stays valid through the loop.
void pullRaw(benchmark::State& state) { plainCanonicalDigest(state, largePullText()); }

}  // namespace

// The two sides of a pair share the name before the slash and the unit, so their times can be read
// against each other.
BENCHMARK(envelopeOurs)->Name("CommandEnvelope60KiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(envelopeRaw)->Name("CommandEnvelope60KiB/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(pullOurs)->Name("ChangePull1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pullRaw)->Name("ChangePull1024/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Qt takes argc by reference and removes the arguments it recognises, so the benchmark runner
    // below sees what is left.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
