/*
 * Sends category requests for signed-in staff and steps down one catalogue version when the server
 * asks for it. A request passes from the version choice through the method check and the sign-in
 * check to the session token call, which supplies the token for the actual send. The actor is
 * fixed before the token is obtained and compared again at the send, so a request begun by one
 * user does not go out under another. The remaining functions read 422 bodies and request bodies
 * to decide on the step down.
 */
#include "shell/categories/inventory_category_request.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "session/signin/sync_device_registrar.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

void requireSignedInStaff(const InventoryCategoryRequestInputs& inputs) {
    // An unset callback counts as nobody signed in, so the request is refused instead of calling
    // an empty function.
    const std::optional<std::string> actor = inputs.actorUserId ? inputs.actorUserId() : std::nullopt;
    const std::optional<std::string> role = inputs.signedInRole ? inputs.signedInRole() : std::nullopt;
    if (!actor || actor->empty() || !role || isPartnerRole(*role)) throw StateError(kCategoriesNeedStaffSignInText);
}

QCoro::Task<Json> sendStaffRequest(InventoryCategoryRequestInputs inputs, std::string method, std::string path,
                                   std::optional<Json> body, QueryParameters query, std::string actor,
                                   std::string token) {
    // Obtaining the token may have taken time, so the actor and the device identity are read
    // afresh for each send. A changed user or an incomplete device identity stops the request
    // before anything goes out.
    const std::optional<std::string> actorNow = inputs.actorUserId ? inputs.actorUserId() : std::nullopt;
    const std::optional<DeviceSession> device = inputs.registrar->store().loadDeviceSession();
    if (!actorNow || *actorNow != actor || !device || device->deviceId.empty() || device->deviceKey.empty())
        throw StateError(kCategoryAccountOrDeviceChangedText);
    ApiRequestOptions options;
    options.body = std::move(body);
    options.query = std::move(query);
    options.accessToken = std::move(token);
    options.deviceId = device->deviceId;
    options.deviceKey = device->deviceKey;
    options.attempts = 2;
    options.timeout = std::chrono::seconds(6);
    co_return co_await inputs.registrar->api().requestApiJson(method, path, std::move(options));
}

// A 422 body whose detail list refuses "equipment_version" in the query with
// that `le` (and, when given, that refusal type).
bool refusesEquipmentVersionAbove(const std::string& errorBody, double le, const char* type) {
    const std::optional<Json> parsed = tryParseJson(errorBody);
    if (!parsed || !parsed->is_object()) return false;
    const auto detail = parsed->find("detail");
    if (detail == parsed->end() || !detail->is_array()) return false;
    // The location must match as a whole, in this order; a refusal of an equally named field
    // elsewhere, such as in the body, does not count.
    const Json expectedLoc = Json::array({"query", "equipment_version"});
    for (const Json& entry : *detail) {
        if (!entry.is_object()) continue;
        const auto loc = entry.find("loc");
        const auto ctx = entry.find("ctx");
        if (loc == entry.end() || *loc != expectedLoc || ctx == entry.end() || !ctx->is_object()) continue;
        // An entry without a type yields a null value here, which differs from the wanted text and
        // is skipped.
        if (type != nullptr && entry.value("type", Json()) != type) continue;
        const auto limit = ctx->find("le");
        // The limit is compared as a number, so 2 and 2.0 both match. An entry with loc ["query",
        // "equipment_version"] and ctx {"le": 2} is accepted for le 2 and passed over for le 1.
        if (limit != ctx->end() && limit->is_number() && limit->get<double>() == le) return true;
    }
    return false;
}

}  // namespace

QCoro::Task<Json> requestAsSignedInStaff(InventoryCategoryRequestInputs inputs, std::string method, std::string path,
                                         std::optional<Json> body, QueryParameters query) {
    requireSignedInStaff(inputs);
    const std::string actor = *inputs.actorUserId();
    // The callback can run a second time with a refreshed token, so it copies its captures into
    // each send instead of moving them. It is a plain function returning the task of
    // sendStaffRequest, whose parameters are held by value, so the running request does not depend
    // on the captures staying alive.
    std::function<QCoro::Task<Json>(std::string)> call = [inputs, method, path, body, query,
                                                          actor](std::string token) -> QCoro::Task<Json> {
        return sendStaffRequest(inputs, method, path, body, query, actor, std::move(token));
    };
    co_return co_await callWithSessionToken<Json>(inputs.registrar, std::move(call));
}

QCoro::Task<Json> requestInventoryCategories(InventoryCategoryRequestInputs inputs, std::string method,
                                             std::optional<Json> body, int equipmentVersion) {
    if (method != "GET" && method != "PUT") throw ArgumentError(kUnsupportedCategoryMethodText);
    std::string path = kInventoryCategoryPath;
    QueryParameters query{{"equipment_version", std::to_string(equipmentVersion)}};
    co_return co_await requestAsSignedInStaff(std::move(inputs), std::move(method), std::move(path), std::move(body),
                                              std::move(query));
}

QCoro::Task<Json> requestCurrentInventoryCategories(InventoryCategoryRequestInputs inputs, std::string method,
                                                    std::optional<Json> body, std::optional<int> equipmentVersion) {
    const int version = equipmentVersion.value_or(kCurrentEquipmentVersion);
    try {
        // Inputs, method and body are passed as copies because the retry below may need them
        // again.
        co_return co_await requestInventoryCategories(inputs, method, body, version);
    } catch (const ApiHttpError& error) {
        // Only a refusal of version 3 with a limit of 2 falls through to the retry. A request made
        // with an explicit 1 or 2, a limit of 1, or a body with price variants gives the caller
        // the original error. The retry itself follows the handler because co_await cannot stand
        // inside it.
        if (version != kCurrentEquipmentVersion || error.status() != 422 ||
            !refusesEquipmentVersionAboveTwo(error.body()) || categoryBodyUsesPriceVariants(body))
            throw;
    }
    co_return co_await requestInventoryCategories(std::move(inputs), std::move(method), std::move(body),
                                                  kFallbackEquipmentVersion);
}

bool refusesEquipmentVersionAboveTwo(const std::string& errorBody) {
    // No refusal type is required here, unlike the check for a limit of 1 below.
    return refusesEquipmentVersionAbove(errorBody, 2.0, nullptr);
}

bool refusesEquipmentVersionAboveOne(const std::string& errorBody) {
    return refusesEquipmentVersionAbove(errorBody, 1.0, "less_than_equal");
}

bool categoryBodyUsesPriceVariants(const std::optional<Json>& body) {
    if (!body) return false;
    const Json* categories = &*body;
    if (body->is_object()) {
        const auto list = body->find("categories");
        if (list == body->end()) return false;
        categories = &*list;
    }
    if (!categories->is_array()) return false;
    for (const Json& category : *categories)
        if (category.is_object() && category.contains("price_variants")) return true;
    return false;
}

}  // namespace nurv
