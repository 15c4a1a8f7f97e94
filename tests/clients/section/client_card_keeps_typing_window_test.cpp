// A cashier types into the client card (a new client's and a known
// client's) and then everything that used to build the section anew
// happens while the card is open: a light/dark switch, «Обновить экран»,
// the workspace lists applied again as after a pull, the session's client
// controller started again, a resize across a layout step. The card stays
// open with what was typed.

#include "shell/state/workspace_reload.h"
#include "ui/theme/app_colors.h"

#include "clients_section_fixture.h"

#include <QLineEdit>

#include <functional>
#include <vector>

namespace nurv::testing {
namespace {

class ClientCardKeepsTypingWindowTest : public ClientsSectionWindowTest {
protected:
    void TearDown() override {
        setAppDarkMode(false);
        ClientsSectionWindowTest::TearDown();
    }

    struct Rebuild {
        const char* what;
        std::function<void(ClientCardKeepsTypingWindowTest&)> fire;
    };
    static std::vector<Rebuild> rebuilds() {
        const auto settle = [] {
            for (int turn = 0; turn < 3; ++turn) spinPending();
        };
        return {
            {"theme switch",
             [settle](ClientCardKeepsTypingWindowTest& t) {
                 setAppDarkMode(!appDarkMode().value());
                 settle();
                 ASSERT_TRUE(t.waitForWorkspaceLoad());
             }},
            {"«Обновить экран»",
             [](ClientCardKeepsTypingWindowTest& t) {
                 static_cast<void>(reloadLocalWorkspaceData(&t.view->state()));
                 ASSERT_TRUE(t.runUntil([&t] {
                     return !t.view->state().busy && t.view->state().statusMessage() == kLocalDataReloadedNotice;
                 })) << t.view->state().statusMessage();
             }},
            {"lists applied again",
             [settle](ClientCardKeepsTypingWindowTest& t) {
                 AppShellState& shell = t.view->state();
                 shell.applyChange([&shell] { ++shell.workspaceListsGeneration; });
                 settle();
             }},
            // The session's device registration starts or stops the client
            // shadow controller, as a refreshed session does.
            {"session's controller restarted",
             [settle](ClientCardKeepsTypingWindowTest& t) {
                 AppShellState& shell = t.view->state();
                 shell.applyChange([&shell] { ++shell.session.clientShadowGeneration; });
                 settle();
             }},
            {"resize across a step",
             [settle](ClientCardKeepsTypingWindowTest& t) {
                 t.host->resize(740, 940);
                 settle();
                 t.host->resize(1400, 940);
                 settle();
             }},
        };
    }

    // Types into the card's field, fires every source and checks the text
    // after each; a source that lost it types it again for the next.
    void typeAndRebuild(const QString& name, const QString& text) {
        type(inCard<QLineEdit>(name), text);
        spinPending();
        for (const Rebuild& rebuild : rebuilds()) {
            SCOPED_TRACE(rebuild.what);
            ASSERT_NO_FATAL_FAILURE(rebuild.fire(*this));
            ASSERT_NE(card(), nullptr) << "the card was closed";
            QLineEdit* after = inCard<QLineEdit>(name);
            ASSERT_NE(after, nullptr);
            if (after->text() != text) {
                EXPECT_EQ(after->text().toStdString(), text.toStdString());
                type(after, text);
                spinPending();
            }
        }
    }
};

TEST_F(ClientCardKeepsTypingWindowTest, ANewClientsCardKeepsWhatIsTypedAcrossEveryRebuildSource) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    ASSERT_NO_FATAL_FAILURE(newClientWithSource(false));
    ASSERT_NO_FATAL_FAILURE(typeAndRebuild(QStringLiteral("client-card-last-name"), QStringLiteral("Смирнова")));
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"}) << "nothing saved";
}

TEST_F(ClientCardKeepsTypingWindowTest, AKnownClientsCardKeepsAnUnsavedAddressAcrossEveryRebuildSource) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", kKnownClient}));
    ASSERT_TRUE(runUntil([] { return card() != nullptr && inCard<QLineEdit>(QStringLiteral("client-card-address")); }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(typeAndRebuild(QStringLiteral("client-card-address"), QStringLiteral("Ленина 12")));
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"}) << "nothing saved";
}

}  // namespace
}  // namespace nurv::testing
