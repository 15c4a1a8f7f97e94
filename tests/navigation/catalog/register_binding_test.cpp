/*
 * Looks up a point in a register catalogue through registerBindingForPoint and compares both parts
 * of the binding: whether the point has a register and which device serial belongs to it. The
 * documents hold a single entry, and the point code AB-12 is found under the entry id pt_ab12.
 */
#include "navigation/catalog/register_binding.h"
#include "catalog_entries.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::catalogEntry;

CatalogDocument registers(std::vector<CatalogEntry> entries) { return {"org", "kassa", 3, std::move(entries)}; }

TEST(RegisterBindingTest, WithoutCatalogueEveryPointHasItsRegister) {
    // Having no catalogue differs from having one without a usable entry: the register counts as
    // present and only its serial stays empty.
    const RegisterBinding binding = registerBindingForPoint(std::nullopt, "AB-12");
    EXPECT_TRUE(binding.hasRegister);
    EXPECT_FALSE(binding.deviceSerial);
}

TEST(RegisterBindingTest, EntryOfThePointGivesTheSerialOnlyWhenComplete) {
    const Json complete = {{"device", {{"serial", "SN-7"}}}, {"tax_system", 2}};
    struct Case {
        const char* name;
        CatalogEntry entry;
        bool hasRegister;
        std::optional<std::string> serial;
    };
    // The four refused cases each change one thing in the complete entry, and none of them gives a
    // serial.
    const std::vector<Case> cases = {
        {"complete", catalogEntry("pt_ab12", "Касса", complete), true, "SN-7"},
        {"disabled", catalogEntry("pt_ab12", "Касса", complete, false), false, std::nullopt},
        {"tax as text", catalogEntry("pt_ab12", "Касса", {{"device", {{"serial", "SN-7"}}}, {"tax_system", "2"}}),
         false, std::nullopt},
        {"device not an object", catalogEntry("pt_ab12", "Касса", {{"device", "SN-7"}, {"tax_system", 2}}), false,
         std::nullopt},
        {"id keeps dashes", catalogEntry("pt_ab-12", "Касса", complete), false, std::nullopt},
    };
    for (const Case& c : cases) {
        const RegisterBinding binding = registerBindingForPoint(registers({c.entry}), "AB-12");
        EXPECT_EQ(binding.hasRegister, c.hasRegister) << c.name;
        EXPECT_EQ(binding.deviceSerial, c.serial) << c.name;
    }
}

TEST(RegisterBindingTest, PointEntryIdDropsDashesAndLowerCases) {
    // Both dashes go, AB12Cd becomes ab12cd, and pt_ is put in front.
    EXPECT_EQ(catalogPointEntryId("AB-12-Cd"), "pt_ab12cd");
}

}  // namespace
}  // namespace nurv
