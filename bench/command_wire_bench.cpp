// The command pipeline's hot paths beside plain JSON work on the same text:
// reading back a stored command with a 60 KiB payload through the envelope
// reader and its digest, and decoding a 1024-change pull answer, each
// against Json::parse, the canonical text and its SHA-256.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/change_pull.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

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
        items.push_back({{"item_id", benchUuid(1000 + i)},
                         {"bike_id", benchUuid(2000 + i)},
                         {"bike_revision", 2147483000 + i},
                         {"tariff_id", benchUuid(3000 + i)},
                         {"tariff_version", 2147483000 + i},
                         {"tariff_sha256", std::string(64, 'a')},
                         {"expected_price_kopecks", 100000}});
        payments.push_back({{"payment_id", benchUuid(4000 + i)}, {"method", "transfer"}, {"amount_kopecks", 100000}});
    }
    std::string comment;
    for (int i = 0; i < 2000; ++i) comment += "\xF0\x9F\x9A\xB2";  // a bicycle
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
    return nurv::Json({{"schema_version", 2},
                       {"cursor", 1024},
                       {"head_cursor", 5000},
                       {"min_cursor", 0},
                       {"has_more", true},
                       {"changes", changes},
                       {"server_time", "2025-03-01T10:00:02Z"}})
        .dump();
}

void plainCanonicalDigest(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        const nurv::Json value = nurv::Json::parse(text);
        benchmark::DoNotOptimize(
            nurv::sha256HexOfText(nurv::canonicalJsonText(value, nurv::CanonicalJsonRules::sortedKeys)));
    }
}

void envelopeOurs(benchmark::State& state) {
    const std::string text = largeCommandText();
    for (auto _ : state) {
        const nurv::CommandEnvelope envelope = nurv::parseCommandEnvelope(nurv::Json::parse(text));
        benchmark::DoNotOptimize(nurv::commandEnvelopeSha256(envelope));
    }
    state.counters["payload_bytes"] = double(nurv::encodeCanonicalJson(nurv::Json::parse(text).at("payload")).size());
}

void envelopeRaw(benchmark::State& state) { plainCanonicalDigest(state, largeCommandText()); }

void pullOurs(benchmark::State& state) {
    const std::string text = largePullText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::decodeChangePullResponse(nurv::Json::parse(text), true));
    }
}

void pullRaw(benchmark::State& state) { plainCanonicalDigest(state, largePullText()); }

}  // namespace

BENCHMARK(envelopeOurs)->Name("CommandEnvelope60KiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(envelopeRaw)->Name("CommandEnvelope60KiB/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(pullOurs)->Name("ChangePull1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pullRaw)->Name("ChangePull1024/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
