#pragma once
// Signed settings deliveries for the tests, signed with the fixed-seed key
// of the rule package tests, and the organisation's history route on the
// fake server: a chain of deliveries paged 64 at a time after the asked
// revision, with the head at the chain's end.

#include "core/base/json.h"
#include "navigation/settings/settings_delivery.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/rule_package_fixture.h"
#include "support/fake_http_server.h"

#include <QUrl>
#include <QUrlQuery>

#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kSettingsEffectiveAt = "2026-01-01T00:00:00Z";
inline constexpr const char* kSettingsExpiresAt = "2026-12-31T00:00:00Z";
inline constexpr const char* kSettingsPublishedAt = "2026-01-01T00:00:00Z";

inline Json settingsDocument(const std::string& profile, const Json& settings,
                             const std::string& effectiveAt = kSettingsEffectiveAt,
                             const std::string& expiresAt = kSettingsExpiresAt) {
    return Json{{"effective_at", effectiveAt}, {"expires_at", expiresAt}, {"format", "nurv.settings_profile.v1"},
                {"profile", profile},          {"schema_version", 1},     {"settings", settings}};
}

class SettingsDeliverySigner {
public:
    explicit SettingsDeliverySigner(std::string keyId = "test-key") : signer_(7, std::move(keyId)) {}

    PinnedRuleKeyring keyring() const { return signer_.keyring(); }
    const std::string& keyId() const { return signer_.keyId(); }

    // The envelope of a document, unsigned, its digest taken over it.
    Json envelope(const Json& document, std::int64_t revision, const std::optional<std::string>& previous,
                  const std::string& publishedAt = kSettingsPublishedAt) const {
        return Json{{"approval_sha256", std::string(64, 'a')},
                    {"format", "nurv.settings_delivery.v1"},
                    {"key_id", signer_.keyId()},
                    {"previous_envelope_sha256", previous ? Json(*previous) : Json(nullptr)},
                    {"profile", document.at("profile")},
                    {"published_at", publishedAt},
                    {"revision", revision},
                    {"settings", document},
                    {"settings_sha256", domainSeparatedSha256(kSettingsProfileDomain, document)},
                    {"signature_algorithm", "ed25519"}};
    }

    // Signs the envelope as it stands and answers its canonical text.
    std::string sign(Json envelope) const {
        envelope.erase("signature_hex");
        const std::string input = encodeSignedRuleCanonicalJson(envelope);
        envelope["signature_hex"] = signer_.signatureHex(std::string(kSettingsDeliverySignatureDomain) + "\n" + input);
        return encodeSignedRuleCanonicalJson(envelope);
    }

    // Deliveries 1..n of one profile, each bound to the one before.
    std::vector<std::string> chain(const std::string& profile, const std::vector<Json>& settingsOfRevisions) const {
        std::vector<std::string> texts;
        std::optional<std::string> previous;
        std::int64_t revision = 0;
        for (const Json& settings : settingsOfRevisions) {
            texts.push_back(sign(envelope(settingsDocument(profile, settings), ++revision, previous)));
            previous = domainSeparatedSha256(kSettingsDeliveryDomain, Json::parse(texts.back()));
        }
        return texts;
    }

private:
    RulePackageSigner signer_;
};

inline std::string envelopeShaOf(const std::string& text) {
    return domainSeparatedSha256(kSettingsDeliveryDomain, Json::parse(text));
}

// The history of one profile as the organisation's server answers it.
class SettingsHistoryServer {
public:
    std::vector<std::string> deliveries;
    std::string serverTime = "2026-03-01T10:00:00Z";
    // Replaces the head the chain gives, when set.
    std::optional<Json> headOverride;

    Json pageAfter(const std::string& profile, std::int64_t afterRevision) const {
        Json list = Json::array();
        std::size_t index = static_cast<std::size_t>(std::max<std::int64_t>(afterRevision, 0));
        for (; index < deliveries.size() && list.size() < 64; ++index) list.push_back(Json::parse(deliveries[index]));
        Json head = nullptr;
        if (!deliveries.empty()) {
            head = Json{{"envelope_sha256", envelopeShaOf(deliveries.back())},
                        {"revision", static_cast<std::int64_t>(deliveries.size())}};
        }
        if (headOverride) head = *headOverride;
        return Json{{"deliveries", list},
                    {"has_more", index < deliveries.size()},
                    {"head", head},
                    {"profile", profile},
                    {"server_time", serverTime}};
    }

    void serveOn(FakeHttpServer& server, const std::string& profile) const {
        server.route("GET", "/api/nurv-settings/distribution/" + profile + "/history",
                     [this, profile](const RecordedRequest& request) {
                         const QUrlQuery query(QUrl(QString::fromStdString(request.target)));
                         const std::int64_t after = query.queryItemValue(QStringLiteral("after_revision")).toLongLong();
                         return FakeResponse::json(200, pageAfter(profile, after));
                     });
    }
};

}  // namespace nurv::testing
