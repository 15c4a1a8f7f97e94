#pragma once
// The organisation's inventory category registry on the tests' fake server:
// GET and PUT api/inventory-categories over a document the test reads and
// changes, answered as the stand-in server answers them. A test may make it
// a server of an older equipment version (422 for a higher one, as the
// server's query validation words it) or have it refuse every change with a
// reason code (409).

#include "server_answers/inventory_category_answers.h"
#include "support/fake_http_server.h"

#include <optional>
#include <string>

namespace nurv::testing {

class FakeInventoryCategoryRoutes {
public:
    FakeInventoryCategoryRoutes(FakeHttpServer& server, Json registry) : document(std::move(registry)) {
        server.route("GET", "/api/inventory-categories", [this](const RecordedRequest& request) {
            if (std::optional<FakeResponse> refusal = versionRefusal(request)) return *refusal;
            return FakeResponse::json(200, document);
        });
        server.route("PUT", "/api/inventory-categories", [this](const RecordedRequest& request) {
            if (std::optional<FakeResponse> refusal = versionRefusal(request)) return *refusal;
            if (refusalCode) {
                Json detail = {{"code", *refusalCode}};
                if (refusalMessage) detail["message"] = *refusalMessage;
                return FakeResponse::json(409, Json{{"detail", detail}});
            }
            serving::InventoryCategoryPutOutcome outcome =
                serving::inventoryCategoryPutOutcome(document, request.json(), administrator, lastOperationId);
            if (outcome.stored) {
                document = std::move(*outcome.stored);
                lastOperationId = request.json().value("operation_id", "");
            }
            return FakeResponse::json(outcome.status, outcome.answer);
        });
    }
    FakeInventoryCategoryRoutes(const FakeInventoryCategoryRoutes&) = delete;
    FakeInventoryCategoryRoutes& operator=(const FakeInventoryCategoryRoutes&) = delete;

    // The equipment_version of a request's query; none without one.
    static std::optional<int> equipmentVersionOf(const RecordedRequest& request) {
        const std::string key = "equipment_version=";
        const std::size_t at = request.target.find(key);
        if (at == std::string::npos) return std::nullopt;
        return std::stoi(request.target.substr(at + key.size()));
    }

    Json document;
    std::string lastOperationId;
    bool administrator = true;
    // The highest equipment version this server knows; none: any.
    std::optional<int> highestEquipmentVersion;
    // Every PUT refused with 409 and this code (and message, when set).
    std::optional<std::string> refusalCode;
    std::optional<std::string> refusalMessage;

private:
    std::optional<FakeResponse> versionRefusal(const RecordedRequest& request) const {
        const std::optional<int> version = equipmentVersionOf(request);
        if (!highestEquipmentVersion || !version || *version <= *highestEquipmentVersion) return std::nullopt;
        const Json item = {{"type", "less_than_equal"},
                           {"loc", Json::array({"query", "equipment_version"})},
                           {"msg", "Input should be less than or equal to " + std::to_string(*highestEquipmentVersion)},
                           {"ctx", Json{{"le", *highestEquipmentVersion}}}};
        return FakeResponse::json(422, Json{{"detail", Json::array({item})}});
    }
};

}  // namespace nurv::testing
