#pragma once
// The checks the signed distribution documents (head and page) share, in
// the order they are made: size, strict UTF-8, JSON, an object, the shape
// bounds, the exact member names, the canonical text and the fixed format
// members. Each refusal is one value of the document's own rejection enum,
// whose names for these checks are the same.

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct SignedDocumentLimits {
    std::size_t maxBytes = 0;
    std::size_t maxValues = 0;
    std::size_t maxDepth = 0;
};

enum class JsonShapeVerdict { within, oversized, incompatible };

// Walks every value once: more than `maxValues` values or one deeper than
// `maxDepth` below the root is oversized; a binary or discarded leaf is
// incompatible.
JsonShapeVerdict checkJsonShape(const Json& document, std::size_t maxValues, std::size_t maxDepth);

// Exactly these member names.
bool hasExactMemberNames(const Json& object, const std::vector<std::string>& names);

// The canonical text of the object without its "signature" member.
std::string unsignedCanonicalText(const Json& document);

// The UTC instant of an exact UTC time text (YYYY-MM-DDTHH:MM:SS.fffZ, three
// more digits only when the microseconds are not all zero); ArgumentError
// "UTC value required." for a value that is not text, "Exact UTC value
// required." for any other text.
Instant parseExactUtcText(const Json& value);

// An integer member within int64, or nothing.
std::optional<std::int64_t> jsonInteger(const Json& value);

template <typename Error, typename Rejection>
Json parseSignedDistributionDocument(std::string_view bytes, const SignedDocumentLimits& limits,
                                     const std::vector<std::string>& members, std::string_view format) {
    if (bytes.empty() || bytes.size() > limits.maxBytes) throw Error(Rejection::oversized);
    if (!isValidUtf8(bytes)) throw Error(Rejection::malformedUtf8);
    std::optional<Json> decoded;
    try {
        decoded = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error&) {
        throw Error(Rejection::malformedJson);
    }
    if (!decoded->is_object()) throw Error(Rejection::incompatible);
    switch (checkJsonShape(*decoded, limits.maxValues, limits.maxDepth)) {
        case JsonShapeVerdict::oversized:
            throw Error(Rejection::oversized);
        case JsonShapeVerdict::incompatible:
            throw Error(Rejection::incompatible);
        case JsonShapeVerdict::within:
            break;
    }
    if (!hasExactMemberNames(*decoded, members)) throw Error(Rejection::incompatible);
    bool canonical = false;
    try {
        canonical = encodeSignedRuleCanonicalJson(*decoded) == bytes;
    } catch (const std::exception&) {
        canonical = false;
    }
    if (!canonical) throw Error(Rejection::nonCanonical);
    if (decoded->at("format") != format || decoded->at("algorithm") != "ed25519" ||
        decoded->at("hash_algorithm") != "sha256") {
        throw Error(Rejection::incompatible);
    }
    return std::move(*decoded);
}

}  // namespace nurv
