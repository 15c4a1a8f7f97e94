#pragma once
// Consent documents (id, version, text and the SHA-256 of the text) and the
// profile-consent capability: the consent documents the server allows an
// organization to use for client profiles with "consent.record.v3". Read
// strictly; refusals are ContractFormatError.

#include "core/base/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kProfileConsentCapabilityFormat = "nurv.profile_consent_capabilities.v3";
inline constexpr std::size_t kProfileConsentMaxDocuments = 128;

struct ConsentDocumentRecord {
    std::string documentId;
    std::string version;
    std::string text;
    std::string textSha256;

    bool operator==(const ConsentDocumentRecord&) const = default;
};

struct ProfileConsentCapability {
    std::string organizationId;
    std::vector<ConsentDocumentRecord> documents;

    bool operator==(const ProfileConsentCapability&) const = default;
};

// ^[a-z][a-z0-9_.-]*$ and ^[A-Za-z0-9_.-]+$ (lengths are the caller's).
bool isConsentDocumentIdText(std::string_view id);
bool isConsentVersionText(std::string_view version);

// Exactly "document_id", "version", "text", "text_sha256"; ids and versions
// of 1..120 characters, a non-empty text; the digest is not compared here.
ConsentDocumentRecord readConsentDocument(const Json& value);

// Every rule of the capability itself fails with "invalid profile consent
// capabilities"; the document reader's own texts pass through.
ProfileConsentCapability readProfileConsentCapability(const Json& value, const std::string& organizationId);

// The four-key form, documents in their held order, each with the
// capability's organization id and purpose "client_profile".
Json encodeProfileConsentCapability(const ProfileConsentCapability& capability);

}  // namespace nurv
