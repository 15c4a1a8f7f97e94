/*
 * Checks a signed catalogue answer in stages: its shape, its digest, its signature, and only then
 * its content. A failed check throws FormatError, so a result exists only for a confirmed
 * document.
 */
#include "navigation/catalog/signed_catalog_delivery.h"

#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "rules/canonical/signed_rule_json.h"

#include <string>

namespace nurv {

VerifiedCatalog verifySignedCatalogDelivery(const Json& answer, const PinnedRuleKeyring& keyring) {
    if (!answer.is_object()) throw FormatError("Некорректный справочник: ответ сервера.");
    const auto text = [&answer](const char* key) { return answer.contains(key) && answer[key].is_string(); };
    if (!answer.contains("document") || !answer["document"].is_object() || !text("document_sha256") ||
        !isDigestText(answer["document_sha256"].get<std::string>()) || !text("key_id") || !text("signature")) {
        throw FormatError("Справочник пришёл без подписи.");
    }
    const Json& document = answer["document"];
    // Digest and signature both cover this canonical text, not the answer as it was received.
    const std::string canonical = encodeSignedRuleCanonicalJson(document);
    const std::string digest = answer["document_sha256"].get<std::string>();
    if (!sameTextFixedTime(sha256HexOfText(canonical), digest)) throw FormatError("Отпечаток справочника не совпал.");
    const std::string keyId = answer["key_id"].get<std::string>();
    const std::string signature = answer["signature"].get<std::string>();
    // The domain line is part of the signed message, so a signature over the canonical text alone
    // does not pass.
    const std::string message = std::string(kCatalogDeliverySignatureDomain) + "\n" + canonical;
    if (!verifyEd25519Signature(keyring, keyId, message, signature))
        throw FormatError("Подпись справочника не подтверждена.");
    VerifiedCatalog verified{readCatalogDocument(document), Json::object()};
    // The envelope keeps just the four fields checked above, enough to run the same verification
    // on it again; other fields of the answer are dropped.
    verified.envelope["document"] = document;
    verified.envelope["document_sha256"] = digest;
    verified.envelope["key_id"] = keyId;
    verified.envelope["signature"] = signature;
    return verified;
}

}  // namespace nurv
