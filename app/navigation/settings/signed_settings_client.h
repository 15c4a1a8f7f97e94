#pragma once
// The signed settings in force, per settings profile. Online the client
// pages through the profile's delivery history after the revision it
// holds, verifies every delivery and the hash chain between them, checks
// the server's head and keeps the newest delivery as the profile's last
// known good copy in app_meta; offline, or when any of that fails, the copy
// answers. Every answer is judged against the document's validity window.

#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "navigation/settings/settings_delivery.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class MainDatabase;

inline constexpr const char* kSettingsLastKnownGoodFormat = "nurv.signed_settings_lkg.v1";
inline constexpr std::size_t kSettingsLastKnownGoodMaxChars = 614400;
inline constexpr int kSettingsHistoryPageLimit = 16;
inline constexpr int kSettingsHistoryPageSize = 64;
inline constexpr const char* kSettingsDeviceNotRegistered = "Устройство не зарегистрировано для настроек.";

// "nurv.windows_settings_lkg." + profile + ".v1".
std::string settingsLastKnownGoodKey(SettingsProfile profile);

enum class SignedSettingsFreshness { fresh, expired, notEffective };

struct SignedSettingsLoad {
    SignedSettingsFreshness freshness = SignedSettingsFreshness::expired;
    // Only when fresh.
    std::shared_ptr<const Json> settings;
};

// An empty result has neither.
struct SignedSettingsResult {
    std::optional<SignedSettingsLoad> load;
    std::optional<std::int64_t> revision;
};

struct KnownGoodSettingsDelivery {
    VerifiedSettingsDelivery delivery;
    std::string canonicalEnvelope;
    Instant serverTime;
};

enum class StoredSettingsState { absent, unreadable, readable };

struct StoredSettingsCopy {
    StoredSettingsState state = StoredSettingsState::absent;
    std::optional<KnownGoodSettingsDelivery> copy;  // when readable
};

struct SettingsHead {
    std::int64_t revision = 0;
    std::string envelopeSha256;
};

struct SettingsHistoryPage {
    std::vector<Json> deliveries;
    bool hasMore = false;
    std::optional<SettingsHead> head;
    Instant serverTime;
};

struct SettingsDeviceIdentity {
    std::string deviceId;
    std::string deviceKey;
};

// The page of the requested profile; FormatError "invalid NURV settings
// history", "oversized NURV settings history", "invalid NURV head" or
// "invalid UTC".
SettingsHistoryPage parseSettingsDistributionPage(const Json& page, const std::string& profile);
std::optional<SettingsHead> parseSettingsHead(const Json& value);
// Strict UTC: YYYY-MM-DDTHH:MM:SS with up to six fraction digits and "Z";
// FormatError "invalid UTC" otherwise.
Instant parseStrictSettingsUtc(const Json& value);

// Fresh inside [effective, expires), else notEffective or expired; the
// instant must be UTC (ArgumentError "trustedNow: ...").
SignedSettingsLoad settingsLoadAt(const VerifiedSettingsDelivery& delivery, const Instant& trustedNow);
// The settings of a fresh load, else an empty object.
Json signedSettingsOf(const SignedSettingsResult& result);

class SignedSettingsClient {
public:
    struct Parts {
        ApiClient* api = nullptr;
        // The stored sync device session, none without one.
        std::function<std::optional<DeviceSession>()> deviceSession;
        MainDatabase* database = nullptr;
        std::optional<PinnedRuleKeyring> keyring;
        Clock* clock = &Clock::system();
    };

    explicit SignedSettingsClient(Parts parts);

    // The last known good copy only, no network.
    QCoro::Task<SignedSettingsResult> loadSignedSettings(SettingsProfile profile);
    // The online refresh with the copy as its fallback.
    QCoro::Task<SignedSettingsResult> refreshSignedSettings(SettingsProfile profile);

    QCoro::Task<Json> fetchSettingsHistoryPage(std::int64_t afterRevision, std::string profile);
    StoredSettingsCopy readSettingsLastKnownGood(SettingsProfile profile);
    void writeSettingsLastKnownGood(SettingsProfile profile, const KnownGoodSettingsDelivery& delivery);
    // StateError kSettingsDeviceNotRegistered without a device id and key.
    SettingsDeviceIdentity settingsDeviceIdentity();

    bool hasKeyring() const { return parts_.keyring.has_value(); }

private:
    QCoro::Task<SignedSettingsResult> loadNow(SettingsProfile profile);
    QCoro::Task<SignedSettingsResult> refreshNow(SettingsProfile profile);
    SignedSettingsResult resultOfCopy(const KnownGoodSettingsDelivery& copy);

    Parts parts_;
    KeyedSerializer chain_;
};

}  // namespace nurv
