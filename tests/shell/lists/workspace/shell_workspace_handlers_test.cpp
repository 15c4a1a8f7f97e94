// The shell's client photo and sale register handlers: the photo queue of
// the backend in use, and the register of a sale's point among the points
// loaded at sign-in.

#include "shell/state/shell_workspace_handlers.h"

#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <set>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Checks two decisions of ShellWorkspaceHandlers on a bare AppShellState: which source resolves a
// queued client photo, and whether a sale's point counts as having a register. The fake source
// puts its folder before the file name, so the returned path tells which queue was asked.
class NamedPhotoFiles final : public ClientPhotoFileSource {
public:
    explicit NamedPhotoFiles(std::string folder) : folder_(std::move(folder)) {}
    QCoro::Task<std::optional<std::filesystem::path>> resolveImageFile(ClientPhotoOutboxRow row) override {
        co_return std::filesystem::path(folder_) / row.filename;
    }

private:
    std::string folder_;
};

TEST(ShellWorkspaceHandlersTest, AClientPhotoGoesToTheQueueOfTheBackendInUse) {
    AppShellState shell;
    ShellWorkspaceHandlers handlers(shell);
    ClientPhotoOutboxRow row;
    row.filename = "face.jpg";
    // No queue plugged in: no file.
    EXPECT_EQ(runTask(handlers.resolveClientPhotoFile(row)), std::nullopt);

    NamedPhotoFiles next("next");
    NamedPhotoFiles legacy("legacy");
    handlers.nextPhotos = &next;
    handlers.legacyPhotos = &legacy;
    EXPECT_EQ(runTask(handlers.resolveClientPhotoFile(row)), std::filesystem::path("next/face.jpg"));
    // The handlers made earlier must follow this change, so the backend is looked up at the call
    // and not kept from construction.
    shell.backend = BackendKind::legacy;
    EXPECT_EQ(runTask(handlers.resolveClientPhotoFile(row)), std::filesystem::path("legacy/face.jpg"));
}

TEST(ShellWorkspaceHandlersTest, ASaleHasARegisterWhenItsLoadedPointHasOne) {
    AppShellState shell;
    shell.points = {RentalPoint{1, "Центр", "pt-center"}, RentalPoint{2, "Набережная", "pt-river"}};
    ShellWorkspaceHandlers handlers(shell);
    bool loaded = false;
    const std::set<std::string> withRegister = {"pt-center"};
    handlers.registerConnectionsReady = [&] { return loaded; };
    handlers.pointRegister = [&](const RentalPoint& point) {
        // A point may lack an external id, so its presence is tested before it is read.
        return point.external_id && withRegister.count(*point.external_id) > 0;
    };
    struct Case {
        const char* salePoint;
        bool beforeLoad;
        bool afterLoad;
    };
    // Until the connections are loaded the answer is true for every sale point here, even a blank
    // one. Afterwards " PT-Center " still finds pt-center, so case and outer spaces do not count,
    // while pt-nowhere matches no loaded point and gives false.
    const std::vector<Case> cases = {
        {"pt-center", true, true},   {" PT-Center ", true, true}, {"pt-river", true, false},
        {"pt-nowhere", true, false}, {"  ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.salePoint);
        // Set back for each case, since the previous one left it true.
        loaded = false;
        EXPECT_EQ(handlers.saleHasRegisterDevice(c.salePoint), c.beforeLoad);
        loaded = true;
        EXPECT_EQ(handlers.saleHasRegisterDevice(c.salePoint), c.afterLoad);
    }
}

}  // namespace
}  // namespace nurv::testing
