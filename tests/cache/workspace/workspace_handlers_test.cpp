/*
 * Drives the workspace handlers with in-memory shells whose public fields serve both as the
 * handler's inputs and as the record of what it changed. LayoutShell answers the permission
 * questions from flags and counts each replacement, so a skipped change can be told from a
 * repeated one. HandlersShell offers two photo sources, a list of points and a list of registers.
 * The tests flip its fields between calls to send the same handler down another branch.
 */
#include "cache/workspace/workspace_handlers.h"

#include "core/base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

class LayoutShell : public WorkspaceLayoutShell<std::vector<std::string>> {
public:
    bool editorOpen = true;
    bool superAdmin = true;
    int width = 2400;
    std::vector<std::string> overrides;
    int redraws = 0;

    bool layoutEditorOpen() override { return editorOpen; }
    bool signedInAsSuperAdmin() override { return superAdmin; }
    int layoutSidebarWidth() override { return width; }
    // Counts every call, even one that brings the current value, so a count of 0 proves that the
    // handler compared the widths before calling.
    void replaceLayoutSidebarWidth(int basisPoints) override {
        width = basisPoints;
        ++redraws;
    }
    void replaceLayoutPanelOverrides(std::vector<std::string> list) override {
        overrides = std::move(list);
        ++redraws;
    }
};

TEST(WorkspaceLayoutHandlersTest, TheSidebarWidthIsClampedAndOnlyChangedWhenDifferent) {
    struct Case {
        int requested;
        int width;
        int redraws;
    };
    // The shell starts at 2400: 900 is raised to 1200, 5000 is lowered to 4200, and 2400 equals
    // the current width, so nothing is redrawn.
    for (const Case c : {Case{900, 1200, 1}, Case{5000, 4200, 1}, Case{2400, 2400, 0}, Case{3000, 3000, 1}}) {
        LayoutShell shell;
        setLayoutSidebarWidth(shell, c.requested);
        EXPECT_EQ(shell.width, c.width) << c.requested;
        EXPECT_EQ(shell.redraws, c.redraws) << c.requested;
    }
}

TEST(WorkspaceLayoutHandlersTest, OnlyASuperAdministratorWithTheEditorOpenChangesTheLayout) {
    // Each pair withholds one of the two conditions, so a handler that checked only the other one
    // would change the shell and fail.
    for (const auto& [open, superAdmin] : {std::pair{false, true}, std::pair{true, false}}) {
        LayoutShell shell;
        shell.editorOpen = open;
        shell.superAdmin = superAdmin;
        setLayoutSidebarWidth(shell, 3000);
        setLayoutPanelOverrides(shell, std::vector<std::string>{"clients:wide"});
        EXPECT_EQ(shell.width, 2400);
        EXPECT_TRUE(shell.overrides.empty());
        EXPECT_EQ(shell.redraws, 0);
    }
    LayoutShell shell;
    setLayoutPanelOverrides(shell, std::vector<std::string>{"clients:wide"});
    EXPECT_EQ(shell.overrides, std::vector<std::string>{"clients:wide"});
    EXPECT_EQ(shell.redraws, 1);
}

class PhotoSource : public ClientPhotoFileSource {
public:
    explicit PhotoSource(std::string folder) : folder_(std::move(folder)) {}
    std::vector<std::string> asked;
    // The row is taken by value, so the coroutine works on its own copy. The id is noted before
    // the file name is looked at, so a row without a file still counts as asked.
    QCoro::Task<std::optional<std::filesystem::path>> resolveImageFile(ClientPhotoOutboxRow row) override {
        asked.push_back(row.local_id);
        if (row.filename.empty()) co_return std::nullopt;
        co_return std::filesystem::path(folder_) / row.filename;
    }

private:
    std::string folder_;
};

class HandlersShell : public WorkspaceHandlersShell {
public:
    bool nextBackend = true;
    PhotoSource nextPhotos{"next"};
    PhotoSource legacyPhotos{"legacy"};
    std::vector<RentalPoint> points = {{1, "Набережная", std::string(" PT-River ")}, {2, "Парк", std::nullopt}};
    bool connectionsLoaded = false;
    std::vector<std::string> registers = {"pt-river"};

    bool usesNextBackend() override { return nextBackend; }
    ClientPhotoFileSource& nextClientPhotoService() override { return nextPhotos; }
    ClientPhotoFileSource& legacyClientPhotoOutbox() override { return legacyPhotos; }
    std::vector<RentalPoint> loadedRentalPoints() override { return points; }
    bool registerConnectionsLoaded() override { return connectionsLoaded; }
    // Only the point's id is normalized here, so entries of registers must already be in that
    // form: " PT-River " is found as "pt-river". A point without an external id is looked up as an
    // empty text.
    bool pointHasRegisterDevice(const RentalPoint& point) override {
        return std::find(registers.begin(), registers.end(), normalizedKey(point.external_id.value_or(""))) !=
               registers.end();
    }
};

TEST(WorkspaceHandlersTest, AClientPhotoIsResolvedThroughTheQueueOfTheBackendInUse) {
    HandlersShell shell;
    ClientPhotoOutboxRow row;
    row.local_id = "ph-1";
    row.filename = "face.jpg";
    // Captures by reference, so each call sees the shell and the row as they stand at that moment.
    const auto resolved = [&] { return testing::runTask(resolveClientPhotoFile(shell, row)); };
    EXPECT_EQ(resolved().value_or("").string(), "next/face.jpg");
    shell.nextBackend = false;
    EXPECT_EQ(resolved().value_or("").string(), "legacy/face.jpg");
    row.filename.clear();
    EXPECT_FALSE(resolved());
    // The next source saw only the first call. The legacy one saw two, the second being the row
    // with no file name.
    EXPECT_EQ(shell.nextPhotos.asked, std::vector<std::string>{"ph-1"});
    EXPECT_EQ(shell.legacyPhotos.asked, (std::vector<std::string>{"ph-1", "ph-1"}));
}

TEST(WorkspaceHandlersTest, ASaleHasARegisterWhenItsPointHasOne) {
    HandlersShell shell;
    // Before the connections are loaded every sale counts as having one.
    for (const std::string id : {"pt-river", "pt-unknown", ""}) EXPECT_TRUE(saleHasRegisterDevice(shell, id)) << id;
    shell.connectionsLoaded = true;
    EXPECT_TRUE(saleHasRegisterDevice(shell, " pt-RIVER"));
    EXPECT_FALSE(saleHasRegisterDevice(shell, "pt-unknown"));
    EXPECT_FALSE(saleHasRegisterDevice(shell, " "));
    // The point itself is still in the list, so the answer must come from the register lookup and
    // not from finding the point.
    shell.registers.clear();
    EXPECT_FALSE(saleHasRegisterDevice(shell, "pt-river"));
}

}  // namespace
}  // namespace nurv
