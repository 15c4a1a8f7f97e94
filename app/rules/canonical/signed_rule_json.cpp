/*
 * Turns a decoded JSON value into one canonical text, hashes that text behind a domain line, and
 * checks the text forms used by digests, signatures and identifiers. The digest goes through
 * encodeSignedRuleCanonicalJson, so under one domain, values with the same canonical text get the
 * same digest. The form checks keep no state and answer false on bad input instead of throwing.
 */
#include "rules/canonical/signed_rule_json.h"

#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

namespace nurv {

namespace {

// Upper case is refused so that a digest or signature has a single spelling and plain string
// comparison is enough.
bool signedRuleJsonLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool signedRuleJsonHexRun(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!signedRuleJsonLowerHex(c)) return false;
    }
    return true;
}

bool signedRuleJsonLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

Json canonicalizeSignedRuleJsonValue(const Json& value) {
    return canonicalJsonValue(value, CanonicalJsonRules::signedDocument);
}

std::string encodeSignedRuleCanonicalJson(const Json& value) {
    return canonicalJsonText(value, CanonicalJsonRules::signedDocument);
}

std::string domainSeparatedSha256(std::string_view domain, const Json& value) {
    // An empty domain counts as blank too, since the search then finds nothing. Refusing line
    // breaks makes the first '\n' of the hashed text the end of the domain, so two different
    // domains never share an input.
    const bool blank = domain.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
    if (blank || domain.find('\n') != std::string_view::npos || domain.find('\r') != std::string_view::npos) {
        throw FormatError("Hash domain must be one non-empty line.");
    }
    std::string text(domain);
    text += '\n';
    text += encodeSignedRuleCanonicalJson(value);
    return sha256HexOfText(text);
}

bool isDigestText(std::string_view text) { return signedRuleJsonHexRun(text, 64); }

bool isSignatureText(std::string_view text) { return signedRuleJsonHexRun(text, 128); }

bool isRuleIdentifierText(std::string_view text) {
    if (text.size() < 3 || text.size() > 64 || !(text[0] >= 'a' && text[0] <= 'z')) return false;
    for (char c : text.substr(1)) {
        if (!signedRuleJsonLowerAlnum(c) && c != '_' && c != '.' && c != '-') return false;
    }
    return true;
}

bool isStatusWordText(std::string_view text) {
    if (text.empty() || text.size() > 64 || !(text[0] >= 'a' && text[0] <= 'z')) return false;
    for (char c : text.substr(1)) {
        if (!signedRuleJsonLowerAlnum(c) && c != '_') return false;
    }
    return true;
}

bool isRuleUuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !signedRuleJsonLowerHex(text[i])) return false;
    }
    // The loop has already shown a hex digit here; index 14 opens the third group and index 19 the
    // fourth.
    const char version = text[14];
    const char variant = text[19];
    return version >= '1' && version <= '5' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

bool sameTextFixedTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Differing characters leave bits that later rounds cannot clear: 'a' ^ 'c' is 2 and stays in
    // the sum.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool hasUnsafeRuleCharacter(std::string_view text) {
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass as below 0x20
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

}  // namespace nurv
