// A client that exists only in the local cache, found from the top bar: the
// row is written into the entity cache after the workspace was loaded (the
// fake server knows nothing of it), the inline search field and the Ctrl+K
// palette both find it, and choosing it opens its card in the clients
// section without asking the server. "Ничего не найдено" opens nothing;
// while an exclusive action runs, Ctrl+K opens nothing.

#include "navigation/next_frame/global_search_palette.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/workspace/global_search_palette_route.h"

#include "clients_section_fixture.h"

#include <QCoroFuture>
#include <QPromise>

namespace nurv::testing {
namespace {

constexpr const char* kCachedOnlyClient = "8c1d0000-0000-4000-8000-000000000077";

class CachedClientSearchWindowTest : public ClientsSectionWindowTest {
protected:
    void SetUp() override {
        ClientsSectionWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(signIn("admin"));
        // After the load: the workspace's client lists do not hold it.
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, kCachedOnlyClient, "clients",
                                       Json{{"id", kCachedOnlyClient},
                                            {"full_name", "Соколова Марина"},
                                            {"last_name", "Соколова"},
                                            {"first_name", "Марина"},
                                            {"phone", "+79217770042"},
                                            {"created_at", "2025-12-20T10:00:00Z"}},
                                       1, "upsert");
        });
        for (const std::string& row : tableRows())
            ASSERT_EQ(row.find("Соколова"), std::string::npos) << "the loaded list must not hold the client";
        requestsBefore = server.requests().size();
        // The greeting's tour list would take the keys.
        if (tours.pickerOpen()) tours.closePicker();
        spinPending();
    }
    // The edit card is shown with the cached client's last name in its form.
    static bool cardShowsSokolova() {
        QDialog* dialog = card();
        if (dialog == nullptr || dialog->windowTitle() != QStringLiteral("Редактирование клиента")) return false;
        for (const QLineEdit* field : dialog->findChildren<QLineEdit*>())
            if (field->text() == QStringLiteral("Соколова")) return true;
        return false;
    }
    // The palette opens over the top bar's search field once no exclusive
    // action runs and the frame drawn at its end shows the field (a frame
    // rebuilt in a turn shows its parts on the next).
    bool paletteCanOpen() const { return !view->state().busy && view->workspaceFrame()->searchField()->isVisible(); }
    // Nothing was asked of the server since the row was cached.
    void expectNoServerRequest() const {
        const std::vector<RecordedRequest> requests = server.requests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].path.find(kCachedOnlyClient), std::string::npos) << requests[i].path;
    }
    std::size_t requestsBefore = 0;
};

TEST_F(CachedClientSearchWindowTest, TheTopBarFieldFindsTheCachedClientAndOpensItsCard) {
    TopBarSearchField* search = view->workspaceFrame()->searchField();
    ASSERT_NE(search, nullptr);
    search->lineEdit()->setFocus();
    // One letter asks nothing.
    keys(search->lineEdit(), QStringLiteral("С"));
    clock.advance(std::chrono::seconds(1));
    spinPending();
    EXPECT_TRUE(search->results().empty());
    keys(search->lineEdit(), QStringLiteral("околова"));
    ASSERT_TRUE(runUntil([&] { return !search->results().empty(); }));
    int found = -1;
    for (std::size_t i = 0; i < search->results().size(); ++i)
        if (search->results()[i].kind == Nurv3SearchKind::client &&
            search->results()[i].title.find("Соколова") != std::string::npos)
            found = static_cast<int>(i);
    ASSERT_GE(found, 0) << search->results().front().title << " " << search->results().front().id;
    EXPECT_EQ(search->results()[static_cast<std::size_t>(found)].id, std::string("client:next:") + kCachedOnlyClient);
    for (int step = 0; step < found; ++step) QTest::keyClick(search->lineEdit(), Qt::Key_Down);
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([] { return cardShowsSokolova(); }))
        << view->state().statusMessage() << " / " << (card() ? card()->windowTitle().toStdString() : "no card");
    EXPECT_EQ(view->state().selectedSection, AppSection::clients);
    EXPECT_EQ(view->state().statusMessage(), "Выбран клиент: Соколова Марина");
    EXPECT_TRUE(search->lineEdit()->text().isEmpty());
    expectNoServerRequest();
}

TEST_F(CachedClientSearchWindowTest, ThePlaceholderOfNothingFoundLeavesTheTextAndOpensNothing) {
    TopBarSearchField* search = view->workspaceFrame()->searchField();
    search->lineEdit()->setFocus();
    keys(search->lineEdit(), QStringLiteral("Щукина"));
    ASSERT_TRUE(runUntil([&] { return !search->results().empty(); }));
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].kind, Nurv3SearchKind::none);
    EXPECT_EQ(search->results()[0].title, "Ничего не найдено");
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    EXPECT_EQ(search->lineEdit()->text(), QStringLiteral("Щукина"));
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(view->state().selectedSection, AppSection::clients) << "the section it was in";
}

TEST_F(CachedClientSearchWindowTest, ThePaletteFindsTheCachedClientAndOpensItsCard) {
    view->workspaceFrame()->searchField()->lineEdit()->clearFocus();
    ASSERT_TRUE(runUntil([this] { return paletteCanOpen(); }));
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    GlobalSearchPalette* palette = nullptr;
    ASSERT_TRUE(runUntil([&] { return (palette = view->window()->findChild<GlobalSearchPalette*>()) != nullptr; }));
    keys(palette->field(), QStringLiteral("соколова"));
    ASSERT_TRUE(runUntil([&] { return !palette->searching() && !palette->results().empty(); }));
    ASSERT_EQ(palette->results().front().kind, "client");
    EXPECT_EQ(palette->results().front().key, std::string("client:next:") + kCachedOnlyClient);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([] { return cardShowsSokolova(); }))
        << view->state().statusMessage() << " / " << (card() ? card()->windowTitle().toStdString() : "no card");
    EXPECT_EQ(view->state().selectedSection, AppSection::clients);
    expectNoServerRequest();
}

QCoro::Task<void> waitForRelease(QFuture<void> release) { co_await release; }

TEST_F(CachedClientSearchWindowTest, WhileAnExclusiveActionRunsCtrlKOpensNothing) {
    view->workspaceFrame()->searchField()->lineEdit()->clearFocus();
    QPromise<void> release;
    release.start();
    QFuture<void> future = release.future();
    std::function<QCoro::Task<void>()> action = [future] { return waitForRelease(future); };
    StartedTask<void> running(view->state().runExclusiveBusyAction(std::move(action), "Проверка"));
    // The field is shown: only the running action holds the palette back.
    ASSERT_TRUE(runUntil([this] { return view->state().busy && view->workspaceFrame()->searchField()->isVisible(); }));
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    EXPECT_EQ(view->window()->findChild<GlobalSearchPaletteRoute*>(), nullptr);
    release.finish();
    ASSERT_TRUE(runUntil([&] { return running.done(); }));
    ASSERT_TRUE(runUntil([this] { return paletteCanOpen(); }));
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([this] { return view->window()->findChild<GlobalSearchPalette*>() != nullptr; }));
}

}  // namespace
}  // namespace nurv::testing
