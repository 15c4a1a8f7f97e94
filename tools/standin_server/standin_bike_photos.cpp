// A bike's photo gallery on the stand-in: the list, an upload (a new photo
// or a replacement), a download, a deletion and the order. An upload sent
// again under the same idempotency key (its answer was lost) is the photo
// stored the first time, not a second one.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/files/atomic_file.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// Keeps a photo in two places, a "bike_photos" row in the shared state and a file with its bytes,
// so the handlers that change both depend on the order of their steps. The object holds no data of
// its own beyond the context reference.
class BikePhotos {
public:
    explicit BikePhotos(StandinRouteContext& context) : context_(context) {}

    // The handlers capture `this`, so the object must outlive the table's calls;
    // addBikePhotoRoutes sees to that by handing its ownership to the table.
    void install(StandinRouteTable& table) {
        table.add("GET", "/api/bikes/{}/photos", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return list(c.captures[0]); });
        table.add("POST", "/api/bikes/{}/photos", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return upload(c); });
        table.add("PUT", "/api/bikes/{}/photos/order", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return order(c); });
        table.add("GET", "/api/bikes/{}/photos/{}/download", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return download(c.captures[0], c.captures[1]); });
        table.add("DELETE", "/api/bikes/{}/photos/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return remove(c.captures[0], c.captures[1]); });
    }

private:
    // The file name is the hash of the id, so characters of an id taken from a URL, such as "/" or
    // "..", do not reach the path. It has no extension: the type is kept in the row's mime_type.
    std::filesystem::path fileOf(const std::string& photoId) const {
        return std::filesystem::path(context_.filesFolder) / "bike_photos" / sha256HexOfText(photoId);
    }

    std::vector<StoredEntity> photosOf(const std::string& bikeId) const {
        std::vector<StoredEntity> photos = childrenOf(context_.state, "bike_photos", "bike_id", bikeId);
        // A photo without sort_order counts as 0, and photos with equal numbers stay in the order
        // childrenOf gave them.
        std::stable_sort(photos.begin(), photos.end(), [](const StoredEntity& a, const StoredEntity& b) {
            return a.payload.value("sort_order", 0) < b.payload.value("sort_order", 0);
        });
        return photos;
    }

    // The row as a client sees it. The entity's id, revision and change time are written over
    // payload fields of the same name, and the idempotency key is taken out because it serves
    // upload alone.
    static Json item(const StoredEntity& photo) {
        Json answer = photo.payload;
        answer["id"] = photo.id;
        answer["revision"] = photo.revision;
        answer["updated_at"] = photo.changedAt;
        answer.erase("idempotency_key");
        return answer;
    }

    std::optional<ServerResponse> refuseUnknownBike(const std::string& bikeId) const {
        if (liveEntity(context_.state, "bikes", bikeId)) return std::nullopt;
        return standinProblem(404, "Not Found", "Велосипед не найден.");
    }

    ServerResponse list(const std::string& bikeId) {
        if (std::optional<ServerResponse> refused = refuseUnknownBike(bikeId)) return *refused;
        Json items = Json::array();
        for (const StoredEntity& photo : photosOf(bikeId)) items.push_back(item(photo));
        return ServerResponse::json(200, Json{{"items", items}});
    }

    ServerResponse upload(const RouteCall& call) {
        const std::string bikeId = call.captures[0];
        if (std::optional<ServerResponse> refused = refuseUnknownBike(bikeId)) return *refused;
        std::string key;
        std::string replaced;
        std::optional<serving::MultipartPart> file;
        for (const serving::MultipartPart& part : call.request.multipartParts()) {
            // Parts may come in any order, and a later part of the same name replaces an earlier
            // one. An "upload" part without a file name does not count as a file.
            if (part.name == "idempotency_key") key = trimText(part.data.toStdString());
            if (part.name == "replace_photo_id") replaced = trimText(part.data.toStdString());
            if (part.name == "upload" && !part.fileName.empty()) file = part;
        }
        if (!file || file->data.isEmpty())
            return standinProblem(422, "Unprocessable Entity", "В загрузке нет файла фото.");
        const std::vector<StoredEntity> photos = photosOf(bikeId);
        // The repeat check comes before the replacement lookup and before any write, so an upload
        // sent again changes neither the file nor the revision. Only this bike's photos are
        // searched for the key.
        if (!key.empty()) {
            for (const StoredEntity& photo : photos)
                if (operationText(photo.payload, "idempotency_key") == key) return uploaded(photo);
        }
        std::optional<StoredEntity> previous;
        if (!replaced.empty()) {
            // The replaced photo must belong to the bike in the URL; otherwise its file and row
            // would be overwritten through another bike.
            previous = liveEntity(context_.state, "bike_photos", replaced);
            if (!previous || operationText(previous->payload, "bike_id") != bikeId)
                return standinProblem(404, "Not Found", "Заменяемое фото не найдено.");
        }
        // A replacement keeps the photo's id, so the new bytes go over the same file and the row
        // keeps its place in the gallery.
        const std::string photoId = previous ? previous->id : generateUuidV4();
        ensureFolder(fileOf(photoId).parent_path());
        // The file goes before the row: if this write throws, the state does not yet name the new
        // photo.
        writeFileAtomically(fileOf(photoId), file->data.toStdString());
        // A new photo goes to the end: with photos numbered 0, 1 and 2 it gets sort_order 3.
        Json row = previous ? previous->payload : Json{{"bike_id", bikeId}, {"sort_order", photos.size()}};
        row["original_name"] = file->fileName;
        // The type comes from the first four bytes, not from what the client declared; whatever
        // lacks the PNG mark is stored as JPEG.
        row["mime_type"] = file->data.startsWith("\x89PNG") ? "image/png" : "image/jpeg";
        if (!key.empty()) row["idempotency_key"] = key;
        const StoredEntity stored =
            context_.state.writeEntity("bike_photos", photoId, row, "upsert", context_.clock.now());
        context_.state.save();
        return uploaded(stored);
    }

    static ServerResponse uploaded(const StoredEntity& photo) {
        return ServerResponse::json(200, Json{{"photo", item(photo)}});
    }

    ServerResponse order(const RouteCall& call) {
        const std::string bikeId = call.captures[0];
        if (std::optional<ServerResponse> refused = refuseUnknownBike(bikeId)) return *refused;
        const Json body = standinRequestBody(call.request);
        const Json* ids = findMember(body, "photo_ids");
        if (ids == nullptr || !ids->is_array())
            return standinProblem(422, "Unprocessable Entity", "В запросе нет порядка фото.");
        // The position moves on only for an accepted id: ["a", 5, "b"] gives "a" 0 and "b" 1. A
        // photo the list leaves out keeps its old number, and an id named twice ends at its later
        // position.
        int position = 0;
        for (const Json& id : *ids) {
            const std::optional<StoredEntity> photo =
                id.is_string() ? liveEntity(context_.state, "bike_photos", id.get<std::string>()) : std::nullopt;
            if (!photo || operationText(photo->payload, "bike_id") != bikeId) continue;
            Json row = photo->payload;
            row["sort_order"] = position++;
            context_.state.writeEntity("bike_photos", photo->id, row, "upsert", context_.clock.now());
        }
        context_.state.save();
        return list(bikeId);
    }

    ServerResponse download(const std::string& bikeId, const std::string& photoId) {
        const std::optional<StoredEntity> photo = liveEntity(context_.state, "bike_photos", photoId);
        // An unknown photo and a photo of another bike get the same answer.
        if (!photo || operationText(photo->payload, "bike_id") != bikeId)
            return standinProblem(404, "Not Found", "Фото не найдено.");
        // The row can be live while its file is gone from the disk, so this has its own 404.
        std::ifstream stream(fileOf(photoId), std::ios::binary);
        if (!stream) return standinProblem(404, "Not Found", "Файл фото не найден.");
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        return ServerResponse::text(200, bytes, operationText(photo->payload, "mime_type"));
    }

    ServerResponse remove(const std::string& bikeId, const std::string& photoId) {
        const std::optional<StoredEntity> photo = liveEntity(context_.state, "bike_photos", photoId);
        if (!photo || operationText(photo->payload, "bike_id") != bikeId)
            return standinProblem(404, "Not Found", "Фото не найдено.");
        context_.state.writeEntity("bike_photos", photoId, photo->payload, "delete", context_.clock.now());
        // The deletion is saved before the file goes: a stop in between leaves a leftover file,
        // not a live row without its bytes.
        context_.state.save();
        std::error_code ignored;
        // With the error_code overload a filesystem error does not throw, and a missing file is no
        // error, so the answer stays 200.
        std::filesystem::remove(fileOf(photoId), ignored);
        return ServerResponse::json(200, Json{{"id", photoId}, {"deleted", true}});
    }

    StandinRouteContext& context_;
};

}  // namespace

void addBikePhotoRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto photos = std::make_shared<BikePhotos>(context);
    // install stores the raw address of the object. Moving the shared pointer into the table
    // afterwards does not move the object, so the address stays valid.
    photos->install(table);
    table.keep(std::move(photos));
}

}  // namespace nurv::standin
