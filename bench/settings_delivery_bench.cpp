// Every refresh verifies the last known good copy again: one full check of
// a signed settings delivery of about 250 KB (the largest whose document
// stays within its 262144-byte bound) beside the same checks in Qt and
// libsodium calls: QJsonDocument parsing the bytes, its compact text compared
// with them (the canonical-form test), the document's compact text digested
// and compared with its recorded digest, the settings' keys and texts walked,
// the whole envelope digested and the Ed25519 signature checked over the
// envelope without its signature.

#include "core/base/json.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/text/base64.h"
#include "navigation/settings/settings_delivery.h"
#include "rules/canonical/signed_rule_json.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// Holds one signed delivery and the keys that made it, shared by both benchmarks. The
// constructor's order matters: the key pair comes first, then the keyring that trusts it, the
// document, the document's digest inside the envelope, and last the signature over the finished
// envelope. A field changed after a later step would no longer agree with the digest or the
// signature.
struct SettingsBenchDelivery {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    std::string text;
    nurv::PinnedRuleKeyring keyring;

    SettingsBenchDelivery() {
        // sodium_init returns 1 when the library was already initialised, so only a negative
        // result is a failure.
        if (sodium_init() < 0) std::abort();
        // A fixed seed gives the same key pair on each run, and Ed25519 signatures are
        // deterministic, so the delivery's bytes do not vary between runs.
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(42);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
        // The keyring is loaded from a JSON object that maps a key id to the public key in
        // base64url. The id must be the envelope's key_id, "bench-key".
        const std::string keyList =
            nurv::Json{{"bench-key", nurv::encodeBase64Url(std::string(reinterpret_cast<const char*>(publicKey.data()),
                                                                       publicKey.size()))}}
                .dump();
        keyring = *nurv::loadSettingsSigningKeyring({keyList, ""});

        nurv::Json notes = nurv::Json::object();
        // 15 texts of 16000 letters make 240000 bytes, which leaves 22144 of the document's 262144
        // for the names and other fields. Each text also stays under the 16384 units that
        // rawSettingsValueIsSafe allows. The letters run from 'a' to 'o', so nothing needs
        // escaping in JSON and one character is one byte.
        for (int i = 0; i < 15; ++i) notes["note_" + std::to_string(i)] = std::string(16000, 'a' + i);
        nurv::Json settings = {{"booking_rules", notes},
                               {"rule_shadow", {{"enabled", true}, {"sampling_percent", 25}}}};
        const nurv::Json document = {{"effective_at", "2026-01-01T00:00:00Z"},
                                     {"expires_at", "2026-12-31T00:00:00Z"},
                                     {"format", "nurv.settings_profile.v1"},
                                     {"profile", "common"},
                                     {"schema_version", 1},
                                     {"settings", settings}};
        // The envelope is signed in this form, before signature_hex exists. In sorted order that
        // later key comes after signature_algorithm and so ends the text, which is what rawVerify
        // relies on when it cuts the signature off.
        nurv::Json envelope = {{"approval_sha256", std::string(64, 'a')},
                               {"format", "nurv.settings_delivery.v1"},
                               {"key_id", "bench-key"},
                               {"previous_envelope_sha256", nullptr},
                               {"profile", "common"},
                               {"published_at", "2026-01-01T00:00:00Z"},
                               {"revision", 1},
                               {"settings", document},
                               {"settings_sha256", nurv::domainSeparatedSha256(nurv::kSettingsProfileDomain, document)},
                               {"signature_algorithm", "ed25519"}};
        // The signed message is the signature domain, a line feed and the canonical text.
        // rawVerify has to rebuild exactly these bytes.
        const std::string message =
            std::string(nurv::kSettingsDeliverySignatureDomain) + "\n" + nurv::encodeSignedRuleCanonicalJson(envelope);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // The length output may be null because an Ed25519 signature has a fixed size,
        // crypto_sign_BYTES.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        std::string hex;
        // Room for two digits and the closing zero. The padding in the format keeps a small byte
        // two digits wide, so 7 becomes "07" and the 64 bytes give 128 digits.
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        // Added only after signing, since a signature cannot cover itself. The envelope is then
        // encoded again to give the delivered text.
        envelope["signature_hex"] = hex;
        text = nurv::encodeSignedRuleCanonicalJson(envelope);
    }
};

// Feeds the parts to one running hash, so the digest is that of their bytes joined: "ab" and "c"
// give the same result as "abc". This spares copying a large body just to put a domain and a line
// feed before it. The parts are views, so their bytes must live until the call returns.
std::string rawSha256Hex(std::initializer_list<QByteArrayView> parts) {
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    for (QByteArrayView part : parts)
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(part.data()),
                                  static_cast<unsigned long long>(part.size()));
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&hash, digest.data());
    // Two digits for each of the 32 bytes and one place for the zero that sodium_bin2hex writes,
    // 65 in all. That zero lets the array be returned as a string.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

// The walk's key and text checks: keys of lower-case letters, digits and
// underscores, texts within 16384 UTF-16 units and free of control
// characters but tab and line feed.
bool rawSettingsValueIsSafe(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // An upper-case letter, a hyphen or a character outside ASCII in a key fails the whole
            // walk at once, at whatever depth it stands.
            for (QChar c : it.key())
                if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
            if (!rawSettingsValueIsSafe(it.value())) return false;
        }
        return true;
    }
    if (value.isArray()) {
        for (const QJsonValue& child : value.toArray())
            if (!rawSettingsValueIsSafe(child)) return false;
        return true;
    }
    // Numbers, booleans and null hold no text and pass unchecked.
    if (!value.isString()) return true;
    const QString text = value.toString();
    // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two.
    if (text.size() > 16384) return false;
    for (QChar c : text)
        if (c.unicode() < 32 && c != u'\t' && c != u'\n') return false;
    return true;
}

// The whole plain check; the envelope's digest, or nothing when a check
// failed.
std::optional<std::string> rawVerify(const QByteArray& bytes, const SettingsBenchDelivery& delivery) {
    // The size is tested before parsing, so an oversized input costs no more than this comparison.
    if (bytes.size() > static_cast<qsizetype>(nurv::kSettingsDeliveryMaxBytes)) return std::nullopt;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
    // Bytes that do not parse give a null document, which is not an object. The comparison then
    // rejects a second spelling of the same data: QJsonObject sorts its keys, so {"b":1,"a":2} is
    // written back as {"a":2,"b":1} and differs. Spaces between tokens and repeated keys fail in
    // the same way.
    if (!parsed.isObject() || parsed.toJson(QJsonDocument::Compact) != bytes) return std::nullopt;
    const QJsonObject envelope = parsed.object();
    const QJsonObject document = envelope.value("settings").toObject();
    const QByteArray documentText = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // The cheap size test runs first, then the digest, then the walk over the texts, and the first
    // failure skips the rest. A missing "settings" member becomes an empty object, and a missing
    // digest an empty string, which no hex digest equals.
    if (documentText.size() > static_cast<qsizetype>(nurv::kSettingsDocumentMaxBytes) ||
        rawSha256Hex({nurv::kSettingsProfileDomain, "\n", documentText}) !=
            envelope.value("settings_sha256").toString().toStdString() ||
        !rawSettingsValueIsSafe(document.value("settings"))) {
        return std::nullopt;
    }
    const QByteArray signatureHex = envelope.value("signature_hex").toString().toLatin1();
    // The exact end the envelope must have, with signature_hex as its last member. Its length also
    // tells how much to cut off below.
    const QByteArray tail = ",\"signature_hex\":\"" + signatureHex + "\"}";
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // With no place given for the end of parsing, sodium_hex2bin fails on a character that is not
    // a hex digit. More than 128 digits fail too, as they do not fit the 64 bytes.
    if (!bytes.endsWith(tail) ||
        sodium_hex2bin(signature.data(), signature.size(), signatureHex.data(),
                       static_cast<std::size_t>(signatureHex.size()), nullptr, nullptr, nullptr) != 0) {
        return std::nullopt;
    }
    QByteArray message = QByteArray(nurv::kSettingsDeliverySignatureDomain) + "\n";
    // Cutting the tail also takes the closing brace, so one is put back:
    // {"a":1,"signature_hex":"ff"} becomes {"a":1 and then {"a":1}. This restores the signed text
    // without encoding the envelope again.
    message += QByteArrayView(bytes).first(bytes.size() - tail.size());
    message += '}';
    if (crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                    static_cast<unsigned long long>(message.size()), delivery.publicKey.data()) != 0)
        return std::nullopt;
    // This digest takes in the signature as well and has its own domain. settingsDeliveryRaw
    // compares it with the envelopeSha256 of the other side.
    return rawSha256Hex({nurv::kSettingsDeliveryDomain, "\n", bytes});
}

// Built on the first call, which both benchmarks make before their loops, so key generation and
// signing stay out of the timing.
SettingsBenchDelivery& settingsBenchDelivery() {
    static SettingsBenchDelivery delivery;
    return delivery;
}

void settingsDeliveryOurs(benchmark::State& state) {
    SettingsBenchDelivery& delivery = settingsBenchDelivery();
    state.counters["bytes"] = static_cast<double>(delivery.text.size());
    for (auto _ : state) {
        const nurv::VerifiedSettingsDelivery verified =
            nurv::verifySettingsDeliveryBytes(delivery.text, delivery.keyring);
        benchmark::DoNotOptimize(verified.envelopeSha256.data());
    }
}

void settingsDeliveryRaw(benchmark::State& state) {
    SettingsBenchDelivery& delivery = settingsBenchDelivery();
    // Converted once, so the copy from std::string is not charged to the plain side.
    const QByteArray bytes = QByteArray::fromStdString(delivery.text);
    // Both sides pass every check and agree on the envelope's digest.
    if (rawVerify(bytes, delivery) != nurv::verifySettingsDeliveryBytes(delivery.text, delivery.keyring).envelopeSha256)
        state.SkipWithError("the plain check differs from ours");
    // An error set before this loop keeps it from running at all, so a mismatch yields no timing.
    for (auto _ : state) {
        const std::optional<std::string> digest = rawVerify(bytes, delivery);
        if (!digest) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(digest);
    }
}

}  // namespace

BENCHMARK(settingsDeliveryOurs)->Name("SettingsDeliveryVerify/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(settingsDeliveryRaw)->Name("SettingsDeliveryVerify/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
