/*
 * Serves one bike's photos from an in-memory list that a test can read and change while the server
 * answers. The constructor registers the list, upload and order routes; a photo's own download and
 * delete routes are registered when it enters through add() or a new upload. The handlers and the
 * public reference members work on one shared State, so a flag or photo changed in the test shows
 * in the next answer. The server is held by plain pointer and has to outlive calls to add() and
 * requestsTo().
 */
#pragma once
// A bike's photos on the tests' fake server: the list GET
// api/bikes/{id}/photos, each photo's download and DELETE, the multipart
// upload (a new photo, or the replacement of `replace_photo_id`, which
// raises its revision) and the order PUT. Ids enter the paths as encoded
// segments. The test can make the server an old one (404 on the list),
// refuse the next lists (500), or have a download declare a length it
// never sends.

#include "support/fake_http_server.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

class FakeBikePhotoRoutes {
public:
    struct Photo {
        std::string id;
        std::string title;
        int sortOrder = 0;
        std::string bytes;
        std::string mimeType = "image/jpeg";
        std::int64_t revision = 1;
        // A download that declares this length and sends only a few bytes.
        std::optional<std::int64_t> declaredLength;
    };
    struct Upload {
        std::string fileName;
        std::string contentType;
        std::string bytes;
        // Unset when the request had no replace_photo_id part, which makes the upload a new photo.
        std::optional<std::string> replacedId;
    };

    FakeBikePhotoRoutes(FakeHttpServer& server, std::string bikeId) : bikeId_(std::move(bikeId)) {
        state_->server = &server;
        // Kept in the state for addRoutes(), which is static and also runs from the upload
        // handler, when this object may be gone.
        state_->listPath = listPath();
        // The routes keep the state: they may answer after this object went.
        server.route("GET", listPath(), [state = state_](const RecordedRequest&) {
            if (state->oldServer) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            // Counts down per refused request: with 2, the next two lists get 500 and the third is
            // served. The old-server answer comes first and uses up none of them.
            if (state->refusedLists > 0) {
                --state->refusedLists;
                return FakeResponse::json(500, Json{{"detail", "storage unavailable"}});
            }
            Json items = Json::array();
            // Items go out in stored order, not by sort_order, so a reorder shows only in the
            // numbers.
            for (const Photo& photo : state->photos) items.push_back(itemOf(photo));
            return FakeResponse::json(200, Json{{"items", items}});
        });
        server.route("POST", listPath(), [state = state_](const RecordedRequest& request) {
            Upload upload;
            for (const MultipartPart& part : request.multipartParts()) {
                if (part.name == "upload") {
                    upload.fileName = part.fileName;
                    upload.contentType = part.contentType;
                    upload.bytes = part.data.toStdString();
                } else if (part.name == "replace_photo_id") {
                    upload.replacedId = part.data.toStdString();
                }
            }
            // A missing upload part leaves the bytes empty too, so both cases end here and are not
            // recorded in uploads.
            if (upload.bytes.empty()) return FakeResponse::json(422, Json{{"detail", "file is required"}});
            // Recorded before the replaced photo is looked up, so an upload answered with 404
            // still appears in uploads.
            state->uploads.push_back(upload);
            if (upload.replacedId) {
                Photo* replaced = find(state->photos, *upload.replacedId);
                if (replaced == nullptr) return FakeResponse::json(404, Json{{"detail", "photo not found"}});
                // A replacement keeps the photo's id, title, MIME type and place; only the bytes
                // and the revision change.
                replaced->bytes = upload.bytes;
                ++replaced->revision;
                return FakeResponse::json(200, Json{{"photo", itemOf(*replaced)}});
            }
            Photo added;
            // The counter never goes down, so a deletion does not free an id: the first new photo
            // is ph-new-1, the next ph-new-2.
            added.id = "ph-new-" + std::to_string(++state->added);
            added.title = upload.fileName;
            added.bytes = upload.bytes;
            // Places the photo last: existing orders 0 and 4 give 5, and an empty list leaves 0.
            for (const Photo& photo : state->photos) added.sortOrder = std::max(added.sortOrder, photo.sortOrder + 1);
            addRoutes(state, added.id);
            state->photos.push_back(added);
            return FakeResponse::json(201, Json{{"photo", itemOf(added)}});
        });
        server.route("PUT", listPath() + "/order", [state = state_](const RecordedRequest& request) {
            // With exceptions off, a malformed body parses to a discarded value, which is no
            // object and so ends in the 422 below.
            const Json body = Json::parse(request.body.toStdString(), nullptr, false);
            const Json* ids = body.is_object() ? findMember(body, "photo_ids") : nullptr;
            if (ids == nullptr || !ids->is_array()) return FakeResponse::json(422, Json{{"detail", "photo_ids"}});
            int order = 0;
            for (const Json& id : *ids) {
                if (!id.is_string()) continue;
                // The number moves on only for a known id: b, x, a with x unknown gives b 0 and a
                // 1. Photos the request leaves out keep their old number.
                if (Photo* photo = find(state->photos, id.get<std::string>())) photo->sortOrder = order++;
            }
            return FakeResponse::json(200, Json{{"ok", true}});
        });
    }
    FakeBikePhotoRoutes(const FakeBikePhotoRoutes&) = delete;
    FakeBikePhotoRoutes& operator=(const FakeBikePhotoRoutes&) = delete;

    // The text as one percent-encoded path segment.
    static std::string segment(const std::string& text) {
        // A slash inside an id is encoded as well, so it cannot split the path: a/b becomes a%2Fb.
        return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
    }
    std::string listPath() const { return "/api/bikes/" + segment(bikeId_) + "/photos"; }
    std::string photoPath(const std::string& id) const { return listPath() + "/" + segment(id); }
    std::string downloadPath(const std::string& id) const { return photoPath(id) + "/download"; }

    // Lists the photo and answers its download and its deletion.
    void add(Photo photo) {
        // Has to come before the next line, which moves the photo and its id away.
        addRoutes(state_, photo.id);
        photos.push_back(std::move(photo));
    }
    // Null for an unknown id. The pointer goes into the vector, so a later add, upload or deletion
    // can invalidate it.
    Photo* photo(const std::string& id) { return find(photos, id); }

    // The requests of one method and path received so far.
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t count = 0;
        for (const RecordedRequest& request : state_->server->requests())
            if (request.method == method && request.path == path) ++count;
        return count;
    }

private:
    struct State {
        FakeHttpServer* server = nullptr;
        std::string listPath;
        std::vector<Photo> photos;
        std::vector<Upload> uploads;
        bool oldServer = false;
        int refusedLists = 0;
        int added = 0;
    };
    // Declared ahead of the public references, whose initialisers dereference it; members are
    // initialised in declaration order.
    std::shared_ptr<State> state_ = std::make_shared<State>();

public:
    std::vector<Photo>& photos = state_->photos;
    std::vector<Upload>& uploads = state_->uploads;
    bool& oldServer = state_->oldServer;
    int& refusedLists = state_->refusedLists;

private:
    // The source_version changes with each replacement: photo ph-1 goes from ph-1@1 to ph-1@2.
    static Json itemOf(const Photo& photo) {
        return Json{{"id", photo.id},
                    {"file_id", "file-" + photo.id},
                    {"original_name", photo.title},
                    {"mime_type", photo.mimeType},
                    {"sort_order", photo.sortOrder},
                    {"source_version", photo.id + "@" + std::to_string(photo.revision)}};
    }
    static Photo* find(std::vector<Photo>& photos, const std::string& id) {
        for (Photo& photo : photos)
            if (photo.id == id) return &photo;
        return nullptr;
    }
    // New paths only: a route is never replaced while it answers.
    static void addRoutes(const std::shared_ptr<State>& state, const std::string& id) {
        const std::string path = state->listPath + "/" + segment(id);
        state->server->route("GET", path + "/download", [state, id](const RecordedRequest&) {
            // Looked up by id on each request, so the route stays after a deletion and then
            // answers 404.
            const Photo* found = find(state->photos, id);
            if (found == nullptr) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            if (found->declaredLength) {
                // At most the first 16 bytes are sent, whatever length is declared.
                return FakeResponse::text(200, found->bytes.substr(0, 16), found->mimeType)
                    .withHeader("Content-Length", std::to_string(*found->declaredLength));
            }
            return FakeResponse::text(200, found->bytes, found->mimeType);
        });
        state->server->route("DELETE", path, [state, id](const RecordedRequest&) {
            if (find(state->photos, id) == nullptr) return FakeResponse::json(404, Json{{"detail", "Not Found"}});
            std::erase_if(state->photos, [&id](const Photo& p) { return p.id == id; });
            return FakeResponse::json(200, Json{{"deleted", true}});
        });
    }

    std::string bikeId_;
};

}  // namespace nurv::testing
