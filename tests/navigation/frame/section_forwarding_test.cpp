/*
 * Proves that the callback bundle made by sectionForwardingCallbacks passes each call on to the
 * matching operation of the targets object. A recording implementation turns every operation into
 * one line of text, and a table pairs each callback with the line it must leave. Callbacks that
 * return a task are run to completion with runTask before the record is compared. The callbacks
 * work on the same targets object the test reads, so it has to outlive them.
 */
#include "navigation/frame/section_forwarding.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class RecordingTargets : public SectionForwardingTargets {
public:
    void selectInventoryItemForEdit(const InventoryItemRecord& item) override { log("edit item", item.name); }
    void selectClientAndLoadPhotos(const ClientRecord& client) override { log("select client", client.last_name); }
    void archiveRentalPoint(const RentalPoint& point) override { log("archive point", point.name); }
    void renameRentalPoint(const RentalPoint& point, const std::string& name) override {
        log("rename point", point.name + " -> " + name);
    }
    void createRentalPoint(const std::string& name) override { log("create point", name); }
    void openNewBikesStockDialog() override { log("new bikes", ""); }
    QCoro::Task<void> manualUpdateCheck() override {
        log("update check", "");
        // The co_return makes this body a coroutine, which is how it can produce the task its
        // signature promises without any value to return.
        co_return;
    }
    void applyCatalogUpdate(const CatalogDocument& document) override { log("apply catalog", document.kind); }
    QCoro::Task<void> refreshCatalogCategories() override {
        log("refresh categories", "");
        co_return;
    }
    QCoro::Task<std::string> sharedAccessTokenRequest() override {
        log("access token", "");
        co_return std::string("t-1");
    }
    QCoro::Task<void> saveExpenseCategories(const std::vector<std::string>& categories) override {
        // Writes the first category and how many follow it, so two categories give the first name
        // and "+1". The empty check comes first because front() on an empty vector is undefined
        // and size() - 1 would wrap around.
        log("save expense categories",
            categories.empty() ? "" : categories.front() + "+" + std::to_string(categories.size() - 1));
        co_return;
    }

    void log(const std::string& what, const std::string& argument) { calls.push_back(what + ": " + argument); }
    std::vector<std::string> calls;
};

// Each callback reaches its own operation once, with its arguments as given.
TEST(SectionForwarding, EveryCallbackReachesItsOperationUnchanged) {
    RecordingTargets targets;
    const SectionForwardingCallbacks f = sectionForwardingCallbacks(targets);
    InventoryItemRecord item;
    item.name = "Stels 7";
    ClientRecord client;
    client.last_name = "Орлова";
    const RentalPoint point{4, "Набережная", std::string("p-4")};
    CatalogDocument document;
    document.kind = "payment_method";
    std::string token;
    // The lambdas capture by reference and run later in the loop, so the records above must stay
    // alive until then. The new point name has spaces around it on purpose: they must arrive
    // untrimmed.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { f.editInventoryCard(item); }, "edit item: Stels 7"},
        {[&] { f.selectClient(client); }, "select client: Орлова"},
        {[&] { f.archivePoint(point); }, "archive point: Набережная"},
        {[&] { f.renamePoint(point, "  Парк "); }, "rename point: Набережная ->   Парк "},
        {[&] { f.createPoint("Вокзал"); }, "create point: Вокзал"},
        {[&] { f.newBikesIntoStock(); }, "new bikes: "},
        {[&] { testing::runTask(f.checkForUpdate()); }, "update check: "},
        {[&] { f.applyCatalogDocument(document); }, "apply catalog: payment_method"},
        {[&] { testing::runTask(f.refreshCatalogCategories()); }, "refresh categories: "},
        {[&] { token = testing::runTask(f.accessToken()); }, "access token: "},
        {[&] {
             testing::runTask(f.saveExpenseCategories({"Аренда", "Связь"}));
         },
         "save expense categories: Аренда+1"},
    };
    for (const auto& [call, expected] : cases) {
        // Clearing before each call lets the comparison demand exactly one record, so a callback
        // that reached two operations, or the same one twice, would fail.
        targets.calls.clear();
        call();
        EXPECT_EQ(targets.calls, std::vector<std::string>{expected});
    }
    EXPECT_EQ(token, "t-1");
}

}  // namespace
}  // namespace nurv
