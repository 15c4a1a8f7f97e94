#include "core/search/catalog_record_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

struct ReferenceCase {
    std::string reference;
    bool fromNextEngine;
    std::string recordId;
};

TEST(CatalogRecordReferenceTest, EngineAndRecordIdTable) {
    const std::vector<ReferenceCase> cases = {
        {"client:next:5f2c", true, "5f2c"},
        // An id holding colons is joined again.
        {"part:next:a:b:c", true, "a:b:c"},
        {"client:legacy:42", false, "42"},
        // Two parts: the second is the id, and no engine is named.
        {"client:next", false, "next"},
        {"service:17", false, "17"},
        {"client", false, ""},
        {"", false, ""},
        {"client:next:", true, ""},
        {"client:NEXT:5", false, "5"},
    };
    for (const ReferenceCase& c : cases) {
        EXPECT_EQ(isCatalogRecordFromNextEngine(c.reference), c.fromNextEngine) << c.reference;
        EXPECT_EQ(catalogRecordIdFromReference(c.reference), c.recordId) << c.reference;
    }
}

}  // namespace
}  // namespace nurv
