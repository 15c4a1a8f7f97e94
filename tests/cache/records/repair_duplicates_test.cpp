// Collapsing repair records that describe the same order.

#include "cache/records/repair_duplicates.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

RepairRecord repair(std::int64_t id, std::string status = "closed") {
    RepairRecord r;
    r.id = id;
    r.status = std::move(status);
    r.client_phone = "+7 (999) 000-11-22";
    r.bike_name = "Stels";
    r.price = 1500;
    r.created_at = "2025-06-01T08:00:10Z";
    return r;
}

std::vector<std::int64_t> idsOf(const std::vector<RepairRecord>& repairs) {
    std::vector<std::int64_t> ids;
    for (const RepairRecord& r : repairs) ids.push_back(r.id);
    return ids;
}

TEST(RepairDuplicatesTest, TheServerKnownCopyWinsWithinAKey) {
    RepairRecord local = repair(-1);
    local.local_state = "pending_create";
    RepairRecord server = repair(40);
    RepairRecord other = repair(41);
    other.bike_name = "Merida";
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({local, other, server})), (std::vector<std::int64_t>{40, 41}));
    // Seconds do not count in the time key; digits only of the phone.
    RepairRecord later = repair(42);
    later.created_at = "2025-06-01T08:00:50Z";
    later.client_phone = "79990001122";
    EXPECT_EQ(repairDedupKey(later), repairDedupKey(server));
}

TEST(RepairDuplicatesTest, OpenOrdersWithoutAssigneeStayApart) {
    RepairRecord a = repair(1, "pending");
    RepairRecord b = repair(2, "pending");
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({a, b})), (std::vector<std::int64_t>{1, 2}));
    b.admin_name = "Олег";
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({a, b})), (std::vector<std::int64_t>{2}));
}

TEST(RepairDuplicatesTest, LocalRowsKeyByTheirLocalIdAndEmptyRowsById) {
    RepairRecord local = repair(-5);
    local.local_repair_id = " R-1 ";
    local.local_state = "pending_create";
    EXPECT_EQ(repairDedupKey(local), "local:r-1");
    RepairRecord empty;
    empty.id = 9;
    empty.price = 0;
    EXPECT_EQ(repairDedupKey(empty), "open:9");
    empty.status = "closed";
    EXPECT_EQ(repairDedupKey(empty), "closed:9");
}

TEST(RepairDuplicatesTest, PreferenceOrder) {
    RepairRecord a = repair(5);
    RepairRecord b = repair(6);
    EXPECT_TRUE(preferRepairRecord(b, a));  // equal in all else: the larger id
    EXPECT_FALSE(preferRepairRecord(a, b));
    a.updated_at = "2025-06-03T00:00:00Z";
    EXPECT_TRUE(preferRepairRecord(a, b));  // the later one
    b.employee_id = 3;
    EXPECT_TRUE(preferRepairRecord(b, a));  // the assigned one
    RepairRecord local = repair(-1);
    EXPECT_FALSE(preferRepairRecord(local, a));  // a positive id
}

}  // namespace
}  // namespace nurv
