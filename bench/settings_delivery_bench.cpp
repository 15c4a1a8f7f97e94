// Every refresh verifies the last known good copy again: one full check of
// a signed settings delivery of about 250 KB (the largest whose document
// stays within its 262144-byte bound) beside QJsonDocument parsing the same
// bytes plus one libsodium signature check over them.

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
#include <QJsonDocument>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct SettingsBenchDelivery {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string text;
    nurv::PinnedRuleKeyring keyring;

    SettingsBenchDelivery() {
        if (sodium_init() < 0) std::abort();
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(42);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
        const std::string keyList =
            nurv::Json{{"bench-key", nurv::encodeBase64Url(std::string(reinterpret_cast<const char*>(publicKey.data()),
                                                                       publicKey.size()))}}
                .dump();
        keyring = *nurv::loadSettingsSigningKeyring({keyList, ""});

        nurv::Json notes = nurv::Json::object();
        for (int i = 0; i < 15; ++i) notes["note_" + std::to_string(i)] = std::string(16000, 'a' + i);
        nurv::Json settings = {{"booking_rules", notes},
                               {"rule_shadow", {{"enabled", true}, {"sampling_percent", 25}}}};
        const nurv::Json document = {{"effective_at", "2026-01-01T00:00:00Z"},
                                     {"expires_at", "2026-12-31T00:00:00Z"},
                                     {"format", "nurv.settings_profile.v1"},
                                     {"profile", "common"},
                                     {"schema_version", 1},
                                     {"settings", settings}};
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
        const std::string message =
            std::string(nurv::kSettingsDeliverySignatureDomain) + "\n" + nurv::encodeSignedRuleCanonicalJson(envelope);
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        std::string hex;
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        envelope["signature_hex"] = hex;
        text = nurv::encodeSignedRuleCanonicalJson(envelope);
        // The raw side signs the delivery bytes themselves.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                             text.size(), secretKey.data());
    }
};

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
    const QByteArray bytes = QByteArray::fromStdString(delivery.text);
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (!document.isObject()) state.SkipWithError("not parsed");
        const bool verified =
            crypto_sign_verify_detached(delivery.signature.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<unsigned long long>(bytes.size()), delivery.publicKey.data()) == 0;
        if (!verified) state.SkipWithError("signature check failed");
        benchmark::DoNotOptimize(document);
    }
}

}  // namespace

BENCHMARK(settingsDeliveryOurs)->Name("SettingsDeliveryVerify/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(settingsDeliveryRaw)->Name("SettingsDeliveryVerify/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
