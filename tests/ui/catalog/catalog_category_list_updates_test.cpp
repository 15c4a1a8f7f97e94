// The category editor's load: work started, list received and work failed,
// for each answer of the server and each outcome of the catalogue refresh.
#include "ui/catalog/catalog_category_editor.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "ui/catalog/catalog_category_requests.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// The last part of the path is the kind the editor is given below.
constexpr const char* kPartsPath = "/api/catalog-categories/parts";

TEST(CatalogCategoryListUpdatesTest, LoadStartsReceivesAndFails) {
    // The first four values set up the load, the rest are what it must leave behind. A failing
    // token stops the work before any request, so both counts are 0; a damaged list stops it after
    // the request, so the counts are 1 and 0.
    const struct {
        const char* name;
        const char* answer;
        bool tokenFails;
        bool refreshFails;
        std::vector<std::string> categories;
        const char* error;  // empty: none
        int requests;
        int refreshes;
    } cases[] = {
        {"empty list", R"({"categories":[]})", false, false, {}, "", 1, 1},
        {"text forms, order, blanks and repeats kept",
         R"({"categories":["ТО", 5, " Сборка ", "ТО", 2.5]})",
         false,
         false,
         {"ТО", "5", " Сборка ", "ТО", "2.5"},
         "",
         1,
         1},
        {"refresh fails after the read",
         R"({"categories":["Рамы"]})",
         false,
         true,
         {"Рамы"},
         "Каталог не обновлён",
         1,
         1},
        {"no categories array", R"({"items":["Рамы"]})", false, false, {}, kDamagedCategoryListText, 1, 0},
        {"token fails", R"({"categories":["Рамы"]})", true, false, {}, "Нет входа", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A clock, server and client of its own for each case, so request counts start from zero.
        testing::FakeClock clock;
        FakeHttpServer server{&clock};
        ApiClient api(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        server.route("GET", kPartsPath, FakeResponse::json(200, Json::parse(c.answer)));
        int refreshes = 0;
        CatalogCategoryEditorInputs in;
        in.kind = "parts";
        in.title = QStringLiteral("Запчасти");
        in.api = &api;
        const bool tokenFails = c.tokenFails;
        const bool refreshFails = c.refreshFails;
        in.accessToken = [tokenFails]() -> QCoro::Task<std::string> {
            // Thrown inside the coroutine, so the failure reaches the editor when it awaits the
            // token and not as a throw from the call that makes the task.
            if (tokenFails) throw StateError("Нет входа");
            co_return std::string("tok-parts");
        };
        in.refreshCatalogCategories = [&refreshes, refreshFails]() -> QCoro::Task<void> {
            ++refreshes;
            if (refreshFails) throw StateError("Каталог не обновлён");
            co_return;
        };
        // Declared after the client, the server and the counter, so it is destroyed before them
        // together with the editor that refers to them.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* editor = new CatalogCategoryEditor(std::move(in), &window);
        layout->addWidget(editor);
        // Building the editor starts nothing; the load begins when the window is shown.
        EXPECT_FALSE(editor->busy());
        window.show();
        // Work started: while the request is out, busy, no error, the
        // controls off (a token failure ends the work before that).
        if (c.requests > 0) {
            EXPECT_TRUE(editor->busy());
            EXPECT_TRUE(editor->error().isEmpty());
            EXPECT_FALSE(window.findChild<QLineEdit*>(QStringLiteral("catalog-category-name"))->isEnabled());
        }
        ASSERT_TRUE(testing::spinUntil([editor] { return !editor->busy(); }));

        // When the refresh fails the list already read is kept and the error is shown beside it.
        // After a change the same failure is not told, but a load reports it.
        EXPECT_EQ(editor->categories(), c.categories);
        EXPECT_EQ(editor->error(), QString::fromUtf8(c.error));
        auto* errorLine = window.findChild<QLabel*>(QStringLiteral("catalog-category-error"));
        // The line is visible exactly when the case has an error text, so an empty one takes no
        // room.
        EXPECT_EQ(errorLine->isVisible(), *c.error != '\0');
        EXPECT_EQ(server.requestCount(kPartsPath), static_cast<std::size_t>(c.requests));
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("catalog-category-name"))->isEnabled());
        // The chips show the received names as they are.
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            // Names that repeat get a chip each: "ТО" stands at 0 and again at 3 in the second
            // case.
            auto* chip = window.findChild<QWidget*>(QStringLiteral("catalog-category-name-%1").arg(i));
            ASSERT_NE(chip, nullptr);
        }
        // One past the last must not exist: five names give chips 0 to 4 and no chip 5, and an
        // empty list gives no chip 0.
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("catalog-category-name-%1").arg(c.categories.size())),
                  nullptr);
    }
}

}  // namespace
}  // namespace nurv
