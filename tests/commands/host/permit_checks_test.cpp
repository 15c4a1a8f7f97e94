/*
 * Checks the two field-level guards of a cash payout permit: the exact set of JSON keys and the
 * shape of the signing key id. Both tests walk a table of cases and print the failing case. The
 * key set check reports by throwing, which failureText turns into text with "none" for no failure,
 * while the key id check returns a bool.
 */
#include "commands/proofs/cash_payout_permit.h"

#include "core/base/errors.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

TEST(PermitChecksTest, TheKeySetMustBeExactlyTheExpectedOne) {
    const std::vector<std::string_view> expected = {"permit", "signature", "signing_key_id"};
    const Json valid = Json::parse(R"({"permit":{},"signature":"c2ln","signing_key_id":"k1"})");
    const std::string refused = "Cash payout permit has unexpected fields.";
    struct Case {
        const char* name;
        Json value;
        std::string expected;
    };
    Json extra = valid;
    extra["note"] = 1;
    Json missing = valid;
    missing.erase("signature");
    // Built from the object that already lost "signature", so it has three keys again; a check of
    // the size alone would let it through.
    Json swapped = missing;
    swapped["signatures"] = "c2ln";
    const std::vector<Case> cases = {
        {"exact", valid, "none"},
        {"one more", extra, refused},
        {"one fewer", missing, refused},
        {"same size, another key", swapped, refused},
        {"a list", Json::array({"permit", "signature", "signing_key_id"}), refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::failureText([&] { requirePermitKeySet(c.value, expected); }), c.expected) << c.name;
    }
    // The table compares message texts only, so the exception type is pinned here.
    EXPECT_THROW(requirePermitKeySet(extra, expected), FormatError);
}

TEST(PermitChecksTest, TheSigningKeyIdIsUpToSixtyFourSafeCharacters) {
    struct Case {
        std::string keyId;
        bool valid;
    };
    // Length is tested on both sides of the limit: 64 characters pass, 65 do not, and neither does
    // an empty id. Letters outside ASCII are refused too.
    const std::vector<Case> cases = {
        {"k1", true},
        {"Payout-Key_2026.v1", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {"key id", false},
        {"key/1", false},
        {"ключ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPermitSigningKeyId(c.keyId), c.valid) << c.keyId;
    }
}

}  // namespace
}  // namespace nurv
