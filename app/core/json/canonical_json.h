#pragma once
// The one canonical JSON writer of the application. Every document whose
// digest or signature must not depend on the order in which its keys were
// added is written here: objects list their members sorted by the UTF-16 code
// units of the keys at every level, lists keep their order, and there is no
// white space between tokens.
//
// Text form (shared by every rule set):
// - strings: `"` and `\` are preceded by a backslash; U+0008, U+0009, U+000A,
//   U+000C and U+000D are written as \b \t \n \f \r; other characters below
//   U+0020 as \u00xx (lower-case hex); a lone surrogate (a UTF-16 surrogate
//   encoded on its own in the UTF-8 bytes) as \uxxxx (lower-case hex); every
//   other character, "/" and U+007F included, as itself;
// - integers in plain decimal;
// - reals in the shortest decimal form that reads back to the same value,
//   positional for decimal exponents from -6 to 20 and written as
//   "1.5e+21" / "1e-7" beyond; an integral real keeps ".0" (1.0, -0.0).
// Non-finite reals and values that JSON cannot hold (binary) are refused by
// the writer with a FormatError.

#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

// What the canonical form checks besides sorting the keys.
enum class CanonicalJsonRules {
    // Payload digests and sorted-key texts: nothing is checked; what the
    // writer cannot write is refused by the writer.
    sortedKeys,
    // Strict contract documents: a value that is not null, bool, string,
    // number, list or object is refused with the ContractFormatError
    // "canonical JSON contains an unsupported value".
    contract,
    // Signed documents: NaN, the infinities and negative zero are refused
    // with "Canonical JSON rejects non-finite and negative-zero numbers.",
    // other unsupported values with "Unsupported canonical JSON value: " +
    // type name + "." (both FormatError). Members are checked in sorted key
    // order, so the first failing member in that order is reported.
    signedDocument,
};

// A new value with every object rebuilt in sorted key order, checked by the
// given rules. Lists are copied in order; other values are copied unchanged.
Json canonicalJsonValue(const Json& value, CanonicalJsonRules rules);

// Writes a value in its own member order, in the text form above.
std::string writeCompactJson(const Json& value);

// writeCompactJson(canonicalJsonValue(value, rules)).
std::string canonicalJsonText(const Json& value, CanonicalJsonRules rules);

// Sorted-key copy of a value; never refuses anything.
Json sortJsonKeysDeep(const Json& value);

// The canonical copy of a contract value (CanonicalJsonRules::contract).
Json canonicalizeJsonValue(const Json& value);

// The canonical text of a contract value (CanonicalJsonRules::contract).
std::string encodeCanonicalJson(const Json& value);

// Decodes stored canonical JSON text that must hold an object. Text that is
// not JSON, or JSON that is no object, raises a FormatError.
Json decodeStoredCanonicalJsonObject(std::string_view text);

// The SHA-256 of the sorted-key compact JSON text of a value (keys sorted
// at every level, nothing else checked). The writer refuses non-finite
// numbers and values JSON cannot hold with a FormatError.
std::string canonicalJsonSha256(const Json& value);

}  // namespace nurv
