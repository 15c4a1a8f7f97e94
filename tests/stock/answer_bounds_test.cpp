// Every route the application calls, as its clients send it (found in the
// clients' sources: the request layer's paths, the older server's calls, the
// photo, document and import transfers), answered 100 000 deep, endlessly,
// not at all and with gzip answers that inflate past its bound and past
// Qt's own inflation threshold: each call ends with a refusal a person can
// read, within its byte bound and its time bound. The table lives here because this test
// program links every client of these routes.

#include "clients/photos/client_documents.h"
#include "inventory/photos/bike_photo_service.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/client_document_upload.h"
#include "sync/transport/legacy_sync_push.h"
#include "sync/transport/operations_v1_submit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/bounded_answers.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kDevice = "device-1";
const std::string kKey = "device-key-1";

// Method and path are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle once the request suspends. The client is a raw pointer, so it has to
// outlive the task.
QCoro::Task<void> requestJson(ApiClient* api, std::string method, std::string path) {
    ApiRequestOptions options;
    options.accessToken = "token-1";
    options.deviceId = kDevice;
    options.deviceKey = kKey;
    // GET and DELETE go out without a body. The other methods carry a small fixed object, since
    // the route is tested for how its answer is handled and not for what was asked.
    if (method != "GET" && method != "DELETE") options.body = Json{{"value", 1}};
    static_cast<void>(co_await api->requestApiJson(std::move(method), std::move(path), std::move(options)));
}

// The bike id here and in the upload below has to agree with the bike-1 in their paths in the
// route table, or the prepared answer would wait on a path that is not called.
QCoro::Task<void> listBikePhotos(ApiClient* api) {
    static_cast<void>(co_await fetchBikePhotoList(api, "bike-1", kDevice, kKey));
}

// The image content is just a short text, and the result is discarded: what counts is how the call
// ends.
QCoro::Task<void> uploadBikePhoto(ApiClient* api) {
    static_cast<void>(co_await uploadBikePhotoRequest(api, "bike-1", kDevice, kKey, "jpeg", "a.jpg", std::nullopt));
}

// The client id 42 is part of the path listed for this call and for the document upload.
QCoro::Task<void> listClientDocuments(ApiClient* api) {
    static_cast<void>(co_await fetchClientDocumentList(api, "42", kDevice, kKey));
}

// The 60 seconds given to the client are the same bound that the route table sets for this upload;
// change both together.
QCoro::Task<void> uploadDocument(ApiClient* api) {
    static_cast<void>(
        co_await uploadClientDocument(*api, "jpeg", "42", kDevice, kKey, "face", "local-1", "a.jpg", 60s));
}

// One complete event, enough to make the push send a request. The hash is a fixed text and is not
// computed from the payload.
std::vector<OutboxSubmission> oneSubmission() {
    OutboxSubmission submission;
    submission.id = "event-1";
    submission.entity_type = "client";
    submission.entity_id = "client-1";
    submission.operation = "create";
    submission.payload = Json{{"name", "Анна"}};
    submission.payload_hash = "hash-1";
    return {submission};
}

// The 6 seconds are handed to the client as its limit, and the table's entry for this call expects
// the same figure. A longer limit here would overrun the bound the test checks.
QCoro::Task<void> pushEvents(ApiClient* api) {
    static_cast<void>(co_await postLegacySyncPush(*api, kDevice, kKey, oneSubmission(), 1, 6s));
}

// The command differs from the event above in its entity type and in a payload that names its
// kind, and it has its own event id.
std::vector<OutboxSubmission> oneCommand() {
    OutboxSubmission submission;
    submission.id = "event-2";
    submission.entity_type = "business_operations";
    submission.entity_id = "op-1";
    submission.operation = "create";
    submission.payload = Json{{"id", "op-1"}, {"kind", "rental.open"}};
    submission.payload_hash = "hash-2";
    return {submission};
}

// As with the push, the 6 seconds here and in the table's command submit entry belong together.
QCoro::Task<void> submitCommands(ApiClient* api) {
    static_cast<void>(co_await submitOperationsV1Commands(*api, kDevice, kKey, oneCommand(), 1, 6s));
}

QCoro::Task<void> legacyLogin(LegacyApiClient* legacy) {
    static_cast<void>(co_await legacy->requestLegacyLogin("anna", "pass-1"));
}

// The client id becomes part of the path, so it must stay equal to the client-1 in the table's
// photo route. The photo travels as a base64 data URL.
QCoro::Task<void> legacyPhoto(LegacyApiClient* legacy) {
    LegacyClientPhotoUpload upload;
    upload.clientId = "client-1";
    upload.localPhotoId = "photo-1";
    upload.dataUrl = "data:image/jpeg;base64,AAAA";
    upload.deviceId = kDevice;
    static_cast<void>(co_await legacy->uploadLegacyClientPhoto(upload));
}

// An empty list of operations is enough, because it is the server's answer that is put to the
// test.
QCoro::Task<void> legacyPush(LegacyApiClient* legacy) {
    static_cast<void>(co_await legacy->pushLegacyOperations(kDevice, Json::array()));
}

// The table list is a named vector that is moved into the call, so it must not be used after this
// line.
QCoro::Task<void> legacySnapshot(LegacyApiClient* legacy) {
    std::vector<std::string> tables{"clients"};
    static_cast<void>(co_await legacy->fetchLegacyOfflineSnapshot(100, std::move(tables)));
}

// The point's name is an argument of the call; the table lists the bare path for this route.
QCoro::Task<void> legacyDashboard(LegacyApiClient* legacy) {
    static_cast<void>(co_await legacy->fetchLegacyRentalDashboard("Центр"));
}

// Wraps a method and a path into a route sent through requestJson. These routes share one name, so
// the method and path are what tell them apart in the table.
BoundedRoute jsonRoute(const std::string& method, const std::string& path) {
    BoundedRoute route;
    route.name = "request layer";
    route.method = method;
    route.path = path;
    // The strings are captured by value because the route outlives this function's arguments. The
    // lambda is no coroutine itself: it returns the task of requestJson, which holds its own
    // copies, so the task doesn't depend on the lambda's captures.
    route.call = [method, path](RouteClients& clients) { return requestJson(clients.api.get(), method, path); };
    route.timeBound = 25s;
    // The snapshot is given its own byte limit; the other paths keep the default that BoundedRoute
    // starts with.
    if (path == "/api/sync/snapshot") route.byteBound = kSnapshotResponseByteLimit;
    return route;
}

// Builds the whole table anew on each call. A path may stand in it twice when two clients send it,
// since each client has to keep the bounds by itself: /api/sync/push is listed for the request
// layer with 25 seconds and for the push client with 6.
std::vector<BoundedRoute> everyRoute() {
    std::vector<BoundedRoute> routes;
    // The request layer's routes (a representative id in each path).
    const std::vector<std::pair<std::string, std::string>> json = {
        {"GET", "/health"},
        {"POST", "/api/auth/login"},
        {"POST", "/api/auth/refresh"},
        {"GET", "/api/auth/me"},
        {"POST", "/api/auth/change-password"},
        {"GET", "/api/activity-audit"},
        {"GET", "/api/activity-audit/employee-stats"},
        {"POST", "/api/bike-inventory-number-transfers/preview"},
        {"POST", "/api/bike-inventory-number-transfers/execute"},
        {"DELETE", "/api/bikes/bike-1/photos/photo-1"},
        {"PUT", "/api/bikes/bike-1/photos/order"},
        {"GET", "/api/cash/drawer/point-1"},
        {"GET", "/api/cash/expense-categories"},
        {"PUT", "/api/cash/expense-categories"},
        {"DELETE", "/api/catalog-categories/brands"},
        {"POST", "/api/catalog-search-learning/sync"},
        {"GET", "/api/client-passport-changes"},
        {"POST", "/api/client-passport-changes/change-1/confirm"},
        {"GET", "/api/client-passports/missing"},
        {"GET", "/api/devices"},
        {"GET", "/api/integrations/club-card/access/status"},
        {"POST", "/api/integrations/club-card/access/grant"},
        {"GET", "/api/inventory-categories"},
        {"POST", "/api/nurv-rules/distribution"},
        {"POST", "/api/nurv-rules/shadow-observations"},
        {"POST", "/api/nurv-settings/control"},
        {"GET", "/api/nurv-settings/distribution/current"},
        {"POST", "/api/operational-deletions/preview"},
        {"POST", "/api/operational-deletions/execute"},
        {"POST", "/api/operational-deletions/rental-annulment/preview"},
        {"POST", "/api/operational-deletions/rental-annulment/execute"},
        {"GET", "/api/operations/v1/capabilities"},
        {"POST", "/api/operations/v1/commands/submit"},
        {"POST", "/api/operations/v1/receipts/probe"},
        {"GET", "/api/partner-agreements"},
        {"POST", "/api/partner-agreements/prepare"},
        {"GET", "/api/partner-agreements/template"},
        {"GET", "/api/partner-rentals/capabilities"},
        {"GET", "/api/partner-rentals/dashboard"},
        {"GET", "/api/partner-rentals/me"},
        {"GET", "/api/partner-rentals/partners"},
        {"POST", "/api/partner-rentals/partners/partner-1/payouts"},
        {"GET", "/api/partner-rentals/payout-readiness"},
        {"GET", "/api/partner-rentals/settlements"},
        {"GET", "/api/partner-rentals/withdrawal-requests"},
        {"GET", "/api/payroll/calculation"},
        {"POST", "/api/payroll/calculations"},
        {"GET", "/api/payroll/late-shift-rules"},
        {"GET", "/api/payroll/operations"},
        {"POST", "/api/payroll/penalties"},
        {"GET", "/api/reference/bootstrap"},
        {"POST", "/api/rental-contracts/prepare"},
        {"POST", "/api/rental-contracts/category-prepare"},
        {"GET", "/api/rental-documents"},
        {"GET", "/api/rental-promotions"},
        {"GET", "/api/sber/accounts"},
        {"POST", "/api/sber/connect"},
        {"GET", "/api/stock/movements"},
        {"GET", "/api/support/devices"},
        {"POST", "/api/support/remote-sessions"},
        {"POST", "/api/sync/ack"},
        {"GET", "/api/sync/business-features"},
        {"GET", "/api/sync/pull"},
        {"POST", "/api/sync/push"},
        {"POST", "/api/sync/receipt-probe"},
        {"POST", "/api/sync/register-device"},
        {"GET", "/api/sync/remote-support/requests"},
        {"POST", "/api/sync/remote-support/sessions/session-1/actions"},
        {"POST", "/api/sync/remote-support/sessions/session-1/signals"},
        {"GET", "/api/sync/snapshot"},
        {"GET", "/api/sync/support-commands/pending"},
        {"POST", "/api/sync/support-heartbeat"},
        {"GET", "/api/tbank/accounts"},
        {"POST", "/api/tbank/connect"},
        {"GET", "/api/users"},
        {"PATCH", "/api/users/6f1c2a9e-0b7d-4c1e-9a55-3d2f8e1b7c40"},
        {"DELETE", "/api/users/6f1c2a9e-0b7d-4c1e-9a55-3d2f8e1b7c40"},
        {"GET", "/api/v3/catalogs"},
        {"GET", "/api/v3/kassa/connections"},
        {"GET", "/api/v3/kassa/devices"},
        {"POST", "/api/v3/kassa/operations"},
        {"POST", "/api/v3/kassa/payments"},
        {"GET", "/api/v3/kassa/providers"},
        {"POST", "/api/v3/kassa/refunds"},
        {"GET", "/api/v3/kassa/shift"},
        {"GET", "/api/v3/profile-consent/capabilities"},
        {"POST", "/api/v3/profile-consent/challenges/prefetch"},
        {"POST", "/api/v3/rental-cash-payout-observations"},
        {"GET", "/api/v3/shadow/client-read/bootstrap"},
    };
    // The loop gives each pair the request layer's common bounds, so a new plain JSON route needs
    // just a line in the list above. A client with its own limits needs an entry below.
    for (const auto& [method, path] : json) routes.push_back(jsonRoute(method, path));
    // The clients that send through the transport themselves.
    const auto api = [](QCoro::Task<void> (*call)(ApiClient*)) {
        // Adapts a plain function on the API client to the route's call signature. The function
        // pointer is copied into the inner lambda, and the client is borrowed from RouteClients,
        // which must stay alive until the call ends.
        return [call](RouteClients& clients) { return call(clients.api.get()); };
    };
    // The same adapter for the older server's client; the parameter type keeps a function written
    // for one client from being paired with the other.
    const auto legacy = [](QCoro::Task<void> (*call)(LegacyApiClient*)) {
        return [call](RouteClients& clients) { return call(clients.legacy.get()); };
    };
    // The fields are name, method, path, call and time bound, in that order, with an optional byte
    // bound last. The time bound has to cover the limit the client itself works with, or a stalled
    // answer would fail the check.
    routes.push_back({"bike photo list", "GET", "/api/bikes/bike-1/photos", api(listBikePhotos), 25s});
    routes.push_back({"bike photo upload", "POST", "/api/bikes/bike-1/photos", api(uploadBikePhoto), 60s});
    routes.push_back({"client document list", "GET", "/api/clients/42/documents", api(listClientDocuments), 15s});
    routes.push_back({"client document upload", "POST", "/api/clients/42/documents/upload", api(uploadDocument), 60s});
    routes.push_back({"push", "POST", "/api/sync/push", api(pushEvents), 6s});
    routes.push_back({"command submit", "POST", "/api/operations/v1/commands/submit", api(submitCommands), 6s});
    // The path is shared with the request layer's login, but the bound is 80 seconds instead of
    // 25, the longest in the table.
    routes.push_back({"older server's login", "POST", "/api/auth/login", legacy(legacyLogin), 80s});
    routes.push_back(
        {"older server's client photo", "POST", "/api/offline/clients/client-1/photos", legacy(legacyPhoto), 25s});
    routes.push_back({"older server's push", "POST", "/api/desktop/v2/operations", legacy(legacyPush), 25s});
    // Here too the snapshot needs the larger byte limit, given as the sixth field because this
    // entry doesn't pass through jsonRoute.
    routes.push_back({"older server's snapshot", "POST", "/api/offline/sync/snapshot", legacy(legacySnapshot), 60s,
                      kSnapshotResponseByteLimit});
    routes.push_back(
        {"older server's dashboard", "GET", "/api/offline/rental/dashboard", legacy(legacyDashboard), 60s});
    return routes;
}

TEST(AnswerBoundsTest, EveryRouteRefusesADeepAnEndlessAndAStalledAnswerWithinItsBounds) {
    // The routes are checked one after another within a single test, so a hanging call delays
    // those behind it. The range-for keeps the returned vector alive for the whole loop, which
    // makes the reference to each route valid.
    for (const BoundedRoute& route : everyRoute()) expectBoundedAnswers(route);
}

}  // namespace
}  // namespace nurv::testing
