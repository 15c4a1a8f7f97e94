// The client paths of the stand-in beside the outbox: a client's documents
// (upload, list, download, deletion) and avatar, the passport notices and
// the club-card access of the client cabinet.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/files/atomic_file.h"
#include "core/text/qr_code_svg.h"
#include "server_answers/client_document_answers.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sodium.h>

#ifndef NURV_ACCOUNT_SITE_ADDRESS
// Only a fallback, since a build that defines the macro beforehand keeps its own address. The
// activation path is appended directly and starts with a slash, so the address must not end in
// one.
#define NURV_ACCOUNT_SITE_ADDRESS "https://account.standin.local"
#endif

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// Added to a time already divided down to whole seconds, so this must stay in seconds and not
// become milliseconds.
constexpr std::int64_t kClubCardCodeSeconds = 600;
constexpr int kClubCardCodeAttempts = 5;

// Handlers for one client's data. A document lives in two places: its row in the state, which
// decides whether it exists and whose it is, and its bytes in a file that fileOf can locate from
// the id alone. Club-card access is kept apart from both, in a state section keyed by phone.
// Methods that change something save the state before they answer.
class ClientReads {
public:
    explicit ClientReads(StandinRouteContext& context) : context_(context) {}

    // The handlers capture this object by address, so it must live as long as the table can call
    // them; addClientReads sees to that.
    void install(StandinRouteTable& table) {
        table.add("GET", "/api/clients/{}/documents", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return list(c.captures[0]); });
        table.add("POST", "/api/clients/{}/documents/upload", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return upload(c); });
        table.add("GET", "/api/clients/{}/documents/{}/download", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return download(c.captures[0], c.captures[1]); });
        table.add("DELETE", "/api/clients/{}/documents/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return remove(c.captures[0], c.captures[1]); });
        table.add("GET", "/api/clients/{}/avatar", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return avatar(c.captures[0]); });
        // The offline path gives the same answer as the plain document list, so a change to list
        // changes both.
        table.add("GET", "/api/offline/clients/{}/photos", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return list(c.captures[0]); });
        table.add("GET", "/api/client-passport-changes", RouteAccess::signedInOrDevice, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"items", Json::array()}});
        });
        // Nothing is stored here: the id from the path is echoed back as read, whether or not such
        // a notice exists.
        table.add("POST", "/api/client-passport-changes/{}/read", RouteAccess::signedInOrDevice,
                  [](const RouteCall& c) {
                      return ServerResponse::json(200, Json{{"id", c.captures[0]}, {"read", true}});
                  });
        table.add("GET", "/api/client-passports/missing", RouteAccess::signedInOrDevice,
                  [this](const RouteCall&) { return missingPassports(); });
        table.add("GET", "/api/integrations/club-card/access/status", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return clubCardStatus(c); });
        // The loop variable points at string literals, which live for the whole run, so the
        // handlers may keep the pointer after the loop ends.
        for (const char* action : {"issue", "block", "reset-password", "unblock"}) {
            table.add("POST", std::string("/api/integrations/club-card/access/") + action, RouteAccess::signedIn,
                      [this, action](const RouteCall& c) { return clubCardAction(c, action); });
        }
    }

private:
    // The file name is the hash of the id, so an id taken from a request path cannot add folders
    // or separators to it. The same id gives the same path each time, which is why no row has to
    // store one.
    std::filesystem::path fileOf(const std::string& documentId) const {
        return std::filesystem::path(context_.filesFolder) / "documents" / sha256HexOfText(documentId);
    }

    std::vector<StoredEntity> documentsOf(const std::string& clientId) const {
        return childrenOf(context_.state, "client_documents", "client_id", clientId);
    }

    // An unknown client gets 404, while a known client without documents gets 200 with an empty
    // array.
    ServerResponse list(const std::string& clientId) {
        if (!liveEntity(context_.state, "clients", clientId))
            return standinProblem(404, "Not Found", "Клиент не найден.");
        Json items = Json::array();
        for (const StoredEntity& document : documentsOf(clientId)) {
            items.push_back(serving::clientDocumentItem(document.id, clientId, operationText(document.payload, "type"),
                                                        operationText(document.payload, "mime_type"),
                                                        document.revision));
        }
        return ServerResponse::json(200, Json{{"items", items}});
    }

    // A document uploaded again under the same local id (its answer was
    // lost) is the one stored before, not a second one.
    ServerResponse upload(const RouteCall& call) {
        const std::string clientId = call.captures[0];
        if (!liveEntity(context_.state, "clients", clientId))
            return standinProblem(404, "Not Found", "Клиент не найден.");
        std::string type;
        std::string localId;
        // Points into the parts vector below, which therefore has to stay alive and unchanged
        // until the bytes are written.
        const serving::MultipartPart* file = nullptr;
        const std::vector<serving::MultipartPart> parts = call.request.multipartParts();
        // The loop runs through to the end, so when a name is repeated the last matching part
        // wins.
        for (const serving::MultipartPart& part : parts) {
            if (part.name == "document_type") type = trimText(part.data.toStdString());
            if (part.name == "local_id") localId = trimText(part.data.toStdString());
            // A plain form field called "upload" has no file name and does not count as the file.
            if (part.name == "upload" && !part.fileName.empty()) file = &part;
        }
        if (file == nullptr || file->data.isEmpty()) {
            return standinProblem(422, "Unprocessable Entity", "В загрузке нет файла документа.");
        }
        // "face" is also the type avatar looks for, so an upload without a type can become the
        // client's photo.
        if (type.empty()) type = "face";
        if (!localId.empty()) {
            // The search covers this client's documents only, so two clients may use the same
            // local id. On a match the newly sent bytes and type are dropped and nothing is
            // written.
            for (const StoredEntity& document : documentsOf(clientId)) {
                if (operationText(document.payload, "local_id") == localId) return uploaded(document, clientId);
            }
        }
        const std::string documentId = generateUuidV4();
        ensureFolder(fileOf(documentId).parent_path());
        // The bytes go to disk before the row exists. A stop in between leaves a stray file, not a
        // listed document whose download fails.
        writeFileAtomically(fileOf(documentId), file->data.toStdString());
        // The hex escape ends at P, which is not a hex digit, so this compares four bytes. Only
        // PNG is recognised, and other content is labelled as JPEG.
        const std::string mime = file->data.startsWith("\x89PNG") ? "image/png" : "image/jpeg";
        // The row is built by the same function as the answers, and the other methods read its
        // type, mime_type and client_id back, so those field names must stay in step. The 1 is
        // just the starting revision in the payload; answers take theirs from the stored entity.
        Json row = serving::clientDocumentItem(documentId, clientId, type, mime, 1);
        if (!localId.empty()) row["local_id"] = localId;
        row["created_at"] = context_.clock.now().toUtc().toIso8601();
        const StoredEntity stored =
            context_.state.writeEntity("client_documents", documentId, row, "upsert", context_.clock.now());
        context_.state.save();
        return uploaded(stored, clientId);
    }

    // Shared by a first upload and a repeated one, so a client that lost the first answer gets the
    // same shape the second time.
    static ServerResponse uploaded(const StoredEntity& document, const std::string& clientId) {
        Json item = serving::clientDocumentItem(document.id, clientId, operationText(document.payload, "type"),
                                                operationText(document.payload, "mime_type"), document.revision);
        item["updated_at"] = document.changedAt;
        return ServerResponse::json(200, Json{{"document", item}});
    }

    ServerResponse download(const std::string& clientId, const std::string& documentId) {
        const std::optional<StoredEntity> document = liveEntity(context_.state, "client_documents", documentId);
        // A document that belongs to another client is answered exactly like one that does not
        // exist.
        if (!document || operationText(document->payload, "client_id") != clientId) {
            return standinProblem(404, "Not Found", "Документ не найден.");
        }
        // Binary mode keeps image bytes intact on platforms that translate line ends in text mode.
        std::ifstream stream(fileOf(documentId), std::ios::binary);
        if (!stream) return standinProblem(404, "Not Found", "Файл документа не найден.");
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        return ServerResponse::text(200, bytes, operationText(document->payload, "mime_type"));
    }

    ServerResponse remove(const std::string& clientId, const std::string& documentId) {
        const std::optional<StoredEntity> document = liveEntity(context_.state, "client_documents", documentId);
        if (!document || operationText(document->payload, "client_id") != clientId) {
            return standinProblem(404, "Not Found", "Документ не найден.");
        }
        // The deletion writes the old payload again under a new revision, and the answer reports
        // that revision.
        const StoredEntity deleted = context_.state.writeEntity("client_documents", documentId, document->payload,
                                                                "delete", context_.clock.now());
        context_.state.save();
        std::error_code ignored;
        // The file goes last, after the saved state records the deletion. With the error code
        // overload a failed removal does not throw, so the deletion still succeeds and at worst
        // leaves a stray file.
        std::filesystem::remove(fileOf(documentId), ignored);
        Json item = serving::clientDocumentItem(documentId, clientId, operationText(document->payload, "type"),
                                                operationText(document->payload, "mime_type"), deleted.revision);
        item["deleted"] = true;
        return ServerResponse::json(200, Json{{"document", item}});
    }

    // The client's face photo, else nothing to show.
    ServerResponse avatar(const std::string& clientId) {
        // The first face document decides. It is served through download, so the same ownership
        // check and MIME type apply, and if its file is gone the answer is 404 without trying a
        // later photo.
        for (const StoredEntity& document : documentsOf(clientId)) {
            if (operationText(document.payload, "type") == "face") return download(clientId, document.id);
        }
        return standinProblem(404, "Not Found", "У клиента нет фото.");
    }

    ServerResponse missingPassports() {
        Json ids = Json::array();
        // The pointer is null while no client was ever stored, and the answer is then an empty
        // list.
        const Json* clients = findMember(context_.state.document().at("entities"), "clients");
        if (clients != nullptr) {
            for (const auto& [id, row] : clients->items()) {
                // This loop walks the raw stored rows, so each id has to be checked for being
                // live.
                if (!liveEntity(context_.state, "clients", id)) continue;
                bool passport = false;
                for (const StoredEntity& document : documentsOf(id)) {
                    // Matches by prefix, so a type such as "passport_page" counts as well as plain
                    // "passport". The comparison is case-sensitive.
                    passport = passport || operationText(document.payload, "type").starts_with("passport");
                }
                if (!passport) ids.push_back(id);
            }
        }
        return ServerResponse::json(200, Json{{"client_ids", ids}});
    }

    // Returns a reference into the state, so an assignment through it is what the next save
    // writes. The phone text is the key as given, so one number spelled in two ways makes two
    // entries.
    Json& cabinets() { return context_.state.section("club_card_access"); }

    // A phone the cabinet has never seen has no access yet ("missing").
    ServerResponse clubCardStatus(const RouteCall& call) {
        const std::string phone = standinQueryValue(call.request, "phone");
        const Json* known = findMember(cabinets(), phone);
        return ServerResponse::json(
            200, known != nullptr ? *known : Json{{"phone", phone}, {"status", "missing"}, {"has_access", false}});
    }

    // An issue or a password reset hands out a new activation code that
    // waits for the client: a one-time PIN and the QR of the cabinet's
    // activation address, valid for ten minutes and five PIN attempts. The
    // profile turns active only once the client activates it on the site.
    ServerResponse clubCardAction(const RouteCall& call, const std::string& action) {
        const Json body = standinRequestBody(call.request);
        const std::string phone = operationText(body, "phone");
        if (phone.empty()) return standinProblem(422, "Unprocessable Entity", "Не указан телефон клиента.");
        const bool newCode = action == "issue" || action == "reset-password";
        // Block is tested first, then the two code actions, and what remains is unblock. Issue
        // thus gives "pending_activation" without access, and unblock gives "active" with access.
        const std::string status = action == "block" ? "blocked" : newCode ? "pending_activation" : "active";
        const Instant now = context_.clock.now();
        // Built from nothing and not merged with the stored entry, so blocking or unblocking a
        // phone also drops its earlier PIN, QR and expiry.
        Json entry{{"phone", phone},
                   {"status", status},
                   {"has_access", status == "active"},
                   {"client_id", operationMember(body, "client_id")},
                   {"updated_at", now.toUtc().toIso8601()}};
        if (newCode) {
            // The random part runs from 0 to 899999, so the PIN runs from 100000 to 999999 and has
            // six digits with no leading zero to lose.
            const std::string pin = std::to_string(100000 + randombytes_uniform(900000));
            entry["pin"] = pin;
            // The token stands after the #, a part of the address that browsers do not send to the
            // server when they open the page.
            entry["qr_svg"] = qrCodeToSvg(std::string(NURV_ACCOUNT_SITE_ADDRESS) +
                                          "/club-card/activate#token=" + randomHexString(32));
            // Whole seconds since the epoch, with the milliseconds cut off: 1700000000999 ms
            // becomes 1700000000, and the code expires at 1700000600.
            entry["expires_at"] = now.millisSinceEpoch() / 1000 + kClubCardCodeSeconds;
            entry["attempts_left"] = kClubCardCodeAttempts;
            entry["expired"] = false;
        }
        cabinets()[phone] = entry;
        context_.state.save();
        return ServerResponse::json(200, entry);
    }

    StandinRouteContext& context_;
};

}  // namespace

// The handlers hold the object's raw address. Moving the shared pointer into the table leaves the
// object where it is, so that address stays valid as long as the table keeps it.
void addClientReads(StandinRouteTable& table, StandinRouteContext& context) {
    auto reads = std::make_shared<ClientReads>(context);
    reads->install(table);
    table.keep(std::move(reads));
}

}  // namespace nurv::standin
