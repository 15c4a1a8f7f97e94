/*
 * Checks the key set of a permit object and the form of a signing key id; the first throws, the
 * second answers with a bool.
 */
#include "commands/host/permit_checks.h"

#include "core/base/errors.h"

namespace nurv {

namespace {

constexpr std::size_t kPermitSigningKeyIdMaxLength = 64;

bool permitKeyIdChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

void requirePermitKeySet(const Json& object, const std::vector<std::string_view>& expectedKeys) {
    bool exact = object.is_object() && object.size() == expectedKeys.size();
    // The expected names must differ from one another: given {a, b}, the list a, c fails on c, but
    // a, a would pass.
    for (std::size_t i = 0; exact && i < expectedKeys.size(); ++i) {
        exact = findMember(object, expectedKeys[i]) != nullptr;
    }
    if (!exact) throw FormatError("Cash payout permit has unexpected fields.");
}

bool isPermitSigningKeyId(std::string_view keyId) {
    if (keyId.empty() || keyId.size() > kPermitSigningKeyIdMaxLength) return false;
    for (char c : keyId) {
        if (!permitKeyIdChar(c)) return false;
    }
    return true;
}

}  // namespace nurv
