// The verified rule store's locked pass, which re-verifies every stored
// package, over 256 committed revisions, beside its plain peer doing the
// same reads, checks, digests and chain with the JSON library and libsodium.

#include "core/base/json.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/text/base64.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/package/signed_rule_package.h"
#include "rules/store/verified_rule_commit.h"
#include "rules/store/verified_rule_store.h"
#include "rules/store/verified_rule_store_selection.h"

#include "plain_rule_store_pass.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets both the length of the chain written to disk and the revision each timed pass must reach.
// The benchmark names carry 256 as plain text, so they do not follow a change made here.
constexpr int kRuleStoreBenchRevisions = 256;

// Ed25519 key pair made from a constant seed. Such signatures are deterministic, so every run gets
// the same key and the same signature for the same text.
struct RuleStoreBenchKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    RuleStoreBenchKey() {
        if (sodium_init() < 0) std::abort();
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(42);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    }
    // Signs the raw bytes of the message and returns the 64-byte signature as 128 lowercase hex
    // digits.
    std::string signHex(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        std::string hex;
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }
};

// Builds the payload from the revision number alone. Between revisions only snapshot_id,
// ruleset_revision and previous_revision change; the eight rules stay the same, with ids ending in
// rule10 to rule17 and priorities 10 to 17.
nurv::Json ruleStoreBenchPayload(int revision) {
    nurv::Json rules = nurv::Json::array();
    for (int i = 0; i < 8; ++i) {
        rules.push_back({{"id", "rental.close.rule" + std::to_string(10 + i)},
                         {"title", "Закрытие проката"},
                         {"description", "Закрывать прокат может администратор."},
                         {"domain", "rental"},
                         {"action", "rental.close"},
                         {"priority", 10 + i},
                         {"effect", "deny"},
                         {"condition",
                          {{"roles", nurv::Json::array({"employee"})},
                           {"statuses", nurv::Json::array()},
                           {"point_ids", nurv::Json::array()},
                           {"required_permissions", nurv::Json::array()}}},
                         {"enabled", true},
                         {"valid_from", nullptr},
                         {"valid_until", nullptr},
                         {"knowledge_article_ids", nurv::Json::array()}});
    }
    char id[40];
    // The fixed text has 24 characters and the padded revision 12, so the id has the 36 characters
    // of a UUID and fits the buffer with its null. Revision 7 ends in 000000000007.
    std::snprintf(id, sizeof id, "0f8e4a52-6d1b-4c3e-9a7f-%012d", revision);
    // The first revision has no predecessor and stores null as previous_revision; revision 2
    // stores 1. The four dates are the same in every revision, so one fixed reading time suits the
    // whole chain.
    return {{"snapshot_id", id},
            {"ruleset_revision", revision},
            {"schema_version", 1},
            {"evaluator_min_version", 1},
            {"evaluator_max_version", 1},
            {"published_at", "2025-03-01T09:00:00.000Z"},
            {"effective_at", "2025-03-01T10:00:00.000Z"},
            {"stale_at", "2025-03-08T10:00:00.000Z"},
            {"expires_at", "2025-03-15T10:00:00.000Z"},
            {"previous_revision", revision == 1 ? nurv::Json(nullptr) : nurv::Json(revision - 1)},
            {"rollback_of", nullptr},
            {"author_id", "anna"},
            {"reviewer_id", "boris"},
            {"reason", "Правила закрытия прокатов"},
            {"rules", rules}};
}

// A store folder of 256 committed revisions, written once per run.
struct RuleStoreBenchFolder {
    QTemporaryDir dir;
    nurv::VerifiedRuleStore store;
    std::vector<std::filesystem::path> packageFiles;
    RuleStoreBenchKey key;

    // Writes the chain in rising revision order, because each envelope holds the hash of the one
    // before it. Each package is verified with the store's own keyring before it is saved with its
    // commit file.
    RuleStoreBenchFolder() {
        store.folder = std::filesystem::path(dir.path().toStdString()) / "verified_snapshots";
        std::filesystem::create_directories(store.folder);
        const std::string keyList =
            nurv::Json{{"bench-key", nurv::encodeBase64Url(std::string(
                                         reinterpret_cast<const char*>(key.publicKey.data()), key.publicKey.size()))}}
                .dump();
        store.packageKeyring = *nurv::loadSettingsSigningKeyring({keyList, ""});
        // Empty before revision 1, which gives that envelope a null previous_envelope_sha256;
        // afterwards it holds the hash of the last verified envelope.
        std::optional<std::string> previous;
        for (int revision = 1; revision <= kRuleStoreBenchRevisions; ++revision) {
            const nurv::Json payload = ruleStoreBenchPayload(revision);
            // Revision, schema version and evaluator range repeat the payload's values.
            // content_sha256 covers the payload, while the signature added below covers all these
            // envelope fields.
            nurv::Json envelope = {{"algorithm", "ed25519"},
                                   {"channel", "stable"},
                                   {"content_sha256", nurv::domainSeparatedSha256(nurv::kRuleSnapshotDomain, payload)},
                                   {"evaluator_max_version", 1},
                                   {"evaluator_min_version", 1},
                                   {"format", "nurv.signed_rule_package.v1"},
                                   {"hash_algorithm", "sha256"},
                                   {"key_id", "bench-key"},
                                   {"payload", payload},
                                   {"previous_envelope_sha256", previous ? nurv::Json(*previous) : nurv::Json(nullptr)},
                                   {"product", "nurv_stable"},
                                   {"ruleset_revision", revision},
                                   {"schema_version", 1}};
            // Since C++17 the right side of an assignment is evaluated first, so the envelope is
            // encoded before its signature member exists. The signed text is the domain, a newline
            // and that canonical JSON.
            envelope["signature"] = key.signHex(std::string(nurv::kSignedRulePackageSigningDomain) + "\n" +
                                                nurv::encodeSignedRuleCanonicalJson(envelope));
            const std::string text = nurv::encodeSignedRuleCanonicalJson(envelope);
            // The encoded text is parsed and verified again here, so the content hash in the file
            // names, the commit record and the link for the next revision come from the verified
            // package.
            const nurv::VerifiedRulePackage verified =
                nurv::verifySignedRulePackage(nurv::parseSignedRulePackage(text), store.packageKeyring);
            const std::string content = verified.package.contentSha256;
            packageFiles.push_back(store.folder / nurv::verifiedRulePackageFileName(revision, content));
            // The temporary stream closes at the end of the statement, so the file is complete
            // before anything reads it. Binary mode keeps the encoded bytes unchanged.
            std::ofstream(packageFiles.back(), std::ios::binary) << text;
            std::ofstream(store.folder / nurv::verifiedRuleCommitFileName(revision, content), std::ios::binary)
                << nurv::encodeSignedRuleCanonicalJson(
                       nurv::verifiedRuleCommitToJson(nurv::verifiedRuleCommitForPackage(verified)));
            previous = verified.envelopeSha256;
        }
    }
};

// A fixed reading time between effective_at on 1 March and stale_at on 8 March 2025, so the time
// passed to the store does not depend on the date of the run.
const nurv::Instant& ruleStoreBenchNow() {
    static const nurv::Instant at = *nurv::Instant::parseIso8601("2025-03-02T12:00:00.000Z");
    return at;
}

// Both sides must accept the same revisions with the same head, and both
// must stop before a package whose text was changed after signing.
bool ruleStoreBenchSidesAgree(const RuleStoreBenchFolder& folder, std::int64_t revisions) {
    const nurv::RuleStoreAvailability ours = nurv::readRuleStoreAvailability(folder.store, ruleStoreBenchNow());
    const std::vector<nurv::bench::PlainRulePackage> plain =
        nurv::bench::plainRuleStorePass(folder.store.folder, folder.key.publicKey.data());
    // The size comparison has to stay ahead of the back() calls, which need a non-empty vector.
    // The callers pass 256 and 127, so equal sizes mean there is a last element.
    return ours.revision == revisions && static_cast<std::int64_t>(plain.size()) == revisions &&
           plain.back().snapshot.snapshotId == ours.snapshotId && plain.back().contentSha256 == ours.contentSha256 &&
           plain.back().envelopeSha256 == ours.envelopeSha256 &&
           nurv::bench::plainRuleSemanticSha256(plain.back().snapshot) == ours.semanticSha256;
}

// Changes one package in the middle of the chain and expects both sides to end just before it.
// With 256 revisions kChanged is 128, its file sits at index 127 and the accepted head must be
// revision 127.
bool ruleStoreBenchRefuseAlike(RuleStoreBenchFolder& folder) {
    constexpr int kChanged = kRuleStoreBenchRevisions / 2;
    const std::filesystem::path& file = folder.packageFiles[kChanged - 1];
    std::string text;
    {
        // The inner scope closes the reading stream before the same file is opened for writing.
        std::ifstream stream(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    // This is the reviewer_id in the payload. Changing its first letter keeps the length and
    // leaves valid JSON, so a refusal has to come from the integrity checks and not from parsing.
    const std::size_t at = text.find("boris");
    std::string changed = text;
    changed[at] = 'd';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
    const bool refused = ruleStoreBenchSidesAgree(folder, kChanged - 1);
    // Puts the original bytes back whatever the comparison gave, since the timed passes read this
    // same folder.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return refused;
}

RuleStoreBenchFolder& ruleStoreBenchFolder() {
    static RuleStoreBenchFolder folder;
    return folder;
}

// Checked once, before either side is timed.
bool ruleStoreBenchChecked() {
    // The first check covers the full chain, the second a changed package, and the third shows
    // that the folder was restored. A failure ends the sequence, and the static keeps the one
    // result for both benchmarks.
    static const bool checked = [] {
        RuleStoreBenchFolder& folder = ruleStoreBenchFolder();
        return ruleStoreBenchSidesAgree(folder, kRuleStoreBenchRevisions) && ruleStoreBenchRefuseAlike(folder) &&
               ruleStoreBenchSidesAgree(folder, kRuleStoreBenchRevisions);
    }();
    return checked;
}

void ruleStorePassOurs(benchmark::State& state) {
    // An error set before the loop makes the range loop run no iterations, so a failed check
    // yields no timing.
    if (!ruleStoreBenchChecked()) state.SkipWithError("the two sides disagree");
    RuleStoreBenchFolder& folder = ruleStoreBenchFolder();
    for (auto _ : state) {
        const nurv::RuleStoreAvailability availability =
            nurv::readRuleStoreAvailability(folder.store, ruleStoreBenchNow());
        if (availability.revision != kRuleStoreBenchRevisions) state.SkipWithError("store did not load");
        benchmark::DoNotOptimize(availability);
    }
}

// The same pass with plain calls: every package and commit file read and
// checked, the snapshots read into plain structs, the head's rules digest.
void ruleStorePassRaw(benchmark::State& state) {
    if (!ruleStoreBenchChecked()) state.SkipWithError("the two sides disagree");
    RuleStoreBenchFolder& folder = ruleStoreBenchFolder();
    for (auto _ : state) {
        const std::vector<nurv::bench::PlainRulePackage> accepted =
            nurv::bench::plainRuleStorePass(folder.store.folder, folder.key.publicKey.data());
        // SkipWithError does not leave a range-based loop, so the break is needed; it also keeps
        // back() from being called on an empty vector.
        if (accepted.size() != kRuleStoreBenchRevisions) {
            state.SkipWithError("store did not load");
            break;
        }
        // Computed inside the timed loop because the store's availability result carries this
        // digest too.
        const std::string semanticSha256 = nurv::bench::plainRuleSemanticSha256(accepted.back().snapshot);
        benchmark::DoNotOptimize(semanticSha256);
    }
}

}  // namespace

BENCHMARK(ruleStorePassOurs)->Name("RuleStorePass256/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ruleStorePassRaw)->Name("RuleStorePass256/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
