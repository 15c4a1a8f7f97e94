#pragma once
// The organisation's inventory category registry on the tests' fake server:
// GET and PUT api/inventory-categories over a document the test reads and
// changes, answered as the stand-in server answers them.

#include "server_answers/inventory_category_answers.h"
#include "support/fake_http_server.h"

#include <string>

namespace nurv::testing {

class FakeInventoryCategoryRoutes {
public:
    FakeInventoryCategoryRoutes(FakeHttpServer& server, Json registry) : document(std::move(registry)) {
        server.route("GET", "/api/inventory-categories",
                     [this](const RecordedRequest&) { return FakeResponse::json(200, document); });
        server.route("PUT", "/api/inventory-categories", [this](const RecordedRequest& request) {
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

    Json document;
    std::string lastOperationId;
    bool administrator = true;
};

}  // namespace nurv::testing
