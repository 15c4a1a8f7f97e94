/*
 * Signs catalogue documents with a key pair derived from one seed byte and serves them from memory
 * with revision checks. CatalogSigner gives both the signed answers and the keyring that verifies
 * them. The engine routes keep a growing list of revisions per kind; publishing, editing and
 * rollback append to it, and its last entry is the current document. The handlers refer to the
 * route objects and the signer without owning them, so these have to live as long as the server
 * may answer. A separate class serves plain, unsigned category lists.
 */
#pragma once
// The organisation's catalogue engine on the tests' fake server: signed
// catalogues under /api/v3/catalogs, signed with the tests' Ed25519 key
// (seed 7, key id "test-key", the key of the signed rule tests), with their
// revision list, history, publishing and rollback.

#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/json/canonical_json.h"
#include "core/text/base64.h"
#include "support/fake_http_server.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

class CatalogSigner {
public:
    explicit CatalogSigner(unsigned char seedByte = 7, std::string keyId = "test-key") : keyId_(std::move(keyId)) {
        // sodium_init returns 1 when the library is already initialised, so a second signer passes
        // and only a negative result is a failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        // The seed is one byte repeated, so equal seed bytes give the same key pair in each run,
        // and another byte gives signatures this key does not verify.
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(seedByte);
        crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
    }

    const std::string& keyId() const { return keyId_; }
    PinnedRuleKeyring keyring() const {
        // The keyring goes through the application's own loader, as a JSON object from key id to
        // base64url public key; the secret key stays here.
        const std::string key =
            encodeBase64Url(std::string(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
        std::optional<PinnedRuleKeyring> keyring = loadSettingsSigningKeyring({Json{{keyId_, key}}.dump(), ""});
        if (!keyring) throw std::runtime_error("test keyring");
        return *keyring;
    }

    std::string signatureHex(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // A detached signature is the 64 signature bytes without the message; the null skips the
        // length output.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey_.data());
        return lowerHex(signature.data(), signature.size());
    }

    // The signed answer of a catalogue document.
    Json signedAnswer(const Json& document) const {
        // Digest and signature both come from this one text. It is not sent itself, so a receiver
        // has to rebuild it from the document under the same rules.
        const std::string canonical = canonicalJsonText(document, CanonicalJsonRules::signedDocument);
        // The digest covers the canonical text alone, the signature the text after its prefix
        // line, so a signature over the bare text would not match.
        return Json{{"document", document},
                    {"document_sha256", sha256HexOfText(canonical)},
                    {"key_id", keyId_},
                    {"signature", signatureHex("nurv.catalog.delivery.signature.v1\n" + canonical)}};
    }

private:
    std::string keyId_;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

// A record of a catalogue document.
inline Json catalogRecord(const std::string& id, const std::string& title, bool enabled = true,
                          Json properties = Json::object()) {
    return Json{{"id", id},           {"title", title},
                {"enabled", enabled}, {"parent_id", nullptr},
                {"system", false},    {"properties", std::move(properties)}};
}

// The kind becomes a path segment in publish(), and the revision is the number a client has to
// quote as expected_revision.
inline Json catalogDocumentJson(const std::string& kind, std::int64_t revision, Json records) {
    return Json{{"format", "nurv.catalog.v1"},
                {"organization_id", "org-1"},
                {"kind", kind},
                {"revision", revision},
                {"records", std::move(records)}};
}

// The engine's catalogues by kind, every revision kept; the routes of a
// kind exist once it is published with publish().
class FakeCatalogEngineRoutes {
public:
    FakeCatalogEngineRoutes(FakeHttpServer& server, const CatalogSigner& signer) : server_(server), signer_(signer) {
        server_.route("GET", "/api/v3/catalogs", [this](const RecordedRequest&) {
            Json list = Json::array();
            // Kinds come out sorted by name, as the map holds them, each with its latest revision.
            for (const auto& [kind, revisions] : revisions_)
                list.push_back(Json{{"kind", kind}, {"revision", revisions.back().at("revision")}});
            return FakeResponse::json(200, Json{{"catalogs", list}});
        });
    }
    FakeCatalogEngineRoutes(const FakeCatalogEngineRoutes&) = delete;
    FakeCatalogEngineRoutes& operator=(const FakeCatalogEngineRoutes&) = delete;

    // Adds a revision of a kind (the document's own revision).
    void publish(const Json& document) {
        const std::string kind = document.at("kind").get<std::string>();
        // Asked before operator[] on the next line creates the entry; asked later, each kind would
        // look known and get no routes.
        const bool known = revisions_.count(kind) != 0;
        revisions_[kind].push_back(document);
        if (known) return;
        const std::string path = "/api/v3/catalogs/" + kind;
        // The last entry is read at request time, so later revisions need no new route.
        server_.route("GET", path, [this, kind](const RecordedRequest&) {
            return FakeResponse::json(200, signer_.signedAnswer(revisions_[kind].back()));
        });
        server_.route("PUT", path, [this, kind](const RecordedRequest& request) {
            const Json body = request.json();
            Json current = revisions_[kind].back();
            // A missing expected_revision counts as -1 and conflicts with any ordinary revision.
            // With 3 current, an expected 3 stores revision 4, while 2 gets the conflict and
            // stores nothing.
            if (body.value("expected_revision", -1) != current.at("revision").get<std::int64_t>()) return conflict();
            // Only the revision and the records change; format, organisation and kind carry over.
            Json next = current;
            next["revision"] = current.at("revision").get<std::int64_t>() + 1;
            next["records"] = body.at("records");
            revisions_[kind].push_back(next);
            return FakeResponse::json(200, signer_.signedAnswer(next));
        });
        server_.route("GET", path + "/history", [this, kind](const RecordedRequest&) {
            Json list = Json::array();
            // Oldest first, each with the same fixed reason; a reason sent with an edit is not
            // kept.
            for (const Json& document : revisions_[kind])
                list.push_back(Json{{"revision", document.at("revision")}, {"reason", "правка"}});
            return FakeResponse::json(200, Json{{"revisions", list}});
        });
        server_.route("POST", path + "/rollback", [this, kind](const RecordedRequest& request) {
            const Json body = request.json();
            std::vector<Json>& list = revisions_[kind];
            if (body.value("expected_revision", -1) != list.back().at("revision").get<std::int64_t>())
                return conflict();
            for (const Json& document : list) {
                if (document.at("revision") != body.at("to_revision")) continue;
                // A copy, because document refers into list and push_back may move its elements;
                // the return right after it ends the loop before the iterators are used again.
                Json next = document;
                // A rollback adds to the history and cuts nothing: with revisions 1, 2 and 3,
                // going back to 1 stores revision 4 with the records of 1.
                next["revision"] = list.back().at("revision").get<std::int64_t>() + 1;
                list.push_back(next);
                return FakeResponse::json(200, signer_.signedAnswer(next));
            }
            return FakeResponse::json(
                404, Json{{"detail", {{"code", "revision_not_found"}, {"message", "Версия не найдена."}}}});
        });
    }

    // Throws std::out_of_range for a kind not yet published. The reference goes into the vector,
    // so a further revision of that kind can invalidate it.
    const Json& current(const std::string& kind) const { return revisions_.at(kind).back(); }

private:
    static FakeResponse conflict() {
        return FakeResponse::json(
            409, Json{{"detail", {{"code", "revision_conflict"}, {"message", "Справочник изменился."}}}});
    }

    FakeHttpServer& server_;
    const CatalogSigner& signer_;
    std::map<std::string, std::vector<Json>> revisions_;
};

// The older category lists under /api/catalog-categories/ by section.
class FakeCatalogCategoryRoutes {
public:
    explicit FakeCatalogCategoryRoutes(FakeHttpServer& server) {
        for (const char* section : {"services", "parts"}) {
            const std::string name = section;
            server.route("GET", "/api/catalog-categories/" + name, [this, name](const RecordedRequest&) {
                Json list = Json::array();
                // Reads lists at request time, so a test can fill it after construction; a section
                // never filled answers with an empty array.
                for (const std::string& category : lists[name]) list.push_back(category);
                return FakeResponse::json(200, Json{{"categories", list}});
            });
        }
    }
    std::map<std::string, std::vector<std::string>> lists;
};

}  // namespace nurv::testing
