/*
 * Fills the local store with signed consent challenges before they are needed. One request learns
 * which documents the organization is offered; then, for each document in turn, a second request
 * fetches challenges, the answer is compared with what was asked, each challenge is confirmed
 * offline, and the batch goes to the store. Each step throws on failure, so a later document is
 * not requested once an earlier one has failed. The request builders check their own arguments,
 * while the coroutine supplies a session token for each request.
 */
#include "commands/consent/profile_consent_prefetch.h"

#include "commands/consent/consent_records.h"
#include "commands/consent/profile_consent_store.h"
#include "commands/wire/wire_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_pilot.h"
#include "core/json/value_coercion.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace nurv {

namespace {

constexpr int kConsentPrefetchMaxCount = 100;

// Called by the coroutine before any network traffic and again by the request builder, which can
// also be called directly.
void requireConsentPrefetchCount(int count) {
    if (count < 1 || count > kConsentPrefetchMaxCount) throw ArgumentError("count must be in 1..100");
}

V3WireRequest profileConsentWireRequest(const std::string& accessToken, const std::string& deviceId,
                                        const std::string& deviceKey, bool rentalCreate) {
    V3WireRequest request;
    request.headers["Authorization"] = "Bearer " + accessToken;
    request.headers["X-Device-Id"] = deviceId;
    request.headers["X-Device-Key"] = deviceKey;
    request.headers["X-NURV-Profile-Consent"] = "3";
    if (rentalCreate) request.headers["X-NURV-Rental-Create"] = "3";
    request.timeout = kV3RequestTimeout;
    return request;
}

// The answer must be the one asked for: `count` challenges for the offered
// document, each bound to this organization, device and grant.
bool prefetchAnswersRequest(const ConsentPrefetchResult& result, const ConsentDocumentRecord& offered, int count,
                            const ProfileConsentDeviceCredentials& credentials, const OfflineActorGrant& grant) {
    // The count was checked to be at least 1, so the cast cannot wrap a negative number, and an
    // empty answer fails here; all_of below would accept an empty list.
    if (result.challenges.size() != static_cast<std::size_t>(count) || !(result.document == offered)) return false;
    return std::all_of(result.challenges.begin(), result.challenges.end(), [&](const ConsentChallenge& challenge) {
        return challenge.organizationId == credentials.organizationId && challenge.deviceId == credentials.deviceId &&
               challenge.offlineActorGrantId == grant.grantId &&
               challenge.authorizationContextSha256 == grant.authorizationContextSha256 &&
               challenge.consentDocumentId == offered.documentId && challenge.consentVersion == offered.version &&
               challenge.consentTextSha256 == offered.textSha256 &&
               challenge.token.starts_with(std::string(kProfileChallengeTokenPrefix) + challenge.challengeId + ".");
    });
}

}  // namespace

V3SendOperation requestProfileConsentCapabilities(ApiClient& api, std::string accessToken, std::string deviceId,
                                                  std::string deviceKey, bool rentalCreate) {
    const std::string token = requireNonEmptyText(accessToken, "accessToken");
    const std::string device = requireLowercaseUuidArgument(requireNonEmptyText(deviceId, "deviceId"), "deviceId");
    const std::string key = requireNonEmptyText(deviceKey, "deviceKey");
    return v3ApiSend(api, "GET", kProfileConsentCapabilitiesPath,
                     profileConsentWireRequest(token, device, key, rentalCreate));
}

// The document id, version and digest are sent as given, without a check here;
// prefetchProfileConsent takes them from the capabilities answer.
V3SendOperation requestConsentChallengePrefetch(ApiClient& api, std::string accessToken, int count,
                                                std::string deviceId, std::string deviceKey, std::string documentId,
                                                std::string version, std::string textSha256, bool rentalCreate) {
    const std::string token = requireNonEmptyText(accessToken, "accessToken");
    const std::string device = requireLowercaseUuidArgument(requireNonEmptyText(deviceId, "deviceId"), "deviceId");
    const std::string key = requireNonEmptyText(deviceKey, "deviceKey");
    requireConsentPrefetchCount(count);
    V3WireRequest request = profileConsentWireRequest(token, device, key, rentalCreate);
    Json body = Json::object();
    body["device_id"] = device;
    body["count"] = count;
    body["document_id"] = std::move(documentId);
    body["version"] = std::move(version);
    body["text_sha256"] = std::move(textSha256);
    request.body = std::move(body);
    return v3ApiSend(api, "POST", kConsentChallengePrefetchPath, std::move(request));
}

// The parameters are taken by value because the coroutine uses them after it has been suspended,
// when references to a caller's temporaries could be dead. Exceptions thrown in the body, the
// argument checks included, reach the caller when the task is awaited.
QCoro::Task<ProfileConsentCapability> prefetchProfileConsent(ProfileConsentPrefetchContext context,
                                                             ProfileConsentDeviceCredentials credentials,
                                                             OfflineActorGrant grant, int count) {
    requireConsentPrefetchCount(count);
    // The trimmed id is used for the requests, for the comparison with the challenges and for the
    // store, so outer spaces cannot make these disagree.
    credentials.deviceId = trimText(credentials.deviceId);
    if (context.api == nullptr || context.database == nullptr || context.clock == nullptr || !context.session)
        throw ArgumentError("The consent prefetch requires its server, database, clock and session.");

    const std::string capabilitiesToken = co_await context.session();
    V3SendOperation capabilitiesSend = requestProfileConsentCapabilities(
        *context.api, capabilitiesToken, credentials.deviceId, credentials.deviceKey, context.rentalCreate);
    std::function<ProfileConsentCapability(const Json&)> readCapabilities =
        [organization = credentials.organizationId](const Json& answer) {
            return readProfileConsentCapability(answer, organization);
        };
    const ProfileConsentCapability capabilities =
        co_await runV3Request(std::move(capabilitiesSend), std::move(readCapabilities));

    for (const ConsentDocumentRecord& offered : capabilities.documents) {
        // The session is asked again for each document, so a token that changed during a long run
        // is picked up instead of reusing the first one.
        const std::string token = co_await context.session();
        V3SendOperation prefetchSend = requestConsentChallengePrefetch(
            *context.api, token, count, credentials.deviceId, credentials.deviceKey, offered.documentId,
            offered.version, offered.textSha256, context.rentalCreate);
        std::function<ConsentPrefetchResult(const Json&)> readPrefetch = readConsentPrefetchResult;
        const ConsentPrefetchResult result = co_await runV3Request(std::move(prefetchSend), std::move(readPrefetch));
        // This comes before the confirmation because a valid signature does not show that the
        // answer has the requested number of challenges or repeats the offered document.
        if (!prefetchAnswersRequest(result, offered, count, credentials, grant)) throwV3ProtocolContractError();

        std::vector<Json> challenges;
        for (const ConsentChallenge& challenge : result.challenges) {
            // If the device shows 09:59:58 and the server sent 10:00:00, a challenge issued at
            // 10:00:00 is confirmed at 10:00:00, not refused as too early. A device clock that is
            // ahead wins the comparison, so one past the expiry still refuses the challenge. The
            // clock is read anew for each challenge.
            const Instant confirmedAt = std::max(context.clock->now().toUtc(), result.serverTime.toUtc());
            const std::optional<ConfirmedConsentChallenge> confirmed = confirmConsentChallenge(
                context.verifier, grant.authorizationContextSha256, challenge, confirmedAt, credentials.deviceId,
                result.document, grant.grantId, credentials.organizationId);
            // Throwing here leaves the loop before the store call, so challenges of this document
            // that were already confirmed are dropped with the local list.
            if (!confirmed)
                throw NurvV3ClientPilotCoordinatorException("profile_prefetch_invalid",
                                                            "Invalid signed profile material.");
            // The JSON is built again from the parsed fields, and the store reads it with its own
            // strict readers.
            challenges.push_back(consentChallengeToJson(challenge));
        }
        Json document = Json::object();
        document["document_id"] = result.document.documentId;
        document["version"] = result.document.version;
        document["text"] = result.document.text;
        document["text_sha256"] = result.document.textSha256;
        // Awaited before the next document is requested, so a failure there cannot undo this
        // batch.
        co_await storeProfileConsentChallenges(context.database, std::move(challenges), credentials.deviceId,
                                               std::move(document), grant.grantId, credentials.organizationId);
    }
    // Reached once each offered document has been stored; with no documents offered, the loop does
    // not run and the capabilities are returned directly.
    co_return capabilities;
}

}  // namespace nurv
