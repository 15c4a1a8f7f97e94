#pragma once
// The check that turns a signed catalogue answer of the server into a
// trusted catalogue document: the fingerprint of the document's canonical
// JSON, the Ed25519 signature of the settings-signing keyring, then the
// strict document reader.

#include "core/base/json.h"
#include "navigation/catalog/catalog_document.h"

namespace nurv {

class PinnedRuleKeyring;

inline constexpr const char* kCatalogDeliverySignatureDomain = "nurv.catalog.delivery.signature.v1";

struct VerifiedCatalog {
    CatalogDocument document;
    // Exactly "document", "document_sha256", "key_id", "signature", in this
    // order: the form the catalogue engine caches.
    Json envelope;
};

// FormatError "Некорректный справочник: ответ сервера." (no object),
// "Справочник пришёл без подписи." (envelope fields), "Отпечаток справочника
// не совпал.", "Подпись справочника не подтверждена.", or the reader's.
VerifiedCatalog verifySignedCatalogDelivery(const Json& answer, const PinnedRuleKeyring& keyring);

}  // namespace nurv
