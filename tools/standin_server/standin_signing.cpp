#include "standin_signing.h"

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/secure_random.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/text/base64.h"
#include "navigation/settings/settings_delivery.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/distribution/distribution_head.h"
#include "rules/distribution/distribution_page.h"
#include "rules/package/signed_rule_package.h"
#include "rules/snapshot/rule_snapshot_document.h"

#include <sodium.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nurv::standin {

namespace {

// A page issued at 12:00:00 expires at 12:15:00; packages and settings have their own, much longer
// validity.
constexpr auto kPageValidity = std::chrono::seconds(900);

// Does not return, so callers need no branch after it. The message names the file and the reason
// but nothing of the file's content.
[[noreturn]] void refuseKeyFile(const std::filesystem::path& file, const char* why) {
    throw std::runtime_error("signing key file " + file.string() + " " + why);
}

// Returns the raw bytes; the caller has to wipe them, since they hold the secret seed as text.
std::string keyFileText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) refuseKeyFile(file, "cannot be read");
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return text;
}

// A missing value becomes an explicit null, so the member stays in the signed JSON. Leaving it out
// would change the canonical text and with it the digest and the signature.
Json nullableText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string utcText(Instant at) { return at.toUtc().toIso8601(); }

// The rules differ only in id, domain, action and texts; priority, roles and the empty conditions
// are the same for each rule built here.
Json viewRule(const char* id, const char* domain, const char* action, const char* title, const char* description) {
    return Json{{"id", id},
                {"title", title},
                {"description", description},
                {"domain", domain},
                {"action", action},
                {"priority", 10},
                {"effect", "allow"},
                {"condition",
                 {{"roles", Json::array({"employee", "admin", "super_admin"})},
                  {"statuses", Json::array()},
                  {"point_ids", Json::array()},
                  {"required_permissions", Json::array()}}},
                {"enabled", true},
                {"valid_from", nullptr},
                {"valid_until", nullptr},
                {"knowledge_article_ids", Json::array()}};
}

}  // namespace

// Takes a seed as base64 text from a file that only its owner can reach. Any failure throws
// std::runtime_error, so a key that is returned is always complete.
StandinSigningKey StandinSigningKey::fromFile(const std::filesystem::path& file) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is seen as a link and refused by the next
    // check, even when it points to a regular file.
    if (::lstat(file.c_str(), &info) != 0) refuseKeyFile(file, "is missing");
    if (!S_ISREG(info.st_mode)) refuseKeyFile(file, "is not a regular file");
    // Any permission bit for group or others is refused, not just reading: mode 0640 leaves 040
    // and fails, while 0600 and 0400 leave 0 and pass.
    if ((info.st_mode & 077) != 0) refuseKeyFile(file, "may be read by others than its owner (chmod 600)");
    std::string text = keyFileText(file);
    std::array<unsigned char, 32> seed{};
    std::size_t length = 0;
    // Allows for the newline that editors and shell tools put at the end of a file.
    std::string trimmed = trimText(text);
    // The text must decode to exactly 32 bytes, which is 44 characters of padded base64. No
    // ignored characters and no end pointer are given, so a stray character inside fails the
    // decoding; a longer value does not fit the buffer, and a shorter one is caught by the length
    // comparison.
    const bool decoded = sodium_base642bin(seed.data(), seed.size(), trimmed.data(), trimmed.size(), nullptr, &length,
                                           nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
                         length == seed.size();
    // Both texts are wiped as soon as they are decoded, before the result is looked at, so that
    // the success and the failure path are both covered.
    sodium_memzero(text.data(), text.size());
    sodium_memzero(trimmed.data(), trimmed.size());
    // A failed decoding may have filled part of the seed, and refuseKeyFile throws, so the wipe
    // has to come before it.
    if (!decoded) {
        sodium_memzero(seed.data(), seed.size());
        refuseKeyFile(file, "does not hold a signing key");
    }
    // The file holds only the seed; the key id is fixed to the demo one.
    StandinSigningKey key = fromSeed(seed, kDemoSettingsSigningKeyId);
    sodium_memzero(seed.data(), seed.size());
    return key;
}

StandinSigningKey StandinSigningKey::fromSeed(const std::array<unsigned char, 32>& seed, std::string keyId) {
    // libsodium has to be initialized before its other functions are relied on, and a key can be
    // made from a seed without fromFile.
    ensureSodiumInitialized();
    StandinSigningKey key;
    key.keyId_ = std::move(keyId);
    // The same seed always gives the same pair. After a restart with the same key file the public
    // key is therefore unchanged, and the chains stored in the state are continued instead of
    // begun again.
    crypto_sign_seed_keypair(key.publicKey_.data(), key.secretKey_.data(), seed.data());
    return key;
}

// A copy holds the secret key too; each copy wipes its own bytes when it is destroyed.
StandinSigningKey::StandinSigningKey(const StandinSigningKey& other) = default;
StandinSigningKey& StandinSigningKey::operator=(const StandinSigningKey& other) = default;

// sodium_memzero is used because a plain memset of an object about to die may be removed by the
// optimizer.
StandinSigningKey::~StandinSigningKey() { sodium_memzero(secretKey_.data(), secretKey_.size()); }

// The stored chains are compared with this text to tell whether another key signed them, so
// changing its encoding would make every stored chain look foreign and restart it.
std::string StandinSigningKey::publicKeyBase64() const {
    return toBase64(std::string(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
}

// A detached signature of 64 bytes, written as 128 lowercase hex digits. Ed25519 signatures are
// deterministic: the same message and key give the same text.
std::string StandinSigningKey::signatureHex(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey_.data());
    return lowerHex(signature.data(), signature.size());
}

// Signs one revision of a profile's settings. effectiveAt also becomes published_at. The revision
// and the previous digest are taken as given, so the caller must keep them in step with its chain.
Json signSettingsDelivery(const StandinSigningKey& key, const std::string& profile, std::int64_t revision,
                          const std::optional<std::string>& previousEnvelopeSha256, const Json& settings,
                          Instant effectiveAt, Instant expiresAt) {
    const Json document{{"effective_at", canonicalSettingsTimeText(effectiveAt)},
                        {"expires_at", canonicalSettingsTimeText(expiresAt)},
                        {"format", kSettingsProfileDocumentFormat},
                        {"profile", profile},
                        {"schema_version", 1},
                        {"settings", settings}};
    const std::string documentText = encodeSignedRuleCanonicalJson(document);
    // The domain text in front keeps this digest apart from digests of other kinds of documents,
    // even over equal JSON. The approval digest below is built from this one, so any change to the
    // settings changes both.
    const std::string settingsSha256 = sha256HexOfText(std::string(kSettingsProfileDomain) + "\n" + documentText);
    // The stand-in approves what it publishes itself: the approval digest
    // names the settings it approved.
    Json envelope{{"approval_sha256", sha256HexOfText("nurv.settings.approval.v1\n" + settingsSha256)},
                  {"format", kSettingsDeliveryFormat},
                  {"key_id", key.keyId()},
                  {"previous_envelope_sha256", nullableText(previousEnvelopeSha256)},
                  {"profile", profile},
                  {"published_at", canonicalSettingsTimeText(effectiveAt)},
                  {"revision", revision},
                  {"settings", document},
                  {"settings_sha256", settingsSha256},
                  {"signature_algorithm", "ed25519"}};
    // The right side is evaluated before the member is created, so the signed text is the envelope
    // without signature_hex. Whoever verifies it has to remove that member before encoding.
    envelope["signature_hex"] = key.signatureHex(std::string(kSettingsDeliverySignatureDomain) + "\n" +
                                                 encodeSignedRuleCanonicalJson(envelope));
    return envelope;
}

// Covers the whole envelope, signature included. The next revision stores this digest as its
// previous_envelope_sha256, so changing a published envelope in any way breaks the link that
// follows it.
std::string settingsDeliveryEnvelopeSha256(const Json& delivery) {
    return sha256HexOfText(std::string(kSettingsDeliveryDomain) + "\n" + encodeSignedRuleCanonicalJson(delivery));
}

// Returns the canonical text rather than JSON, because later digests are taken over exactly this
// text. The revision and version members of the envelope are copied from the payload, so the two
// cannot disagree; a payload without them throws from at().
std::string signRulePackage(const StandinSigningKey& key, const Json& payload,
                            const std::optional<std::string>& previousEnvelopeSha256) {
    Json envelope{{"algorithm", "ed25519"},
                  {"channel", kExpectedRuleChannel},
                  {"content_sha256", domainSeparatedSha256(kRuleSnapshotDomain, payload)},
                  {"evaluator_max_version", payload.at("evaluator_max_version")},
                  {"evaluator_min_version", payload.at("evaluator_min_version")},
                  {"format", kSignedRulePackageFormat},
                  {"hash_algorithm", "sha256"},
                  {"key_id", key.keyId()},
                  {"payload", payload},
                  {"previous_envelope_sha256", nullableText(previousEnvelopeSha256)},
                  {"product", kExpectedRuleProduct},
                  {"ruleset_revision", payload.at("ruleset_revision")},
                  {"schema_version", payload.at("schema_version")}};
    // As with the settings, the signature covers the envelope before this member is added.
    envelope["signature"] =
        key.signatureHex(std::string(kSignedRulePackageSigningDomain) + "\n" + encodeSignedRuleCanonicalJson(envelope));
    return encodeSignedRuleCanonicalJson(envelope);
}

// Makes the head from the package's own text, so every value in it agrees with that package; only
// the environment, the rule set key and the format are fixed here.
std::string signDistributionHead(const StandinSigningKey& key, const std::string& packageText) {
    const Json package = Json::parse(packageText);
    // The parsed snapshot serves for the typed values and the semantic digest; the channel,
    // product and digests are copied from the package as they stand.
    const RuleSnapshot snapshot = parseRuleSnapshotPayload(package.at("payload"));
    Json head{{"algorithm", "ed25519"},
              {"channel", package.at("channel")},
              {"content_sha256", package.at("content_sha256")},
              {"environment", kExpectedRuleEnvironment},
              {"evaluator_max_version", snapshot.evaluator_max_version},
              {"evaluator_min_version", snapshot.evaluator_min_version},
              {"format", kDistributionHeadFormat},
              {"hash_algorithm", "sha256"},
              {"key_id", key.keyId()},
              {"package_envelope_sha256", rulePackageExactEnvelopeSha256(packageText)},
              {"previous_package_envelope_sha256", package.at("previous_envelope_sha256")},
              {"product", package.at("product")},
              {"published_at", utcText(snapshot.published_at)},
              {"revision", snapshot.ruleset_revision},
              {"ruleset_key", kExpectedRuleSetKey},
              {"schema_version", snapshot.schema_version},
              {"semantic_sha256", ruleSemanticSha256(snapshot)},
              {"snapshot_id", snapshot.snapshot_id}};
    // The head is signed under its own domain, so a package's signature cannot pass for a head's.
    head["signature"] =
        key.signatureHex(std::string(kDistributionHeadSigningDomain) + "\n" + encodeSignedRuleCanonicalJson(head));
    return encodeSignedRuleCanonicalJson(head);
}

// Signs the answer to one query. The request id, revision and digest of the query are repeated
// inside the page, so a page signed for one request does not fit another.
std::string signDistributionPage(const StandinSigningKey& key, const DistributionPageQuery& query,
                                 const std::string& headText, const std::vector<std::string>& packages, bool isLastPage,
                                 Instant issuedAt) {
    Json items = Json::array();
    // One item for each package in the order given, which has to be the order in which the
    // packages are sent. An empty list is valid: the caller already has the newest package.
    for (const std::string& text : packages) {
        const Json package = Json::parse(text);
        items.push_back(Json{{"content_sha256", package.at("content_sha256")},
                             {"envelope_sha256", rulePackageExactEnvelopeSha256(text)},
                             {"revision", package.at("ruleset_revision")}});
    }
    // Cut to milliseconds before the validity is added, so issued_at and expires_at differ by
    // exactly 900 seconds.
    const Instant issued = Instant::fromMillisSinceEpoch(issuedAt.millisSinceEpoch());
    // The page holds a digest of the head's text, so the two belong together: a head signed anew
    // over another package no longer matches this page.
    Json page{{"algorithm", "ed25519"},
              {"channel", kExpectedRuleChannel},
              {"environment", kExpectedRuleEnvironment},
              {"expires_at", utcText(issued + Duration(kPageValidity))},
              {"format", kDistributionPageFormat},
              {"hash_algorithm", "sha256"},
              {"head_claim_sha256", headEnvelopeSha256(headText)},
              {"is_last_page", isLastPage},
              {"issued_at", utcText(issued)},
              {"items", std::move(items)},
              {"key_id", key.keyId()},
              {"product", kExpectedRuleProduct},
              {"query_after_envelope_sha256", nullableText(query.afterEnvelopeSha256)},
              {"query_after_revision", query.afterRevision},
              {"query_evaluator_version", kDistributionEvaluatorVersion},
              {"query_limit", kDistributionQueryLimit},
              {"request_id", query.requestId},
              {"ruleset_key", kExpectedRuleSetKey}};
    // Signed while the page has no signature member yet, under the page's own domain.
    page["signature"] =
        key.signatureHex(std::string(kDistributionPageSigningDomain) + "\n" + encodeSignedRuleCanonicalJson(page));
    return encodeSignedRuleCanonicalJson(page);
}

// The demo rules as the payload of one revision. Only the revision, the times and the snapshot id
// vary between calls; the rules stay the same.
Json standinRuleSnapshotPayload(std::int64_t revision, Instant publishedAt, const std::string& snapshotId) {
    const Instant published = Instant::fromMillisSinceEpoch(publishedAt.millisSinceEpoch());
    const auto spanDays = [](int n) { return Duration(std::chrono::hours(24 * n)); };
    // All times count from the one published instant: in force at once, stale after 180 days,
    // expired after 365. Revision 1 has a null previous_revision, and revision 4 names 3.
    const Json payload{
        {"snapshot_id", snapshotId},
        {"ruleset_revision", revision},
        {"schema_version", 1},
        {"evaluator_min_version", kDistributionEvaluatorVersion},
        {"evaluator_max_version", kDistributionEvaluatorVersion},
        {"published_at", utcText(published)},
        {"effective_at", utcText(published)},
        {"stale_at", utcText(published + spanDays(180))},
        {"expires_at", utcText(published + spanDays(365))},
        {"previous_revision", revision == 1 ? Json(nullptr) : Json(revision - 1)},
        {"rollback_of", nullptr},
        {"author_id", "standin-author"},
        {"reviewer_id", "standin-reviewer"},
        {"reason", "Правила демонстрационной организации"},
        {"rules", Json::array({viewRule("rental.view.allow", "rental", "rental.view", "Просмотр прокатов",
                                        "Прокаты видит каждый сотрудник точки."),
                               viewRule("repair.view.allow", "repair", "repair.view", "Просмотр ремонтов",
                                        "Ремонты видит каждый сотрудник точки.")})}};
    // The package carries the payload in its normal form.
    return ruleSnapshotToJson(parseRuleSnapshotPayload(payload));
}

// The settings a profile starts with, before any draft is published. nullopt tells current() to
// leave the chain empty, so a profile added to the control list without a branch here begins only
// at its first publication.
std::optional<Json> standinSettingsSections(const std::string& profile) {
    const Json shared{{"knowledge_center", {{"contextual_help", true}, {"enabled", true}}},
                      {"rule_shadow", {{"enabled", true}, {"sampling_percent", 100}}}};
    // Both known profiles carry the shared sections and add one of their own.
    Json sections = shared;
    if (profile == "common") {
        sections["ui_preferences"] = Json{{"settings_status_visible", true}};
    } else if (profile == "android") {
        sections["android_ui"] = Json{{"compact_status_card", true}, {"settings_status_visible", true}};
    } else {
        return std::nullopt;
    }
    return sections;
}

}  // namespace nurv::standin
