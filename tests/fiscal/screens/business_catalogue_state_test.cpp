// The business catalogue page's state: a loader answering nothing says the
// list is unavailable, a failure says why, and a document replaces the edit
// model and the title controllers.

#include "fiscal/screens/business_catalogue_state.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/async_test.h"

namespace nurv::testing {
namespace {

CatalogDocument catalogue(std::int64_t revision, std::vector<std::pair<std::string, std::string>> entries) {
    CatalogDocument document;
    document.kind = "rental_purpose";
    document.revision = revision;
    for (auto& [id, title] : entries) {
        CatalogEntry entry;
        entry.id = id;
        entry.title = title;
        document.entries.push_back(entry);
    }
    return document;
}

QCoro::Task<std::optional<BusinessCatalogueAnswer>> answerNothing() { co_return std::nullopt; }
QCoro::Task<std::optional<BusinessCatalogueAnswer>> answerDocument() {
    co_return BusinessCatalogueAnswer{catalogue(7, {{"walk", "Прогулка"}, {"sport", "Спорт"}}), true};
}
QCoro::Task<std::optional<BusinessCatalogueAnswer>> answerFailure() {
    throw StateError("Сервер недоступен");
    co_return std::nullopt;
}

TEST(BusinessCatalogueStateTest, TheLoaderAnswerBecomesTheFailureTextOrTheDocument) {
    struct Case {
        std::function<QCoro::Task<std::optional<BusinessCatalogueAnswer>>()> loader;
        std::optional<std::string> failure;
        bool document;
    };
    const std::vector<Case> cases = {
        {answerNothing,
         std::string("Список недоступен: сервер ещё не поддерживает списки НУРВ 3.0, а на этом компьютере копии нет."),
         false},
        {answerFailure, std::string("Список не загрузился: Сервер недоступен"), false},
        {answerDocument, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.value_or("(document)"));
        BusinessCatalogueScreenState state;
        int repaints = 0;
        state.hooks.repaint = [&repaints] { ++repaints; };
        state.loadCatalogue = c.loader;
        EXPECT_TRUE(state.loading);
        runTask(loadBusinessCataloguePage(&state));
        EXPECT_FALSE(state.loading);
        EXPECT_EQ(state.failure, c.failure);
        EXPECT_EQ(state.document.has_value(), c.document);
        EXPECT_EQ(state.source, c.document);
        EXPECT_EQ(repaints, 2);
    }
}

TEST(BusinessCatalogueStateTest, ADocumentReplacesTheEditModelAndTheTitleControllers) {
    BusinessCatalogueScreenState state;
    applyBusinessCatalogueDocument(state, catalogue(3, {{"walk", "Прогулка"}, {"sport", "Спорт"}}));
    EXPECT_EQ(state.editModel.revision, 3);
    EXPECT_EQ(state.editModel.entryIds, (std::vector<std::string>{"walk", "sport"}));
    ASSERT_EQ(state.titleControllers.count("sport"), 1u);
    EXPECT_EQ(state.titleControllers["sport"]->text(), QStringLiteral("Спорт"));
    int heard = 0;
    QObject::connect(state.titleControllers["walk"].get(), &StateTextController::textChanged,
                     [&heard](const QString&) { ++heard; });
    StateTextController* old = state.titleControllers["walk"].get();
    old->setText(QStringLiteral("Прогулка по городу"));
    EXPECT_EQ(heard, 1);

    // After a save: the new revision, the new titles, no old controller.
    applyBusinessCatalogueDocument(state, catalogue(4, {{"walk", "Прогулка по городу"}}));
    EXPECT_EQ(state.editModel.revision, 4);
    EXPECT_EQ(state.editModel.titles, (std::map<std::string, std::string>{{"walk", "Прогулка по городу"}}));
    EXPECT_EQ(state.titleControllers.size(), 1u);
    EXPECT_NE(state.titleControllers["walk"].get(), nullptr);
    state.titleControllers["walk"]->setText(QStringLiteral("Прогулка"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(state.document->revision, 4);
}

}  // namespace
}  // namespace nurv::testing
