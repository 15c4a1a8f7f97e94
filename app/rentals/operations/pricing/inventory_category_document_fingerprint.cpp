/*
 * Digests documents by way of their canonical JSON text, and keeps recent tariff digests to avoid
 * serialising and hashing the same tariff again. The store belongs to one thread, so it needs no
 * lock.
 */
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace nurv {

namespace {

// A rental's items are mostly priced by one or two tariffs.
constexpr std::size_t kKeptTariffDigests = 8;

// A ring: next is the slot to overwrite. Once all 8 are filled, the ninth different tariff
// replaces the first one stored. A hit does not move its entry, so age counts from storing, not
// from last use.
struct KeptTariffDigests {
    std::array<std::optional<std::pair<TariffDefinition, std::string>>, kKeptTariffDigests> entries;
    std::size_t next = 0;
};

}  // namespace

std::string inventoryCategoryDocumentFingerprint(const Json& value) {
    return sha256HexOfText(canonicalJsonText(value, CanonicalJsonRules::signedDocument));
}

std::string tariffDefinitionFingerprint(const TariffDefinition& tariff) {
    thread_local KeptTariffDigests kept;
    for (const auto& entry : kept.entries) {
        // The whole definition is compared, not just the id, so an edited tariff under the same id
        // never gets the old digest.
        if (entry && entry->first == tariff) return entry->second;
    }
    std::string digest = inventoryCategoryDocumentFingerprint(tariffDefinitionToJson(tariff));
    kept.entries[kept.next] = std::make_pair(tariff, digest);
    kept.next = (kept.next + 1) % kKeptTariffDigests;
    return digest;
}

}  // namespace nurv
