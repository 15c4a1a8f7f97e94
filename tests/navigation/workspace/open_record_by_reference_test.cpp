/*
 * Follows a reference, made of a type and an id, to the record it opens. openRecordByReference
 * looks in the loaded lists first, then reloads the workspace, then reads the whole cache if that
 * is allowed, and finally reports that nothing was found. Fakes supply each of these sources, and
 * the open and report callbacks write text into one shared list, so a test can read the outcome
 * and its order from it.
 */
#include "navigation/workspace/open_record_by_reference.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Sets both ids a reference may carry: the numeric id and the text in local_ref.
PartStockRecord part(std::int64_t id, std::string serverId) {
    PartStockRecord record;
    record.id = id;
    record.local_ref = std::move(serverId);
    return record;
}

// Items that share a rentalId are opened together; one without it stands alone.
RentalRecord item(std::int64_t id, std::string itemId, std::optional<std::string> rentalId) {
    RentalRecord record;
    record.id = id;
    record.local_rental_item_id = std::move(itemId);
    record.group_id = std::move(rentalId);
    return record;
}

class OpenRecordTest : public ::testing::Test {
protected:
    OpenRecordTest() {
        sources.loadedParts = [this] { return loadedParts; };
        sources.loadedRentalItems = [this] { return loadedItems; };
        sources.loadedRepairs = [] { return std::vector<RepairRecord>{}; };
        // This lambda is a coroutine and reads its capture from the closure held by sources, so
        // that object has to stay in place until the task is done.
        sources.reloadWorkspace = [this]() -> QCoro::Task<void> {
            ++reloads;
            // The reload replaces the loaded parts, so parts 1 and 2 can no longer be found
            // afterwards.
            loadedParts = afterReload;
            co_return;
        };
        sources.mayReadWholeCache = [this] { return wholeCache; };
        sources.cachedParts = [this] { return cachedParts; };
        sources.cachedRepairs = [this] {
            RepairRecord repair;
            repair.id = 70;
            repair.local_repair_id = "rep-70";
            ++cacheReads;
            return std::vector<RepairRecord>{repair};
        };
        sources.openPart = [this](const PartStockRecord& record) {
            opened.push_back("part " + std::to_string(record.id));
        };
        sources.openRepair = [this](const RepairRecord& record) {
            opened.push_back("repair " + std::to_string(record.id));
        };
        sources.openRentalItems = [this](const std::vector<RentalRecord>& items) {
            std::string text = "rental";
            for (const RentalRecord& record : items) text += " " + std::to_string(record.id);
            opened.push_back(text);
        };
        sources.reportNotFound = [this](const std::string& title, const std::string& message) {
            opened.push_back(title + " / " + message);
        };
    }

    void openRef(std::string type, std::string id) {
        // The helper drives the coroutine, so the tests can check the outcome right after the
        // call.
        testing::runTask(openRecordByReference({std::move(type), std::move(id)}, sources));
    }

    ReferencedRecordSources sources;
    std::vector<PartStockRecord> loadedParts{part(1, "a1b2"), part(2, "srv-2")};
    std::vector<PartStockRecord> afterReload{part(3, "late")};
    std::vector<PartStockRecord> cachedParts{part(9, "cache-only")};
    // The second item's group differs in case and has a trailing space, yet it belongs to the same
    // rental as r-1.
    std::vector<RentalRecord> loadedItems{item(10, "i-10", std::string("r-1")), item(11, "i-11", std::string("R-1 ")),
                                          item(12, "i-12", std::nullopt)};
    bool wholeCache = false;
    int reloads = 0;
    int cacheReads = 0;
    std::vector<std::string> opened;
};

TEST_F(OpenRecordTest, FindsLoadedRecordsByServerOrLocalId) {
    // Type and id are compared without regard to case, and spaces around the type are ignored.
    openRef(" Parts ", "A1B2");
    openRef("parts", "2");
    // A reference to one item opens its whole rental, so 11 comes along with 10.
    openRef("rental_items", "i-10");
    openRef("rental_items", "12");
    openRef("rentals", "r-1");
    EXPECT_EQ(opened, (std::vector<std::string>{"part 1", "part 2", "rental 10 11", "rental 12", "rental 10 11"}));
    EXPECT_EQ(reloads, 0);
}

TEST_F(OpenRecordTest, FallsBackToAReloadThenTheWholeCacheThenReports) {
    openRef("parts", "late");
    EXPECT_EQ(opened.back(), "part 3");
    EXPECT_EQ(reloads, 1);
    // The part exists in the cache alone. While wholeCache is false it is reported as missing
    // instead of opened.
    openRef("parts", "cache-only");
    EXPECT_EQ(opened.back(),
              "Запчасть не открыта / Запчасть пока отсутствует в локальном списке. Выполните синхронизацию и "
              "повторите переход.");
    wholeCache = true;
    openRef("parts", "cache-only");
    EXPECT_EQ(opened.back(), "part 9");
    // No repairs are loaded and the reload adds none, so this one comes from the cache, read once.
    openRef("repairs", "REP-70");
    EXPECT_EQ(opened.back(), "repair 70");
    EXPECT_EQ(cacheReads, 1);
    openRef("bikes", "b-1");
    EXPECT_EQ(opened.back().substr(0, opened.back().find(" / ")), "Велосипед не открыт");
    const std::size_t before = opened.size();
    // A type that is not handled and a blank id are both ignored: nothing is opened and nothing is
    // reported.
    openRef("clients", "1");
    openRef("parts", "  ");
    EXPECT_EQ(opened.size(), before);
}

}  // namespace
}  // namespace nurv
