#pragma once
// A client's documents on the tests' fake server: the list GET
// api/clients/{id}/documents, each document's download and its DELETE over
// documents the test adds. A deleted document leaves the list and its
// download answers 404. The test can refuse the next list requests (500),
// drop their connection, make the server an old one (404 on the list) or
// refuse deletions (409).

#include "server_answers/client_document_answers.h"
#include "support/fake_http_server.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

class FakeClientDocumentsRoutes {
public:
    struct Document {
        std::string id;
        std::string clientId;  // the owner as the list names it
        std::string type = "face";
        std::string mimeType = "image/jpeg";
        std::string bytes;
        std::int64_t revision = 1;
    };

    FakeClientDocumentsRoutes(FakeHttpServer& server, std::string clientId)
        : server_(server), clientId_(std::move(clientId)) {
        // The routes keep the state: they may answer after this object went.
        server_.route("GET", listPath(), [state = state_](const RecordedRequest&) {
            if (state->oldServer) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            if (state->refusedLists > 0) {
                --state->refusedLists;
                return FakeResponse::json(500, Json{{"detail", "storage unavailable"}});
            }
            if (state->droppedLists > 0) {
                --state->droppedLists;
                return FakeResponse::reset();
            }
            Json items = Json::array();
            for (const Document& document : state->documents) items.push_back(itemOf(document));
            return FakeResponse::json(200, Json{{"items", items}});
        });
    }
    FakeClientDocumentsRoutes(const FakeClientDocumentsRoutes&) = delete;
    FakeClientDocumentsRoutes& operator=(const FakeClientDocumentsRoutes&) = delete;

    std::string listPath() const { return "/api/clients/" + clientId_ + "/documents"; }
    std::string documentPath(const std::string& id) const { return listPath() + "/" + id; }
    std::string downloadPath(const std::string& id) const { return documentPath(id) + "/download"; }

    // Lists the document and answers its download and its deletion.
    void add(Document document) {
        const std::string id = document.id;
        if (document.clientId.empty()) document.clientId = clientId_;
        documents.push_back(std::move(document));
        server_.route("GET", downloadPath(id), [state = state_, id](const RecordedRequest&) {
            const Document* found = find(state->documents, id);
            if (found == nullptr) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            return FakeResponse::text(200, found->bytes, found->mimeType);
        });
        server_.route("DELETE", documentPath(id), [state = state_, id](const RecordedRequest&) {
            if (state->refuseDeletes) return FakeResponse::json(409, Json{{"detail", "document is locked"}});
            const Document* found = find(state->documents, id);
            if (found == nullptr) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            Json deleted = itemOf(*found);
            deleted["revision"] = found->revision + 1;
            deleted["deleted"] = true;
            std::erase_if(state->documents, [&id](const Document& d) { return d.id == id; });
            return FakeResponse::json(200, Json{{"document", deleted}});
        });
    }

    // The requests of one path received so far.
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t count = 0;
        for (const RecordedRequest& request : server_.requests())
            if (request.method == method && request.path == path) ++count;
        return count;
    }

private:
    struct State {
        std::vector<Document> documents;
        bool oldServer = false;
        bool refuseDeletes = false;
        int refusedLists = 0;
        int droppedLists = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();

public:
    std::vector<Document>& documents = state_->documents;
    bool& oldServer = state_->oldServer;
    bool& refuseDeletes = state_->refuseDeletes;
    int& refusedLists = state_->refusedLists;
    int& droppedLists = state_->droppedLists;

private:
    static Json itemOf(const Document& document) {
        return serving::clientDocumentItem(document.id, document.clientId, document.type, document.mimeType,
                                           document.revision);
    }
    static const Document* find(const std::vector<Document>& documents, const std::string& id) {
        for (const Document& document : documents)
            if (document.id == id) return &document;
        return nullptr;
    }

    FakeHttpServer& server_;
    std::string clientId_;
};

}  // namespace nurv::testing
