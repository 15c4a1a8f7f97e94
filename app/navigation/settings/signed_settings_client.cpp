#include "navigation/settings/signed_settings_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "navigation/publication/common_settings_document.h"
#include "rules/canonical/signed_rule_json.h"

#include <chrono>
#include <exception>
#include <regex>
#include <utility>

namespace nurv {

namespace {

const std::vector<std::string> kRecordKeys = {
    "canonical_envelope", "committed_at", "envelope_sha256", "format", "profile", "revision", "server_time"};
const std::vector<std::string> kPageKeys = {"deliveries", "has_more", "head", "profile", "server_time"};

bool exactKeys(const Json& object, const std::vector<std::string>& keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    for (const std::string& key : keys)
        if (!object.contains(key)) return false;
    return true;
}

std::optional<std::int64_t> positiveInteger(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    const std::int64_t n = value.get<std::int64_t>();
    if (n < 1) return std::nullopt;
    return n;
}

[[noreturn]] void invalidRecord() { throw FormatError("invalid stored settings record"); }

}  // namespace

std::string settingsLastKnownGoodKey(SettingsProfile profile) {
    return "nurv.windows_settings_lkg." + settingsProfileText(profile) + ".v1";
}

Instant parseStrictSettingsUtc(const Json& value) {
    static const std::regex pattern(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d{1,6})?Z$)");
    if (!value.is_string()) throw FormatError("invalid UTC");
    const std::string& text = value.get_ref<const std::string&>();
    if (!std::regex_match(text, pattern)) throw FormatError("invalid UTC");
    const std::optional<Instant> at = Instant::parseIso8601(text);
    if (!at || !at->isUtc()) throw FormatError("invalid UTC");
    return *at;
}

std::optional<SettingsHead> parseSettingsHead(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!exactKeys(value, {"envelope_sha256", "revision"})) throw FormatError("invalid NURV head");
    const std::optional<std::int64_t> revision = positiveInteger(value.at("revision"));
    const Json& hash = value.at("envelope_sha256");
    if (!revision || !hash.is_string() || !isDigestText(hash.get_ref<const std::string&>()))
        throw FormatError("invalid NURV head");
    return SettingsHead{*revision, hash.get<std::string>()};
}

SettingsHistoryPage parseSettingsDistributionPage(const Json& page, const std::string& profile) {
    if (!exactKeys(page, kPageKeys) || page.at("profile") != profile || !page.at("has_more").is_boolean() ||
        !page.at("deliveries").is_array() || !page.at("server_time").is_string()) {
        throw FormatError("invalid NURV settings history");
    }
    const Json& deliveries = page.at("deliveries");
    if (deliveries.size() > static_cast<std::size_t>(kSettingsHistoryPageSize))
        throw FormatError("oversized NURV settings history");
    SettingsHistoryPage parsed;
    for (const Json& delivery : deliveries) {
        if (!delivery.is_object()) throw FormatError("invalid NURV settings history");
        parsed.deliveries.push_back(delivery);
    }
    parsed.hasMore = page.at("has_more").get<bool>();
    parsed.head = parseSettingsHead(page.at("head"));
    parsed.serverTime = parseStrictSettingsUtc(page.at("server_time"));
    return parsed;
}

SignedSettingsLoad settingsLoadAt(const VerifiedSettingsDelivery& delivery, const Instant& trustedNow) {
    if (!trustedNow.isUtc()) throw ArgumentError("trustedNow: UTC instant required");
    if (trustedNow < delivery.effectiveAt) return SignedSettingsLoad{SignedSettingsFreshness::notEffective, nullptr};
    if (trustedNow >= delivery.expiresAt) return SignedSettingsLoad{SignedSettingsFreshness::expired, nullptr};
    return SignedSettingsLoad{SignedSettingsFreshness::fresh, delivery.settings};
}

Json signedSettingsOf(const SignedSettingsResult& result) {
    if (!result.load || result.load->freshness != SignedSettingsFreshness::fresh || !result.load->settings)
        return Json::object();
    return *result.load->settings;
}

SignedSettingsClient::SignedSettingsClient(Parts parts) : parts_(std::move(parts)) {}

QCoro::Task<SignedSettingsResult> SignedSettingsClient::loadSignedSettings(SettingsProfile profile) {
    SignedSettingsClient* self = this;
    return chain_.run<SignedSettingsResult>("settings", [self, profile] { return self->loadNow(profile); });
}

QCoro::Task<SignedSettingsResult> SignedSettingsClient::refreshSignedSettings(SettingsProfile profile) {
    SignedSettingsClient* self = this;
    return chain_.run<SignedSettingsResult>("settings", [self, profile] { return self->refreshNow(profile); });
}

SignedSettingsResult SignedSettingsClient::resultOfCopy(const KnownGoodSettingsDelivery& copy) {
    const Instant now = parts_.clock->now().toUtc();
    // The device clock is trusted only forward of the last server time seen.
    if (now < copy.serverTime) return SignedSettingsResult{std::nullopt, copy.delivery.revision};
    return SignedSettingsResult{settingsLoadAt(copy.delivery, now), copy.delivery.revision};
}

QCoro::Task<SignedSettingsResult> SignedSettingsClient::loadNow(SettingsProfile profile) {
    if (!parts_.keyring) co_return SignedSettingsResult{};
    const StoredSettingsCopy stored = readSettingsLastKnownGood(profile);
    if (stored.state != StoredSettingsState::readable) co_return SignedSettingsResult{};
    co_return resultOfCopy(*stored.copy);
}

QCoro::Task<SignedSettingsResult> SignedSettingsClient::refreshNow(SettingsProfile profile) {
    if (!parts_.keyring) co_return SignedSettingsResult{};
    // An unreadable copy (a corrupt row, a retired key) is synced over from
    // revision 0 like an absent one, so it cannot stop the profile for good.
    const StoredSettingsCopy stored = readSettingsLastKnownGood(profile);
    const std::optional<KnownGoodSettingsDelivery> base = stored.copy;
    const std::string profileText = settingsProfileText(profile);
    try {
        std::int64_t afterRevision = base ? base->delivery.revision : 0;
        std::optional<std::string> expectedPrevious;
        if (base) expectedPrevious = base->delivery.envelopeSha256;
        std::optional<Instant> lastServerTime;
        if (base) lastServerTime = base->serverTime;
        std::optional<KnownGoodSettingsDelivery> current = base;
        for (int pageNumber = 0;; ++pageNumber) {
            if (pageNumber >= kSettingsHistoryPageLimit) throw StateError("settings history page limit exceeded");
            const Json answer = co_await fetchSettingsHistoryPage(afterRevision, profileText);
            const SettingsHistoryPage page = parseSettingsDistributionPage(answer, profileText);
            if (lastServerTime && page.serverTime < *lastServerTime) throw StateError("server clock moved backwards");
            lastServerTime = page.serverTime;
            for (const Json& envelope : page.deliveries) {
                const std::string canonical = encodeSignedRuleCanonicalJson(envelope);
                VerifiedSettingsDelivery verified = verifySettingsDeliveryBytes(canonical, *parts_.keyring);
                if (verified.profile != profile || verified.revision != afterRevision + 1 ||
                    verified.previousEnvelopeSha256 != expectedPrevious) {
                    throw StateError("signed settings chain mismatch");
                }
                afterRevision = verified.revision;
                expectedPrevious = verified.envelopeSha256;
                current = KnownGoodSettingsDelivery{std::move(verified), canonical, *lastServerTime};
            }
            if (page.hasMore) {
                if (page.deliveries.empty()) throw StateError("empty paginated settings history");
                continue;
            }
            const bool agrees = (!page.head && !current) ||
                                (page.head && current && page.head->revision == current->delivery.revision &&
                                 page.head->envelopeSha256 == current->delivery.envelopeSha256);
            if (!agrees) throw StateError("signed settings head mismatch");
            break;
        }
        if (!current) co_return SignedSettingsResult{};
        // Also rewritten when nothing new arrived: the server time moves on.
        current->serverTime = *lastServerTime;
        writeSettingsLastKnownGood(profile, *current);
        co_return SignedSettingsResult{settingsLoadAt(current->delivery, *lastServerTime), current->delivery.revision};
    } catch (const std::exception&) {
        // Network, status, page, verification, chain, head or storage.
    }
    if (!base) co_return SignedSettingsResult{};
    co_return resultOfCopy(*base);
}

QCoro::Task<Json> SignedSettingsClient::fetchSettingsHistoryPage(std::int64_t afterRevision, std::string profile) {
    const std::string trimmed = trimText(profile);
    if (!settingsProfileFromText(trimmed)) throw ArgumentError("profile: unsupported NURV profile");
    if (afterRevision < 0 || afterRevision > 1000000000)
        throw ArgumentError("afterRevision: must lie in 0..1000000000");
    const SettingsDeviceIdentity device = settingsDeviceIdentity();
    if (parts_.api == nullptr) throw StateError("no settings server");
    ApiRequestOptions options;
    options.query = QueryParameters{{"after_revision", std::to_string(afterRevision)},
                                    {"limit", std::to_string(kSettingsHistoryPageSize)}};
    options.deviceId = device.deviceId;
    options.deviceKey = device.deviceKey;
    options.attempts = 1;
    options.timeout = std::chrono::seconds(15);
    co_return co_await parts_.api->requestApiJson("GET", "/api/nurv-settings/distribution/" + trimmed + "/history",
                                                  std::move(options));
}

SettingsDeviceIdentity SignedSettingsClient::settingsDeviceIdentity() {
    const std::optional<DeviceSession> device = parts_.deviceSession ? parts_.deviceSession() : std::nullopt;
    if (!device || trimText(device->deviceId).empty() || trimText(device->deviceKey).empty())
        throw StateError(kSettingsDeviceNotRegistered);
    return SettingsDeviceIdentity{trimText(device->deviceId), trimText(device->deviceKey)};
}

StoredSettingsCopy SignedSettingsClient::readSettingsLastKnownGood(SettingsProfile profile) {
    std::optional<std::string> value;
    try {
        value = readAppMetaValue(*parts_.database, settingsLastKnownGoodKey(profile));
    } catch (const std::exception&) {
        // A settings table that cannot be read holds no usable copy.
        return StoredSettingsCopy{StoredSettingsState::unreadable, std::nullopt};
    }
    if (!value || value->empty()) return StoredSettingsCopy{};
    if (!parts_.keyring) return StoredSettingsCopy{StoredSettingsState::unreadable, std::nullopt};
    try {
        if (utf16Length(*value) > kSettingsLastKnownGoodMaxChars) throw FormatError("stored settings too large");
        const Json record = Json::parse(*value, nullptr, false);
        if (record.is_discarded() || !exactKeys(record, kRecordKeys)) invalidRecord();
        if (record.at("format") != kSettingsLastKnownGoodFormat || record.at("profile") != settingsProfileText(profile))
            invalidRecord();
        const std::optional<std::int64_t> revision = positiveInteger(record.at("revision"));
        const Json& hash = record.at("envelope_sha256");
        const Json& envelope = record.at("canonical_envelope");
        if (!revision || !hash.is_string() || !isDigestText(hash.get_ref<const std::string&>()) ||
            !envelope.is_string() || !record.at("committed_at").is_string() || !record.at("server_time").is_string())
            invalidRecord();
        const Instant serverTime = parseStrictSettingsUtc(record.at("server_time"));
        static_cast<void>(parseStrictSettingsUtc(record.at("committed_at")));
        VerifiedSettingsDelivery delivery =
            verifySettingsDeliveryBytes(envelope.get_ref<const std::string&>(), *parts_.keyring);
        if (delivery.profile != profile || delivery.revision != *revision ||
            delivery.envelopeSha256 != hash.get_ref<const std::string&>())
            throw FormatError("stored settings identity mismatch");
        return StoredSettingsCopy{
            StoredSettingsState::readable,
            KnownGoodSettingsDelivery{std::move(delivery), envelope.get<std::string>(), serverTime}};
    } catch (const std::exception&) {
        return StoredSettingsCopy{StoredSettingsState::unreadable, std::nullopt};
    }
}

void SignedSettingsClient::writeSettingsLastKnownGood(SettingsProfile profile,
                                                      const KnownGoodSettingsDelivery& delivery) {
    const Json record = Json::object({{"canonical_envelope", delivery.canonicalEnvelope},
                                      {"committed_at", settingsTimeText(parts_.clock->now().toUtc())},
                                      {"envelope_sha256", delivery.delivery.envelopeSha256},
                                      {"format", kSettingsLastKnownGoodFormat},
                                      {"profile", settingsProfileText(profile)},
                                      {"revision", delivery.delivery.revision},
                                      {"server_time", settingsTimeText(delivery.serverTime.toUtc())}});
    writeAppMetaValue(*parts_.database, settingsLastKnownGoodKey(profile), encodeSignedRuleCanonicalJson(record));
    const StoredSettingsCopy back = readSettingsLastKnownGood(profile);
    if (back.state != StoredSettingsState::readable || back.copy->delivery.revision != delivery.delivery.revision ||
        back.copy->delivery.envelopeSha256 != delivery.delivery.envelopeSha256) {
        throw FormatError("stored settings post-write check failed");
    }
}

}  // namespace nurv
