/*
 * Reads and writes the consent documents an organization may use for client profiles. The
 * capability reader checks the outer object, then strips two fields from each entry and hands the
 * remaining four to the document reader, which has looser limits and its own error texts. Back in
 * the capability reader, stricter limits, the text's digest and uniqueness are checked before the
 * document is kept. The encoder rebuilds the same form, repeating for each document the
 * organization id that is held once.
 */
#include "commands/binding/profile_consent_capability.h"

#include "commands/binding/binding_field_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/contract_readers.h"

#include <set>
#include <utility>

namespace nurv {

namespace {

// Limits both the id and the version in the document reader; the capability reader then narrows
// the version to 64.
constexpr std::size_t kConsentDocumentMaxIdLength = 120;
constexpr std::size_t kConsentCapabilityMaxVersionLength = 64;
// Counted in code points, so a text of two-byte letters may take up to 131072 bytes.
constexpr std::size_t kConsentCapabilityMaxTextCodePoints = 65536;

[[noreturn]] void refuseProfileConsentCapability() { throwContractFormatError("invalid profile consent capabilities"); }

}  // namespace

// ^[a-z][a-z0-9_.-]*$
bool isConsentDocumentIdText(std::string_view id) {
    // Length is not limited here: the capability reader relies on the document reader having
    // already capped the id at 120.
    if (id.empty() || id.front() < 'a' || id.front() > 'z') return false;
    for (const char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-')) return false;
    }
    return true;
}

// ^[A-Za-z0-9_.-]+$
bool isConsentVersionText(std::string_view version) {
    if (version.empty()) return false;
    for (const char c : version) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '-')) {
            return false;
        }
    }
    return true;
}

// Usable on its own for a bare four-field document. The digest is tested for its form, while
// comparing it with the text is left to the capability reader.
ConsentDocumentRecord readConsentDocument(const Json& value) {
    const Json object = readJsonObjectField(value, "consent document");
    requireExactObjectKeys(object, {"document_id", "version", "text", "text_sha256"});
    ConsentDocumentRecord record;
    record.documentId = readStringField(object.at("document_id"), "document_id");
    record.version = readStringField(object.at("version"), "version");
    record.text = readStringField(object.at("text"), "text");
    record.textSha256 = readStringField(object.at("text_sha256"), "text_sha256");
    if (!isLowerHexSha256Text(record.textSha256)) {
        throwContractFormatError("text_sha256 must be a lowercase SHA-256 hex digest");
    }
    const std::size_t idLength = codePointCount(record.documentId);
    if (idLength < 1 || idLength > kConsentDocumentMaxIdLength) throwContractFormatError("document_id is invalid");
    // A version of 100 characters passes here but is refused later when the document is part of a
    // capability.
    const std::size_t versionLength = codePointCount(record.version);
    if (versionLength < 1 || versionLength > kConsentDocumentMaxIdLength)
        throwContractFormatError("version is invalid");
    if (record.text.empty()) throwContractFormatError("text cannot be empty");
    return record;
}

ProfileConsentCapability readProfileConsentCapability(const Json& value, const std::string& organizationId) {
    if (!isLowercaseUuidText(organizationId)) refuseProfileConsentCapability();
    // The count of four together with the four lookups below means that an extra key is refused as
    // well as a missing one.
    if (!value.is_object() || value.size() != 4) refuseProfileConsentCapability();
    const Json* format = findMember(value, "format");
    const Json* contract = findMember(value, "contract");
    const Json* purpose = findMember(value, "purpose");
    const Json* documents = findMember(value, "documents");
    // Comparing a Json value with a string is false for a number, null or object, so a wrong type
    // is refused here without a separate type test.
    if (!format || *format != kProfileConsentCapabilityFormat || !contract || *contract != "consent.record.v3" ||
        !purpose || *purpose != "client_profile" || !documents) {
        refuseProfileConsentCapability();
    }
    if (!documents->is_array() || documents->empty() || documents->size() > kProfileConsentMaxDocuments) {
        refuseProfileConsentCapability();
    }
    ProfileConsentCapability capability;
    capability.organizationId = organizationId;
    std::set<std::pair<std::string, std::string>> seen;
    for (const Json& entry : *documents) {
        // Two fields belong to the capability and four to the document. An entry with six keys but
        // a wrong name among the last four gets past this count and meets the document reader's
        // key check.
        if (!entry.is_object() || entry.size() != 6) refuseProfileConsentCapability();
        const Json* entryOrganization = findMember(entry, "organization_id");
        const Json* entryPurpose = findMember(entry, "purpose");
        // The entry must repeat the caller's organization id exactly, so a document issued for
        // another organization refuses the whole capability rather than being skipped.
        if (!entryOrganization || *entryOrganization != organizationId || !entryPurpose ||
            *entryPurpose != "client_profile") {
            refuseProfileConsentCapability();
        }
        // The two capability fields are left out because the document reader demands exactly its
        // own four keys.
        Json documentFields = Json::object();
        for (const auto& [key, field] : entry.items()) {
            if (key != "organization_id" && key != "purpose") documentFields[key] = field;
        }
        ConsentDocumentRecord document = readConsentDocument(documentFields);
        // size() counts bytes, which equals characters for any version that passes the ASCII-only
        // test after it. The digest is recomputed from the text, so a changed text with an old
        // digest is refused.
        if (!isConsentDocumentIdText(document.documentId) ||
            document.version.size() > kConsentCapabilityMaxVersionLength || !isConsentVersionText(document.version) ||
            codePointCount(document.text) > kConsentCapabilityMaxTextCodePoints || isBlank(document.text) ||
            sha256HexOfText(document.text) != document.textSha256) {
            refuseProfileConsentCapability();
        }
        // Uniqueness is on the pair: "privacy" with versions "1" and "2" gives two documents, a
        // second "privacy" with "1" is refused. The set copies both strings, so this has to run
        // before the document is moved into the list.
        if (!seen.emplace(document.documentId, document.version).second) refuseProfileConsentCapability();
        capability.documents.push_back(std::move(document));
    }
    return capability;
}

Json encodeProfileConsentCapability(const ProfileConsentCapability& capability) {
    Json documents = Json::array();
    for (const ConsentDocumentRecord& document : capability.documents) {
        Json object = Json::object();
        // Written from the capability and not from the document, whose record has no organization
        // field.
        object["organization_id"] = capability.organizationId;
        object["purpose"] = "client_profile";
        object["document_id"] = document.documentId;
        object["version"] = document.version;
        object["text"] = document.text;
        object["text_sha256"] = document.textSha256;
        documents.push_back(std::move(object));
    }
    Json object = Json::object();
    object["format"] = kProfileConsentCapabilityFormat;
    object["contract"] = "consent.record.v3";
    object["purpose"] = "client_profile";
    object["documents"] = std::move(documents);
    return object;
}

}  // namespace nurv
