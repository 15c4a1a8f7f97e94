#pragma once
// The organisation's rental documents configuration on the tests' fake
// server: GET and PUT api/rental-documents over a document the test reads
// and scripts. A PUT against another revision is refused with a 409; a
// stored PUT answers the document at the next revision. The test can make
// the server an old one (404 on both), drop the connection of the next GETs,
// or answer the next PUTs with a 401.

#include "support/fake_http_server.h"

#include <string>
#include <vector>

namespace nurv::testing {

class FakeRentalDocumentsRoutes {
public:
    FakeRentalDocumentsRoutes(FakeHttpServer& server, Json initial) : document(std::move(initial)) {
        server.route("GET", "/api/rental-documents", [this](const RecordedRequest&) {
            if (oldServer) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            if (droppedGets > 0) {
                --droppedGets;
                return FakeResponse::reset();
            }
            return FakeResponse::json(200, document);
        });
        server.route("PUT", "/api/rental-documents", [this](const RecordedRequest& request) {
            if (oldServer) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            const Json body = request.json();
            puts.push_back(body);
            if (unauthorizedPuts > 0) {
                --unauthorizedPuts;
                return FakeResponse::json(401, Json{{"detail", "token expired"}});
            }
            if (!body.is_object() || body.value("expected_revision", Json()) != document.value("revision", Json())) {
                return FakeResponse::json(409, Json{{"detail",
                                                     {{"code", "rental_documents_revision_conflict"},
                                                      {"message", "Правила уже изменены. Обновите экран."}}}});
            }
            Json stored = document;
            stored["revision"] = document.value("revision", 0) + 1;
            stored["base_template"] = body.value("base_template", "");
            stored["profiles"] = body.value("profiles", Json::array());
            stored["category_rules"] = body.value("category_rules", Json::array());
            document = std::move(stored);
            return FakeResponse::json(200, document);
        });
    }
    FakeRentalDocumentsRoutes(const FakeRentalDocumentsRoutes&) = delete;
    FakeRentalDocumentsRoutes& operator=(const FakeRentalDocumentsRoutes&) = delete;

    Json document;
    // The bodies of every PUT received, in order.
    std::vector<Json> puts;
    bool oldServer = false;
    int droppedGets = 0;
    int unauthorizedPuts = 0;
};

}  // namespace nurv::testing
