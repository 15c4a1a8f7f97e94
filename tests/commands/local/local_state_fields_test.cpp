// The local read's identity reader: a canonical UUID is read lower-cased and
// trimmed, anything else is refused with the read's code.

#include "commands/local/local_state_fields.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

TEST(LocalStateFieldsTest, CanonicalUuidsAreReadLowerCasedAndTrimmed) {
    struct Case {
        const char* text;
        const char* read;  // nullptr when refused
    };
    const std::vector<Case> cases = {
        {"00000000-0000-4000-8000-0000000000a1", "00000000-0000-4000-8000-0000000000a1"},
        {"  00000000-0000-4000-B000-0000000000A1\t", "00000000-0000-4000-b000-0000000000a1"},
        {"00000000-0000-6000-8000-0000000000a1", nullptr},  // version 6
        {"00000000-0000-4000-c000-0000000000a1", nullptr},  // variant c
        {"00000000-0000-4000-8000-0000000000a", nullptr},   // one digit short
        {"00000000-0000-4000-8000_0000000000a1", nullptr},  // no dash
        {"00000000-0000-4000-8000-0000000000g1", nullptr},  // not hex
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isLocalCanonicalUuid(c.text), c.read != nullptr);
        try {
            const std::string read = readLocalCanonicalUuid(Json(c.text), "client_id");
            EXPECT_EQ(read, c.read ? c.read : "(refused)");
        } catch (const NurvV3ClientPilotMutationException& failure) {
            EXPECT_EQ(c.read, nullptr);
            EXPECT_EQ(failure.code(), kRuntimeReadClientIdInvalid);
        }
    }
}

}  // namespace
}  // namespace nurv::testing
