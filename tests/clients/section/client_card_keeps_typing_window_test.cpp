// A cashier types into the client card (a new client's and a known
// client's) and then everything that used to build the section anew
// happens while the card is open: a light/dark switch, «Обновить экран»,
// the workspace lists applied again as after a pull, the session's client
// controller started again, a resize across a layout step. The card stays
// open with what was typed.

#include "ui/theme/app_colors.h"

#include "clients_section_fixture.h"
#include "window_rebuild_sources.h"

#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class ClientCardKeepsTypingWindowTest : public ClientsSectionWindowTest {
protected:
    void TearDown() override {
        setAppDarkMode(false);
        ClientsSectionWindowTest::TearDown();
    }

    // Types into the card's field, fires every source and checks the text
    // after each; a source that lost it types it again for the next.
    void typeAndRebuild(const QString& name, const QString& text) {
        type(inCard<QLineEdit>(name), text);
        spinPending();
        for (const WindowRebuildSource& rebuild :
             windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); })) {
            SCOPED_TRACE(rebuild.what);
            ASSERT_TRUE(rebuild.fire());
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
