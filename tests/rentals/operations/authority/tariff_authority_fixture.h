/*
 * Builds the JSON from the inside out: a definition goes into a tariff version, the version into a
 * schedule entry, and the entry into an unsigned schedule, which the signer completes. Each
 * builder returns a new value, so a test can change one field without touching another test. A
 * change meant to reach the content rules has to be made before sign, since a later one leaves the
 * old signature in place.
 */
#pragma once
// Valid tariff version and schedule documents for the authority tests, each
// refusal one change of them, and an Ed25519 signer from a fixed seed.

#include "core/base/json.h"
#include "core/json/canonical_json.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace nurv::testing {

inline constexpr const char* kAuthorityOrganization = "0b6c1f0e-5a7d-4c1e-9a3b-2d4e6f8a0c1e";
inline constexpr const char* kAuthorityPoint = "3f2a9c41-7d6e-4b8a-a1c2-5e7f9d0b3a6c";
inline constexpr const char* kAuthorityOtherPoint = "7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// Sorts before kAuthorityOtherTariff, '5' against '9', and the tests of the entry order rely on
// that.
inline constexpr const char* kAuthorityTariff = "5d8e2f1a-9b3c-4d7e-8f6a-1b2c3d4e5f6a";
inline constexpr const char* kAuthorityOtherTariff = "9e7d6c5b-4a39-4281-b7a6-958473625140";
inline constexpr const char* kAuthorityPublication = "c4b3a291-8f7e-4d6c-9b5a-3f2e1d0c9b8a";

// The OpenSSL test in tariff_schedule_test.cpp holds a fixed signature over these values, so
// changing one of them breaks it.
inline Json authorityDefinitionJson() {
    return Json::parse(R"({"audience":"standard","base_duration_minutes":60,"billing_mode":"started_periods",
        "booking_allowed":true,"club_price_kopecks":50000,"enabled":true,"extension_club_price_kopecks":10000,
        "extension_duration_minutes":30,"extension_regular_price_kopecks":15000,"finish_minute_of_day":null,
        "id":"ct_adult_hourly","regular_price_kopecks":60000,"title":"Почасовой"})");
}

inline Json tariffVersionJson(const std::string& tariffId = kAuthorityTariff, std::int64_t version = 1,
                              const std::string& effectiveFrom = "2026-05-01T09:00:00Z") {
    Json v = Json::object();
    v["format"] = "nurv.rental_tariff_version.v1";
    v["organization_id"] = kAuthorityOrganization;
    v["tariff_id"] = tariffId;
    v["publication_id"] = kAuthorityPublication;
    v["version"] = version;
    // Earlier than the schedule's observed_at, because a tariff published after the observation is
    // refused.
    v["published_at"] = "2026-04-30T12:00:00Z";
    v["effective_from"] = effectiveFrom;
    v["effective_to"] = nullptr;
    v["point_ids"] = Json::array({kAuthorityPoint, kAuthorityOtherPoint});
    v["definition"] = authorityDefinitionJson();
    return v;
}

// The id, version and start are also passed to the nested tariff, since an entry that disagrees
// with its tariff is refused.
inline Json scheduleEntryJson(const std::string& tariffId, std::int64_t version, const std::string& effectiveFrom,
                              bool available = true) {
    Json e = Json::object();
    e["tariff_id"] = tariffId;
    e["version"] = version;
    e["effective_from"] = effectiveFrom;
    e["state"] = available ? "available" : "withdrawn";
    // A withdrawn entry keeps the tariff key with a null value; leaving the key out would be
    // refused as a wrong shape.
    e["tariff"] = available ? tariffVersionJson(tariffId, version, effectiveFrom) : Json();
    return e;
}

// Signs schedules under the key id "tariff-test" with a key made from a
// fixed seed.
class TariffScheduleSigner {
public:
    explicit TariffScheduleSigner(unsigned char seedByte = 7, std::string keyId = "tariff-test")
        : keyId_(std::move(keyId)) {
        // sodium_init returns 1 when the library is already initialized, so only a negative result
        // is a failure and several signers can exist in one process.
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        // Every seed byte gets the same value, so seedByte alone decides the key pair: 7 and 9
        // give two different signers, the same ones on each run.
        seed.fill(seedByte);
        crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
    }
    const std::string& keyId() const { return keyId_; }
    const Ed25519PublicKey& publicKey() const { return publicKey_; }
    SignatureKeyring keyring() const { return {{keyId_, publicKey_}}; }

    // The document with key_id and signature_hex set over its other keys.
    Json sign(Json document) const {
        // The key id is set before the text is encoded, so the signature covers it. An old
        // signature_hex has to go first, as the signature cannot cover itself.
        document["key_id"] = keyId_;
        document.erase("signature_hex");
        const std::string message = std::string(kTariffScheduleSignatureDomain) + '\n' + encodeCanonicalJson(document);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey_.data());
        std::string hex;
        // Two hex digits and the closing zero. The padding in %02x keeps byte 10 as "0a", so 64
        // bytes always give 128 lower-case digits.
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        document["signature_hex"] = hex;
        return document;
    }

private:
    std::string keyId_;
    Ed25519PublicKey publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

// Unsigned: one tariff, version 1 available from 09:00, observed at 08:00
// for 24 hours.
inline Json unsignedScheduleJson() {
    Json s = Json::object();
    s["format"] = "nurv.rental_tariff_schedule.v1";
    s["organization_id"] = kAuthorityOrganization;
    s["point_id"] = kAuthorityPoint;
    s["observed_at"] = "2026-05-01T08:00:00Z";
    s["valid_until"] = "2026-05-02T08:00:00Z";
    s["entries"] = Json::array({scheduleEntryJson(kAuthorityTariff, 1, "2026-05-01T09:00:00Z")});
    // sign sets this key and the next one anew, so neither value reaches a signed document.
    s["key_id"] = "tariff-test";
    s["signature_hex"] = std::string(128, '0');
    return s;
}

}  // namespace nurv::testing
