/*
 * Drives the catalogue category editor against a fake HTTP server and a fake clock, from parsing
 * the server's answer to the pixels of its buttons. Showing the editor starts a load: it fetches a
 * token, reads the list and asks its owner to refresh the catalogue. Adding, renaming and deleting
 * take the same path, and the list in the server's answer replaces the shown one. The fixture
 * counts refreshes and answers, so tests can tell what ran, and they wait for the editor to stop
 * being busy before reading its state. Routes must be set before the action that calls them.
 */
#include "ui/catalog/catalog_category_editor.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "ui/catalog/catalog_category_requests.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/settle_task.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// Its last part matches the kind given to the editor. GET reads the list, POST adds and DELETE
// removes on this path, while renaming posts to the path with /rename added.
constexpr const char* kPath = "/api/catalog-categories/services";

Json listOf(std::vector<std::string> names) { return Json::object({{"categories", names}}); }

TEST(CatalogCategoryNames, AnswerShapes) {
    // Entries that are not strings are kept in their text form instead of failing the list: 5
    // becomes "5" and true becomes "true".
    EXPECT_EQ(parseCatalogCategoryNames(Json::parse(R"({"categories":["ТО", 5, true]})")),
              (std::vector<std::string>{"ТО", "5", "true"}));
    // Without an array under "categories" the whole answer is refused, whether the key is missing,
    // holds text or null, or the answer is itself an array.
    for (const char* bad : {R"({"categories":"ТО"})", R"({"items":[]})", R"([])", R"({"categories":null})"}) {
        try {
            // A parse that does not throw falls through to the failure on the next line; an
            // exception of another type leaves the loop and fails the test.
            parseCatalogCategoryNames(Json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), kDamagedCategoryListText) << bad;
        }
    }
}

class CatalogCategoryEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback runs with an answer's headers and counts it even when the editor that asked
        // is gone, which the closing test relies on.
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock,
                                          [this](const HttpHeaders&) { ++answers; });
        // The default list for the load that open() starts. A test that needs another one routes
        // GET again before opening.
        server.route("GET", kPath, FakeResponse::json(200, listOf({"Диагностика", "ТО"})));
    }
    // The window goes first because it owns the editor, which holds a plain pointer to the client.
    // Dark mode is shared by the whole process, so it is put back for the tests that follow.
    void TearDown() override {
        window.reset();
        api.reset();
        setAppDarkMode(false);
    }
    // Returns once the first load has ended, so a test starts with the list filled, one request
    // made and one refresh counted. Calling it again replaces the window and its editor.
    CatalogCategoryEditor& open() {
        window = std::make_unique<QWidget>();
        window->resize(560, 260);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        testing::fillWithPageBackground(*window);
        CatalogCategoryEditorInputs in;
        in.kind = "services";
        in.title = QStringLiteral("Услуги");
        in.api = api.get();
        // token is read when a call asks for it, not when the editor is built.
        in.accessToken = [this]() -> QCoro::Task<std::string> { co_return std::string(token); };
        in.refreshCatalogCategories = [this]() -> QCoro::Task<void> {
            // Counted before the throw, so a failing refresh still shows that it was tried.
            ++refreshes;
            if (refreshFails) throw ApiOfflineError();
            co_return;
        };
        // The window owns the editor as its parent; the member pointer is a plain one and dangles
        // once the window is reset.
        editor = new CatalogCategoryEditor(std::move(in), window.get());
        layout->addWidget(editor);
        layout->addStretch();
        window->show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
        settle();
        return *editor;
    }
    void settle() {
        // Runs the event loop until the current work ends. It reads the editor, so it must not be
        // called after the window is reset.
        EXPECT_TRUE(testing::spinUntil([this] { return !editor->busy(); }));
    }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    QLineEdit* field() const { return find<QLineEdit>(QStringLiteral("catalog-category-name")); }
    QPushButton* saveButton() const { return find<QPushButton>(QStringLiteral("catalog-category-save")); }

    testing::FakeClock clock;
    // The server keeps a pointer to the clock, so the clock is declared before it and destroyed
    // after it.
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    CatalogCategoryEditor* editor = nullptr;
    std::string token = "tok-secret-1";
    int refreshes = 0;
    bool refreshFails = false;
    int answers = 0;
};

TEST_F(CatalogCategoryEditorTest, LoadsOnceThenAddsRenamesAndDeletes) {
    open();
    EXPECT_EQ(editor->categories(), (std::vector<std::string>{"Диагностика", "ТО"}));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(server.requestCount(kPath), 1u);
    // The token from accessToken is sent as a bearer header.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer tok-secret-1");

    // Only blanks: nothing is called.
    QTest::keyClicks(field(), QStringLiteral("   "));
    // The button and the Return key are separate ways to save, so the blank check has to hold for
    // both. The count without a path covers requests to every address.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(editor->busy());
    EXPECT_EQ(server.requestCount(), 1u);

    server.route("POST", kPath, FakeResponse::json(200, listOf({"Диагностика", "ТО", "Шиномонтаж"})));
    // The blanks around the name are cut before it is sent, as the request body below shows.
    field()->setText(QStringLiteral("  Шиномонтаж "));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Busy is set within the click itself, before the event loop runs again, so there is no moment
    // in which a second click could start another call.
    EXPECT_TRUE(editor->busy());
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);  // a second save cannot start
    settle();
    // One GET from opening and one POST: the second click added nothing.
    EXPECT_EQ(server.requestCount(kPath), 2u) << server.requestLog();
    EXPECT_EQ(server.requests().back().json(), Json::parse(R"({"name":"Шиномонтаж"})"));
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(refreshes, 2);

    // Renaming onto an existing name shows the merged list.
    QTest::mouseClick(find(QStringLiteral("catalog-category-name-2")), Qt::LeftButton);
    // Chips are numbered from zero in list order, so number 2 is the third name, the one just
    // added.
    EXPECT_EQ(editor->editing(), std::optional<std::string>("Шиномонтаж"));
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Новое название для «Шиномонтаж»"));
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Сохранить"));
    EXPECT_TRUE(find(QStringLiteral("catalog-category-cancel"))->isVisible());
    server.route("POST", std::string(kPath) + "/rename", FakeResponse::json(200, listOf({"Диагностика", "ТО"})));
    field()->setText(QStringLiteral("ТО"));
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(server.requests().back().json(), Json::parse(R"({"source":"Шиномонтаж","target":"ТО"})"));
    // The list shrinks from three names to two because the answer is shown as it came; the editor
    // does not merge names itself.
    EXPECT_EQ(editor->categories(), (std::vector<std::string>{"Диагностика", "ТО"}));
    EXPECT_FALSE(editor->editing());
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Добавить"));

    server.route("DELETE", kPath, FakeResponse::json(200, listOf({"ТО"})));
    // Delete buttons share the chips' numbering: 0 is the first name, "Диагностика".
    QTest::mouseClick(find(QStringLiteral("catalog-category-delete-0")), Qt::LeftButton);
    settle();
    EXPECT_EQ(server.requests().back().method, "DELETE") << server.requestLog();
    EXPECT_EQ(server.requests().back().json(), Json::parse(R"({"name":"Диагностика"})"));
    EXPECT_EQ(editor->categories(), (std::vector<std::string>{"ТО"}));
}

// The change made on the server stands when the workspace's lists cannot be
// read again after it: the list shows it and no failure is told beside it,
// which would invite the change again.
TEST_F(CatalogCategoryEditorTest, AFailedReloadAfterAChangeIsNotTheChangesFailure) {
    open();
    // Set after open(), so the load's own refresh succeeds and the one after the POST fails.
    refreshFails = true;
    server.route("POST", kPath, FakeResponse::json(200, listOf({"Диагностика", "ТО", "Шиномонтаж"})));
    field()->setText(QStringLiteral("Шиномонтаж"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    settle();
    // One refresh from opening and one after the change, which failed.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(editor->categories(), (std::vector<std::string>{"Диагностика", "ТО", "Шиномонтаж"}));
    EXPECT_TRUE(editor->error().isEmpty()) << editor->error().toStdString();
    EXPECT_FALSE(find<QLabel>(QStringLiteral("catalog-category-error"))->isVisible());
}

// The field's label stays above it when renaming fills the field with the
// category's name (a placeholder alone would vanish behind it).
TEST_F(CatalogCategoryEditorTest, TheRenameLabelStaysBesideThePrefilledName) {
    open();
    // The same label is kept through the whole test: starting and cancelling a rename change its
    // text and do not replace it.
    const auto* label = find<QLabel>(QStringLiteral("catalog-category-name-label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Новая категория"));
    QTest::mouseClick(find(QStringLiteral("catalog-category-name-1")), Qt::LeftButton);
    ASSERT_EQ(editor->editing(), std::optional<std::string>("ТО"));
    EXPECT_EQ(field()->text(), QStringLiteral("ТО"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Новое название для «ТО»"));
    QTest::mouseClick(find(QStringLiteral("catalog-category-cancel")), Qt::LeftButton);
    EXPECT_EQ(label->text(), QStringLiteral("Новая категория"));
}

TEST_F(CatalogCategoryEditorTest, FailuresKeepTheFormAndShowTheirText) {
    open();
    // Two damaged answers with status 200 and two refusals whose own text is shown. The last one
    // carries the access token, which must be cut out before the text reaches the screen.
    const struct {
        FakeResponse answer;
        const char* shows;
    } cases[] = {
        {FakeResponse::json(200, Json::object({{"items", Json::array()}})), kDamagedCategoryListText},
        {FakeResponse::json(200, Json::object({{"categories", "ТО"}})), kDamagedCategoryListText},
        {FakeResponse::json(409, Json::object({{"error", "Категория не пуста"}})), "Категория не пуста"},
        {FakeResponse::json(400, Json::object({{"error", "Неверный токен tok-secret-1"}})), "Неверный токен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // Set again in each pass, so that this pass's answer replaces the one before.
        server.route("POST", std::string(kPath) + "/rename", c.answer);
        // Starting over fills the field with "ТО" again, so "Сервис" in the field afterwards is
        // what this pass typed.
        editor->startRenaming("ТО");
        field()->setText(QStringLiteral("Сервис"));
        editor->saveCatalogCategoryName();
        settle();
        const QString error = find<QLabel>(QStringLiteral("catalog-category-error"))->text();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.shows))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("tok-secret-1"))) << error.toStdString();
        // After a failure the old list, the rename in progress and the typed name all stay, so the
        // user can save again without typing anything.
        EXPECT_EQ(editor->categories(), (std::vector<std::string>{"Диагностика", "ТО"}));
        EXPECT_EQ(editor->editing(), std::optional<std::string>("ТО"));
        EXPECT_EQ(field()->text(), QStringLiteral("Сервис"));
        EXPECT_TRUE(field()->isEnabled());
    }
    // The next call clears the error line.
    server.route("POST", std::string(kPath) + "/rename", FakeResponse::json(200, listOf({"Диагностика", "Сервис"})));
    // The rename of "ТО" is still open from the last pass, so this save goes to the rename path.
    // The error is checked before settling, as it must vanish when the call starts, not when it
    // succeeds.
    editor->saveCatalogCategoryName();
    EXPECT_TRUE(editor->error().isEmpty());
    settle();
    EXPECT_FALSE(find<QLabel>(QStringLiteral("catalog-category-error"))->isVisible());
}

TEST_F(CatalogCategoryEditorTest, ClosingWhileACallRunsChangesNothing) {
    open();
    // The delay runs on the fake clock, so the answer is held back until the test advances it by
    // more than a second.
    server.route("POST", kPath, FakeResponse::json(200, listOf({"X"})).withDelay(std::chrono::seconds(1)));
    field()->setText(QStringLiteral("Новая"));
    editor->saveCatalogCategoryName();
    ASSERT_TRUE(editor->busy());
    window.reset();  // the editor is gone
    // The GET from opening and the POST. Waiting for the POST to arrive proves the call was truly
    // under way when the editor went.
    ASSERT_TRUE(testing::spinUntil([this] { return server.requestCount(kPath) == 2; }));
    clock.advance(std::chrono::seconds(2));
    // The load's answer and the late one. Without this wait the check on refreshes could pass
    // before the late answer had come.
    ASSERT_TRUE(testing::spinUntil([this] { return answers == 2; }));
    // A full round trip after that answer's head lets its body be read to
    // the end first, so the abandoned call ends before the client goes.
    testing::settleOnClock(clock, api->requestApiJson("GET", kPath, {}));
    testing::spinPending();
    EXPECT_EQ(refreshes, 1);  // the answer changed nothing and reloaded nothing
}

TEST_F(CatalogCategoryEditorTest, Screenshots) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Routed before open(), which loads the list, with enough names to fill two rows of chips.
        server.route("GET", kPath,
                     FakeResponse::json(200, listOf({"Диагностика", "ТО", "Шиномонтаж", "Сборка", "Покраска рамы"})));
        open();
        // Room for both rows of chips and the field's label.
        window->resize(560, 320);
        // Themed as the settings screen around it is.
        applyActiveTheme(window.get());
        testing::fillWithPageBackground(*window);
        editor->startRenaming("ТО");
        testing::spinPending();
        EXPECT_TRUE(testing::saveScreenshot(*window, dark ? QStringLiteral("catalog_category_editor_dark")
                                                          : QStringLiteral("catalog_category_editor_light")));
        // Grabbed after the pending events have run, so the rename's buttons and label are already
        // laid out.
        const QImage shot = window->grab().toImage();
        // "Отмена" is an outlined button on the page, "Сохранить" the filled one.
        auto* cancel = find<QPushButton>(QStringLiteral("catalog-category-cancel"));
        auto* save = find<QPushButton>(QStringLiteral("catalog-category-save"));
        ASSERT_TRUE(cancel && save);
        // Six pixels in from the left edge at half height is inside the border but short of the
        // centred text, so the pixel shows the button's fill: the page's colour for the outlined
        // one, the primary colour for the filled one.
        EXPECT_EQ(shot.pixelColor(cancel->mapTo(window.get(), QPoint(6, cancel->height() / 2))),
                  currentAppColors().pageBackground);
        EXPECT_EQ(shot.pixelColor(save->mapTo(window.get(), QPoint(6, save->height() / 2))),
                  currentAppColors().primary);
        // Low contrast is looked for in the dark shot alone; each text found is a failure of its
        // own.
        if (dark) {
            for (const auto& finding : testing::lowContrastTexts(*window, shot)) ADD_FAILURE() << finding;
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
