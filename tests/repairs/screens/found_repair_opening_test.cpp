// Which repair of the workspace's list a search hit names.

#include "shell/state/found_repair_opening.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// A "next" hit is matched by local_repair_id and a "legacy" hit by the numeric id, so "42" from
// "next" finds nothing.
TEST(FoundRepairOpening, AHitNamesTheRepairByItsEngineId) {
    RepairRecord synced;
    synced.id = 42;
    // The spaces around the stored id must not prevent a match.
    synced.local_repair_id = " 3f2c0000-0000-4000-8000-000000000001 ";
    RepairRecord other;
    other.id = 420;
    other.local_repair_id = "3f2c0000-0000-4000-8000-000000000420";
    struct Case {
        const char* source;
        const char* id;
        std::optional<std::int64_t> found;
    };
    // Ids are compared whole: "4" is the beginning of both 42 and 420 and finds neither.
    for (const Case& c :
         {Case{"next", "3f2c0000-0000-4000-8000-000000000001", 42},
          Case{"next", "3f2c0000-0000-4000-8000-000000000420", 420}, Case{"legacy", "42", 42},
          Case{"legacy", "420", 420}, Case{"legacy", "4", std::nullopt}, Case{"next", "42", std::nullopt},
          Case{"legacy", "", std::nullopt}, Case{"next", "", std::nullopt}}) {
        const FoundRecord record{"repair", c.source, c.id, Json::object()};
        // `other` comes first, so a match by beginning would give 420 for "42".
        const std::optional<RepairRecord> repair = findFoundRepair({other, synced}, record);
        EXPECT_EQ(repair ? std::optional<std::int64_t>(repair->id) : std::nullopt, c.found) << c.source << ":" << c.id;
    }
}

}  // namespace
}  // namespace nurv::testing
