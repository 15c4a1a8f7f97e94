// The stand-in's signed paths: the settings history of each profile, the
// rule distribution and the upload of shadow observations. With the demo
// signing key it publishes the demo organisation's signed settings and
// rules, kept in its state so that every answer repeats the same chain
// (a new revision is added when the newest nears its end of validity);
// without one it publishes nothing.

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "navigation/settings/settings_delivery.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/package/signed_rule_package.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_signing.h"
#include "standin_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <set>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr const char* kSignedPart = "signed_deliveries";
constexpr std::size_t kSettingsHistoryMaxPage = 64;
constexpr std::size_t kDistributionMaxPage = 16;
constexpr std::size_t kShadowBatchMax = 64;
// Operation ids of shadow observations the stand-in remembers for telling
// repeats apart.
constexpr std::size_t kShadowRememberedIds = 4096;
const std::vector<std::string> kSignedSettingsProfiles = {"common", "android"};

Duration signedDays(int n) { return Duration(std::chrono::hours(24 * n)); }

// The instant of a UTC time text; the epoch for anything else (a stored
// document that does not read is then renewed).
Instant storedTime(const Json& value) {
    const std::optional<Instant> at =
        value.is_string() ? Instant::parseIso8601(value.get<std::string>()) : std::nullopt;
    return at ? *at : Instant::fromMicrosSinceEpoch(0);
}

std::optional<std::int64_t> revisionQuery(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 1000000000)
        return std::nullopt;
    return value;
}

class SignedDeliveries {
public:
    explicit SignedDeliveries(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/nurv-settings/distribution/{}/history", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return settingsHistory(c); });
        table.add("GET", "/api/nurv-rules/distribution", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return ruleDistribution(c); });
        table.add("POST", "/api/nurv-rules/shadow-observations", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return shadowObservations(c); });
    }

private:
    const StandinSigningKey* key() const { return context_.signingKey; }

    // The signed part of the state, renewed where the newest document nears
    // its end or another key signed it.
    const Json& current() {
        const StandinSigningKey& signer = *key();
        const Instant now = context_.clock.now().toUtc();
        Json part = context_.state.document().value(kSignedPart, Json::object());
        bool changed = false;
        if (part.value("public_key", std::string()) != signer.publicKeyBase64()) {
            part = Json{{"public_key", signer.publicKeyBase64()},
                        {"settings", Json::object()},
                        {"rule_packages", Json::array()}};
            changed = true;
        }
        // Published an hour back, so that a device clock a little behind
        // the server's takes them as in force.
        const Instant published = Instant::fromMicrosSinceEpoch(
            (now - Duration(std::chrono::hours(1))).microsSinceEpoch() / 1000000 * 1000000);
        for (const std::string& profile : kSignedSettingsProfiles) {
            Json& chain = part["settings"][profile];
            if (!chain.is_array()) chain = Json::array();
            if (!chain.empty() && storedTime(chain.back()["settings"]["expires_at"]) - now > signedDays(30)) continue;
            const std::optional<std::string> previous =
                chain.empty() ? std::nullopt : std::optional<std::string>(settingsDeliveryEnvelopeSha256(chain.back()));
            chain.push_back(signSettingsDelivery(signer, profile, static_cast<std::int64_t>(chain.size()) + 1, previous,
                                                 *standinSettingsSections(profile), published,
                                                 published + signedDays(365)));
            changed = true;
        }
        Json& packages = part["rule_packages"];
        const bool renew = packages.empty() ||
                           storedTime(Json::parse(packages.back().get<std::string>())["payload"]["expires_at"]) - now <=
                               signedDays(30);
        if (renew) {
            const std::optional<std::string> previous =
                packages.empty()
                    ? std::nullopt
                    : std::optional<std::string>(rulePackageExactEnvelopeSha256(packages.back().get<std::string>()));
            const auto revision = static_cast<std::int64_t>(packages.size()) + 1;
            packages.push_back(
                signRulePackage(signer, standinRuleSnapshotPayload(revision, published, generateUuidV4()), previous));
            changed = true;
        }
        if (changed) {
            context_.state.setPart(kSignedPart, std::move(part));
            context_.state.save();
        }
        return context_.state.document().at(kSignedPart);
    }

    ServerResponse settingsHistory(const RouteCall& call) {
        const std::string& profile = call.captures.at(0);
        if (profile != "common" && profile != "android" && profile != "windows")
            return ServerResponse::json(404, Json{{"detail", {{"code", "settings_profile_unknown"}}}});
        const std::optional<std::int64_t> after = revisionQuery(standinQueryValue(call.request, "after_revision"));
        if (!after) return standinProblem(422, "Unprocessable Entity", "Номер версии настроек не читается.");
        if (key() == nullptr) return ServerResponse::json(200, Json{{"items", Json::array()}});
        std::size_t limit = kSettingsHistoryMaxPage;
        if (const std::optional<std::int64_t> asked = revisionQuery(standinQueryValue(call.request, "limit")))
            limit = std::clamp<std::size_t>(static_cast<std::size_t>(*asked), 1, kSettingsHistoryMaxPage);
        const Json* stored = findMember(current().at("settings"), profile);
        const Json chain = stored != nullptr ? *stored : Json::array();
        const std::size_t start = std::min(static_cast<std::size_t>(*after), chain.size());
        const std::size_t end = std::min(start + limit, chain.size());
        Json deliveries = Json::array();
        for (std::size_t i = start; i < end; ++i) deliveries.push_back(chain[i]);
        const Json head = chain.empty() ? Json(nullptr)
                                        : Json{{"envelope_sha256", settingsDeliveryEnvelopeSha256(chain.back())},
                                               {"revision", chain.size()}};
        return ServerResponse::json(200, Json{{"deliveries", std::move(deliveries)},
                                              {"has_more", end < chain.size()},
                                              {"head", head},
                                              {"profile", profile},
                                              {"server_time", canonicalSettingsTimeText(context_.clock.now())}});
    }

    ServerResponse ruleDistribution(const RouteCall& call) {
        if (key() == nullptr) {
            return ServerResponse::json(404, Json{{"detail",
                                                   {{"code", "rule_distribution_unavailable"},
                                                    {"message", "Правила на этом сервере не распространяются."}}}});
        }
        DistributionPageQuery query;
        query.requestId = standinQueryValue(call.request, "request_id");
        const std::optional<std::int64_t> after = revisionQuery(standinQueryValue(call.request, "after_revision"));
        const std::string afterHash = standinQueryValue(call.request, "after_envelope_sha256");
        if (!isRuleUuidText(query.requestId) || !after || (*after == 0) != afterHash.empty() ||
            (!afterHash.empty() && !isDigestText(afterHash))) {
            return standinProblem(422, "Unprocessable Entity", "Запрос правил не читается.");
        }
        query.afterRevision = *after;
        if (!afterHash.empty()) query.afterEnvelopeSha256 = afterHash;
        const Json& chain = current().at("rule_packages");
        const auto count = static_cast<std::int64_t>(chain.size());
        if (*after > count ||
            (*after > 0 && rulePackageExactEnvelopeSha256(chain.at(*after - 1).get<std::string>()) != afterHash)) {
            return standinProblem(409, "Conflict", "Правила устройства расходятся с правилами сервера.");
        }
        const std::size_t start = static_cast<std::size_t>(*after);
        const std::size_t end = std::min(start + kDistributionMaxPage, chain.size());
        std::vector<std::string> packages;
        for (std::size_t i = start; i < end; ++i) packages.push_back(chain[i].get<std::string>());
        const std::string head = signDistributionHead(*key(), chain.back().get<std::string>());
        const Instant now = Instant::fromMillisSinceEpoch(context_.clock.now().millisSinceEpoch());
        const std::string page = signDistributionPage(*key(), query, head, packages, end == chain.size(), now);
        return ServerResponse::json(200, Json{{"format", "nurv.rule_distribution_delivery.v1"},
                                              {"request_id", query.requestId},
                                              {"ruleset_key", "rental_repair_availability"},
                                              {"server_time", now.toUtc().toIso8601()},
                                              {"signed_head", head},
                                              {"signed_page", page},
                                              {"signed_packages", packages}});
    }

    // Each observation is taken once by its operation id; a repeat is
    // acknowledged as a duplicate.
    ServerResponse shadowObservations(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        const Json observations = operationMember(body, "observations", Json());
        if (operationText(body, "format") != "nurv.shadow_observation_batch.v1" || !observations.is_array() ||
            observations.empty() || observations.size() > kShadowBatchMax) {
            return standinProblem(422, "Unprocessable Entity", "Пакет наблюдений не читается.");
        }
        std::vector<std::string> ids;
        std::set<std::string> distinct;
        for (const Json& observation : observations) {
            const std::string id = normalizedKey(operationText(observation, "operation_id"));
            if (!isRuleUuidText(id) || !distinct.insert(id).second)
                return standinProblem(422, "Unprocessable Entity", "Пакет наблюдений не читается.");
            ids.push_back(id);
        }
        Json remembered = context_.state.document().value("shadow_observation_ids", Json::array());
        if (!remembered.is_array()) remembered = Json::array();
        std::int64_t accepted = 0;
        for (const std::string& id : ids) {
            if (std::find(remembered.begin(), remembered.end(), Json(id)) != remembered.end()) continue;
            remembered.push_back(id);
            ++accepted;
        }
        if (remembered.size() > kShadowRememberedIds)
            remembered.erase(remembered.begin(), remembered.begin() + static_cast<std::ptrdiff_t>(
                                                                          remembered.size() - kShadowRememberedIds));
        context_.state.setPart("shadow_observation_ids", std::move(remembered));
        context_.state.save();
        return ServerResponse::json(
            200, Json{{"format", "nurv.shadow_observation_ack.v1"},
                      {"acknowledged_operation_ids", ids},
                      {"accepted_count", accepted},
                      {"duplicate_count", static_cast<std::int64_t>(ids.size()) - accepted},
                      {"server_time",
                       Instant::fromMillisSinceEpoch(context_.clock.now().millisSinceEpoch()).toUtc().toIso8601()}});
    }

    StandinRouteContext& context_;
};

}  // namespace

void addSignedDeliveryRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto deliveries = std::make_shared<SignedDeliveries>(context);
    deliveries->install(table);
    table.keep(std::move(deliveries));
}

}  // namespace nurv::standin
