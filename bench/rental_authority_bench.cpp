// The rental authority documents at their bounds beside the plain library
// work on the same bytes: an inventory snapshot of 5000 items against
// Json::parse of its text, and a signed tariff schedule of 1024 entries
// against Json::parse and one Ed25519 verification of its signed message.
// Both sides start from the same text; before the timing they are checked
// to read as many items (the last one's id) and entries, and to accept the
// signature; the bench fails otherwise.

#include "core/base/json.h"
#include "core/json/canonical_json.h"
#include "rentals/operations/authority/canonical_utc_time.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// Two pairs of benchmarks time the project's typed parsers against bare library calls on inputs
// built in memory. inventoryText and signedSchedule make the inputs, inventoriesDiffer and
// schedulesDiffer run both sides once and pass short summaries to sidesDiffer, and a timed loop
// starts only when that returns false. Each benchmark function builds and checks its own input
// before its loop, so none of that is timed. The organization and point ids here go into the
// documents and are also what the schedule parser is told to expect.
constexpr const char* kAuthorityBenchOrganization = "0b6c1f0e-5a7d-4c1e-9a3b-2d4e6f8a0c1e";
constexpr const char* kAuthorityBenchPoint = "3f2a9c41-7d6e-4b8a-a1c2-5e7f9d0b3a6c";

// Pads n with zeros to the twelve digits of the last group, so 7 ends in 000000000007. The 36
// characters and the terminator fit the buffer for any int. Callers keep their numbers apart:
// items use 0 to 4999, tariffs 100000 to 101023, and the single ids start at 800000 and 900001.
std::string authorityBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// The items differ only in id, name, inventory number and the child seat, which falls on every
// seventh item: 0, 7, 14 and so on up to 4998, 715 in all.
std::string inventoryText() {
    nurv::Json items = nurv::Json::array();
    for (int i = 0; i < 5000; ++i) {
        items.push_back({{"id", authorityBenchUuid(i)},
                         {"point_id", kAuthorityBenchPoint},
                         {"revision", 12},
                         {"name", "Горный велосипед " + std::to_string(i)},
                         {"category", "adult"},
                         {"status", "available"},
                         {"inventory_number", i},
                         {"size", "M"},
                         {"has_child_seat", i % 7 == 0}});
    }
    // total_count repeats the bound of the loop above by hand, so the two have to change together.
    return nurv::Json({{"format", "nurv.rental_inventory_snapshot.v1"},
                       {"snapshot_id", authorityBenchUuid(900001)},
                       {"organization_id", kAuthorityBenchOrganization},
                       {"point_id", kAuthorityBenchPoint},
                       {"user_id", authorityBenchUuid(900002)},
                       {"device_id", authorityBenchUuid(900003)},
                       {"user_authorization_epoch", 3},
                       {"items", items},
                       {"total_count", 5000},
                       {"complete", true},
                       {"observed_at", "2026-05-01T08:00:00.000Z"},
                       {"selection_requires_revalidation", true}})
        .dump();
}

// The text carries the signature as hex inside the document, while message and signature are the
// same proof kept apart. The raw side verifies these ready bytes, so its time does not include
// building the signed message.
struct SignedScheduleBench {
    std::string text;
    std::string message;
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // Holds exactly one key, which is why the raw side takes begin()->second without looking up an
    // id.
    nurv::SignatureKeyring keyring;
};

// Versions differ only in the tariff id. Open ends are written as explicit JSON nulls, and the
// array call makes point_ids a list of one element.
nurv::Json benchTariffVersion(const std::string& tariffId) {
    return {{"format", "nurv.rental_tariff_version.v1"},
            {"organization_id", kAuthorityBenchOrganization},
            {"tariff_id", tariffId},
            {"publication_id", authorityBenchUuid(800000)},
            {"version", 1},
            {"published_at", "2026-04-30T12:00:00Z"},
            {"effective_from", "2026-05-01T09:00:00Z"},
            {"effective_to", nullptr},
            {"point_ids", nurv::Json::array({kAuthorityBenchPoint})},
            {"definition",
             {{"audience", "standard"},
              {"base_duration_minutes", 60},
              {"billing_mode", "started_periods"},
              {"booking_allowed", true},
              {"club_price_kopecks", 50000},
              {"enabled", true},
              {"extension_club_price_kopecks", 10000},
              {"extension_duration_minutes", 30},
              {"extension_regular_price_kopecks", 15000},
              {"finish_minute_of_day", nullptr},
              {"id", "ct_adult_hourly"},
              {"regular_price_kopecks", 60000},
              {"title", "Почасовой"}}}};
}

// The order of steps matters: the document is complete with its key_id before it is signed, and
// the signature is added afterwards. The signature therefore covers the key id but not itself.
SignedScheduleBench signedSchedule() {
    nurv::Json entries = nurv::Json::array();
    for (int i = 0; i < 1024; ++i) {
        // One id serves both the entry and the version nested in it; effective_from is likewise
        // the same in both.
        const std::string id = authorityBenchUuid(100000 + i);
        entries.push_back({{"tariff_id", id},
                           {"version", 1},
                           {"effective_from", "2026-05-01T09:00:00Z"},
                           {"state", "available"},
                           {"tariff", benchTariffVersion(id)}});
    }
    nurv::Json document = {{"format", "nurv.rental_tariff_schedule.v1"},
                           {"organization_id", kAuthorityBenchOrganization},
                           {"point_id", kAuthorityBenchPoint},
                           {"observed_at", "2026-05-01T08:00:00Z"},
                           {"valid_until", "2026-05-02T08:00:00Z"},
                           {"entries", entries},
                           {"key_id", "bench"}};
    // libsodium has to be initialised before its other calls. A repeated call returns 1 and only a
    // failure is negative, so building the schedule again for the next benchmark passes this test.
    if (sodium_init() < 0) std::abort();
    // A fixed seed gives the same key pair in each run, and since Ed25519 signing is
    // deterministic, the same signature for the same message.
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(3);
    nurv::Ed25519PublicKey publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    SignedScheduleBench bench;
    // The signed bytes are the domain, one newline and the canonical form of the document, not the
    // text that dump() makes below.
    bench.message = std::string(nurv::kTariffScheduleSignatureDomain) + '\n' + nurv::encodeCanonicalJson(document);
    crypto_sign_detached(bench.signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bench.message.data()),
                         bench.message.size(), secretKey.data());
    std::string hex;
    // Two hex digits and the terminator; a byte of 10 becomes "0a". The leading zero keeps the 64
    // signature bytes at 128 characters.
    char digits[3];
    for (unsigned char byte : bench.signature) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    // Added only after signing, because the message above was encoded from the document without
    // this field.
    document["signature_hex"] = hex;
    bench.text = document.dump();
    // The id has to equal the document's key_id.
    bench.keyring = {{"bench", publicKey}};
    return bench;
}

// The items a read found: their count and the last one's id.
std::string itemsRead(std::size_t count, const std::string& lastId) {
    return std::to_string(count) + " items, the last " + lastId;
}

// Returns true when the sides disagree, and the caller then leaves before its loop. For this text
// each summary should read 5000 items with the last id ending in 000000004999. The empty checks
// are needed because back() on an empty list is undefined.
bool inventoriesDiffer(benchmark::State& state, const std::string& text) {
    const nurv::RentalInventorySnapshot ours = nurv::parseRentalInventorySnapshot(nurv::Json::parse(text));
    const nurv::Json raw = nurv::Json::parse(text);
    return nurv::bench::sidesDiffer(
        state, "the snapshot read", itemsRead(ours.items.size(), ours.items.empty() ? "" : ours.items.back().id),
        itemsRead(raw["items"].size(), raw["items"].empty() ? "" : raw["items"].back()["id"].get<std::string>()));
}

void inventoryOurs(benchmark::State& state) {
    const std::string text = inventoryText();
    if (inventoriesDiffer(state, text)) return;
    // The text is parsed inside the loop, so this side pays for the plain parse too and the ratio
    // shows what the typed reading adds.
    for (auto _ : state) benchmark::DoNotOptimize(nurv::parseRentalInventorySnapshot(nurv::Json::parse(text)));
}

void inventoryRaw(benchmark::State& state) {
    const std::string text = inventoryText();
    if (inventoriesDiffer(state, text)) return;
    for (auto _ : state) benchmark::DoNotOptimize(nurv::Json::parse(text));
}

// Lies inside the schedule's window, 08:00 on 1 May to 08:00 on 2 May, and an hour after the
// tariffs take effect at 09:00. The result is dereferenced unchecked, so the literal must stay one
// that readCanonicalUtcTime accepts.
const nurv::Instant& trustedScheduleTime() {
    static const nurv::Instant trusted = *nurv::readCanonicalUtcTime("2026-05-01T10:00:00Z").instant;
    return trusted;
}

// Ours accepts a schedule only with its signature good (else it throws).
bool schedulesDiffer(benchmark::State& state, const SignedScheduleBench& bench) {
    std::string ours;
    try {
        ours = std::to_string(nurv::parseTariffSchedule(bench.keyring, nurv::Json::parse(bench.text),
                                                        kAuthorityBenchOrganization, kAuthorityBenchPoint,
                                                        trustedScheduleTime())
                                  .entries.size()) +
               " entries, signed";
    } catch (const std::exception& error) {
        // A rejected schedule puts the error text in place of the summary, so it shows up as a
        // difference between the sides instead of ending the program.
        ours = error.what();
    }
    const nurv::Json raw = nurv::Json::parse(bench.text);
    // libsodium returns 0 for a good signature and -1 for a bad one.
    const bool signedWell = crypto_sign_verify_detached(
                                bench.signature.data(), reinterpret_cast<const unsigned char*>(bench.message.data()),
                                bench.message.size(), bench.keyring.begin()->second.data()) == 0;
    return nurv::bench::sidesDiffer(
        state, "the schedule read", ours,
        std::to_string(raw["entries"].size()) + " entries, " + (signedWell ? "signed" : "not signed"));
}

void scheduleOurs(benchmark::State& state) {
    const SignedScheduleBench bench = signedSchedule();
    if (schedulesDiffer(state, bench)) return;
    // Fetched before the loop so that reading the time string is not part of the measurement.
    const nurv::Instant& trusted = trustedScheduleTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::parseTariffSchedule(bench.keyring, nurv::Json::parse(bench.text),
                                                           kAuthorityBenchOrganization, kAuthorityBenchPoint, trusted));
    }
    // Size of the whole document, signature field included, reported beside the timing.
    state.counters["text_bytes"] = double(bench.text.size());
}

void scheduleRaw(benchmark::State& state) {
    const SignedScheduleBench bench = signedSchedule();
    if (schedulesDiffer(state, bench)) return;
    // Refers into the keyring of the local bench, which outlives the loop; the lookup itself stays
    // untimed.
    const nurv::Ed25519PublicKey& key = bench.keyring.begin()->second;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::Json::parse(bench.text));
        benchmark::DoNotOptimize(crypto_sign_verify_detached(
            bench.signature.data(), reinterpret_cast<const unsigned char*>(bench.message.data()), bench.message.size(),
            key.data()));
    }
}

}  // namespace

BENCHMARK(inventoryOurs)->Name("InventorySnapshot5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(inventoryRaw)->Name("InventorySnapshot5000/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(scheduleOurs)->Name("TariffSchedule1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(scheduleRaw)->Name("TariffSchedule1024/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
