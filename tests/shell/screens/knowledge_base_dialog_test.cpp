// The knowledge base dialog: the demo edition's topics, the selection it
// opens with, and its frame driven through its widgets.
#include "shell/screens/knowledge_base_dialog.h"

#include "shell/screens/knowledge_topics.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "dialog_screenshots.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using Category = NurvKnowledgeCategory;
using Edition = KnowledgeEdition;

// Builds a topic with just the fields these tests filter on. An empty title falls back to the id,
// read from t.id because the parameter has already been moved from.
KnowledgeTopic topic(std::string id, Category category, std::set<Edition> editions, std::string title = {}) {
    KnowledgeTopic t;
    t.id = std::move(id);
    t.category = category;
    t.editions = std::move(editions);
    t.title = title.empty() ? t.id : std::move(title);
    return t;
}

// Catalogue order: the edition filter keeps it.
const std::vector<KnowledgeTopic>& catalogue() {
    // Built on first call and kept until the program ends, so the returned reference stays valid.
    // Being local to the function, it is also ready whenever demo() needs it, with no dependence
    // on the initialisation order of globals.
    static const std::vector<KnowledgeTopic> all = [] {
        std::vector<KnowledgeTopic> list{
            topic("layout_editor", Category::settingsAndSync, {Edition::karisto, Edition::demo, Edition::cloud},
                  "Редактор раскладки"),
            topic("stable_only", Category::rental, {Edition::karisto}),
            topic("approval_workflow", Category::administration, {Edition::demo}, "Согласование изменений"),
            topic("cloud_rental", Category::rental, {Edition::cloud, Edition::demo}, "Выдача проката"),
            topic("close_rental", Category::rental, {Edition::demo}, "Закрыть прокат"),
        };
        // Index 4 is close_rental, so inserting or reordering entries above moves these keywords
        // to another topic. Neither keyword appears in its title, which lets the search cases tell
        // a keyword match from a title match.
        list[4].keywords = {"Возврат велосипеда", "ёмкость"};
        return list;
    }();
    return all;
}

// Reduces topics to their ids in the given order, so that a comparison checks both membership and
// order and a failure prints readable names.
std::vector<std::string> idsOf(const std::vector<KnowledgeTopic>& topics) {
    std::vector<std::string> ids;
    for (const KnowledgeTopic& t : topics) ids.push_back(t.id);
    return ids;
}

// The topics the state and dialog tests work on: four of the five in the catalogue, as stable_only
// is not offered in the demo edition.
const std::vector<KnowledgeTopic>& demo() {
    static const std::vector<KnowledgeTopic> topics = knowledgeTopicsForEdition(catalogue(), Edition::demo);
    return topics;
}

TEST(KnowledgeTopicsTest, EditionKeepsItsTopicsInCatalogueOrder) {
    // The order inside a topic's edition set has no influence: cloud_rental names cloud first, yet
    // it comes after layout_editor for the cloud edition because the catalogue lists it later.
    const struct {
        Edition edition;
        std::vector<std::string> ids;
    } cases[] = {
        {Edition::demo, {"layout_editor", "approval_workflow", "cloud_rental", "close_rental"}},
        {Edition::karisto, {"layout_editor", "stable_only"}},
        {Edition::cloud, {"layout_editor", "cloud_rental"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(knowledgeTopicsForEdition(catalogue(), c.edition)), c.ids);
    EXPECT_TRUE(knowledgeTopicsForEdition({}, Edition::demo).empty());
    // Built once: every reader gets the same list.
    EXPECT_EQ(&visibleKnowledgeTopics(), &visibleKnowledgeTopics());
}

TEST(KnowledgeTopicsTest, FilterByCategoryAndEveryTerm) {
    // An empty or blank search restricts nothing, and no category means all of them. Terms are
    // combined with "and": in the last case "раскладки" alone would find layout_editor, but "нет"
    // matches nothing there, so the result is empty. Likewise "закрыть" finds close_rental only
    // while the category does not exclude it.
    const struct {
        const char* search;
        std::optional<Category> category;
        std::vector<std::string> ids;
    } cases[] = {
        {"", std::nullopt, {"layout_editor", "approval_workflow", "cloud_rental", "close_rental"}},
        {"", Category::rental, {"cloud_rental", "close_rental"}},
        {"   ", Category::administration, {"approval_workflow"}},
        {"прокат", std::nullopt, {"cloud_rental", "close_rental"}},  // the category label counts too
        {"ЗАКРЫТЬ   прокат", std::nullopt, {"close_rental"}},
        {"возврат, велосипеда!", Category::rental, {"close_rental"}},  // keywords, punctuation as blanks
        {"емкость", std::nullopt, {"close_rental"}},                   // "ё" as "е"
        {"закрыть", Category::administration, {}},
        {"раскладки нет", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(idsOf(filterKnowledgeTopics(c.search, c.category, demo())), c.ids);
    }
}

TEST(KnowledgeTopicsTest, NormalisedSearchText) {
    // Letters are lowered, "ё" becomes "е", and runs of punctuation or blanks shrink to one space
    // with none left at the ends. "a-b__c" thus gives "a b c", and text made of punctuation alone
    // gives an empty string.
    const struct {
        const char* text;
        const char* normalised;
    } cases[] = {{"  Ёжик  В тумане ", "ежик в тумане"}, {"a-b__c", "a b c"}, {"Шаг №2: ТО", "шаг 2 то"}, {"?!", ""}};
    for (const auto& c : cases) EXPECT_EQ(normalizeKnowledgeText(c.text), c.normalised) << c.text;
}

TEST(KnowledgeBaseStateTest, InitialSelection) {
    // The first two columns are the request, the last two the expected state. An id that is not
    // found leaves the topic empty and keeps the requested category, while a found one decides the
    // category itself.
    const struct {
        std::optional<std::string> id;
        std::optional<Category> category;
        std::optional<std::string> topic;
        std::optional<Category> selected;
    } cases[] = {
        // The topic's own category replaces the given one.
        {"approval_workflow", Category::repairs, "approval_workflow", Category::administration},
        {"layout_editor", std::nullopt, "layout_editor", Category::settingsAndSync},
        // Exact ids only: letter case and blanks count.
        {"Layout_editor", Category::repairs, std::nullopt, Category::repairs},
        {" layout_editor", Category::clients, std::nullopt, Category::clients},
        // Not offered in the demo edition.
        {"stable_only", std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, Category::rental, std::nullopt, Category::rental},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("(none)"));
        const KnowledgeBaseState state(KnowledgeBaseStart{c.id, c.category}, demo());
        // The topic is compared by its id, with an empty selection mapped to nullopt so that both
        // outcomes fit one check.
        EXPECT_EQ(state.selectedTopic ? std::optional(state.selectedTopic->id) : std::nullopt, c.topic);
        EXPECT_EQ(state.selectedCategory, c.selected);
        EXPECT_TRUE(state.searchText.empty());
    }
}

TEST(KnowledgeBaseStateTest, BoxFollowsTheWindowLessItsMargins) {
    // The box is the window less 32 in each direction, capped at 1160 by 760. A width of 1191
    // gives 1159, just under the cap, and 1192 gives exactly 1160; a height of 600 gives 568,
    // while 900 would give 868 and is cut to 760.
    const struct {
        QSize window;
        QSize box;
    } cases[] = {
        {{2000, 1200}, {1160, 760}}, {{1191, 900}, {1159, 760}}, {{1000, 600}, {968, 568}}, {{1192, 792}, {1160, 760}}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.window);
        EXPECT_EQ(knowledgeBaseBoxSize(&window), c.box) << c.window.width();
    }
    // Without a window there is nothing to subtract from, so the full size applies.
    EXPECT_EQ(knowledgeBaseBoxSize(nullptr), QSize(1160, 760));
}

// A stand-in body: a search field, a category button, the topic titles.
struct BodyProbe {
    // One entry for each body built, holding the ids it was given; the size therefore counts
    // builds and back() is the latest list.
    std::vector<std::vector<std::string>> received;
    KnowledgeBaseViewFactory factory() {
        // The returned function keeps a pointer to this probe, so the probe has to outlive any
        // dialog that may still rebuild. The tests declare it before the dialog for that reason.
        return [this](const KnowledgeBaseBodyInputs& inputs) {
            received.push_back(idsOf(inputs.filteredTopics));
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            // The text is set in the constructor, before the signal is connected, so restoring it
            // in a new body does not start another rebuild.
            auto* search = new QLineEdit(QString::fromStdString(inputs.state->searchText));
            search->setObjectName(QStringLiteral("probe_search"));
            // The inputs are copied into the handler because the reference passed to the factory
            // need not outlive the call. The state is reached through its pointer, so the copy
            // still writes to the shared one.
            QObject::connect(search, &QLineEdit::textChanged, [inputs](const QString& text) {
                inputs.state->searchText = text.toStdString();
                inputs.rebuild();
            });
            column->addWidget(search);
            auto* rental = new QPushButton(QStringLiteral("Прокат и брони"));
            rental->setObjectName(QStringLiteral("probe_rental"));
            QObject::connect(rental, &QPushButton::clicked, [inputs] {
                inputs.state->selectedCategory = Category::rental;
                // The topic is dropped along with the category change, as it may belong to a
                // different category.
                inputs.state->selectedTopic.reset();
                inputs.rebuild();
            });
            column->addWidget(rental);
            for (const KnowledgeTopic& t : inputs.filteredTopics)
                column->addWidget(new QLabel(QString::fromStdString(t.title)));
            column->addStretch();
            return body;
        };
    }
};

TEST(KnowledgeBaseDialogFrameTest, HeaderDividerAndBodyFollowTheState) {
    QWidget window;
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    BodyProbe probe;
    std::unique_ptr<QDialog> dialog = buildKnowledgeBaseDialog(probe.factory(), {}, &window, demo());
    dialog->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
    // The 1100 by 700 window less 32 each way, below the cap in both directions.
    EXPECT_EQ(dialog->size(), QSize(1068, 668));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("knowledge_base_title"))->text(),
              QStringLiteral("База знаний NURV"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("knowledge_base_subtitle"))->text(),
              QStringLiteral("Пошаговые инструкции по рабочим и административным функциям."));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("knowledge_base_offline_text"))->text(),
              QStringLiteral("Доступна офлайн"));
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("knowledge_base_divider"))->height(), 1);
    // Neither topic nor category: every demo topic.
    ASSERT_EQ(probe.received.size(), 1u);
    EXPECT_EQ(probe.received.back(), idsOf(demo()));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("probe_rental")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The click narrows the four demo topics to the two in the rental category.
    EXPECT_EQ(probe.received.back(), (std::vector<std::string>{"cloud_rental", "close_rental"}));
    dialog->findChild<QLineEdit*>(QStringLiteral("probe_search"))->setText(QStringLiteral("закр"));
    QCoreApplication::processEvents();
    // The category chosen earlier survives the rebuild and combines with the text: of the two
    // rental topics only "Закрыть прокат" contains "закр".
    EXPECT_EQ(probe.received.back(), (std::vector<std::string>{"close_rental"}));
    // The replaced bodies go; the one left shows the state's text.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents() leaves deferred deletions pending, which is why they are sent explicitly
    // above. Without that, replaced bodies could still be found under the same object name and the
    // count would exceed one.
    const auto fields = dialog->findChildren<QLineEdit*>(QStringLiteral("probe_search"));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("закр"));

    auto* close = dialog->findChild<QToolButton*>(QStringLiteral("knowledge_base_close"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Закрыть"));
    QTest::mouseClick(close, Qt::LeftButton);
    // The unique_ptr still holds the dialog, so its visibility can be asked after the close button
    // has been pressed.
    EXPECT_FALSE(dialog->isVisible());
}

TEST(KnowledgeBaseDialogFrameTest, OpensAtTheTopicsCategory) {
    BodyProbe probe;
    std::unique_ptr<QDialog> dialog = buildKnowledgeBaseDialog(
        probe.factory(), KnowledgeBaseStart{std::string("approval_workflow"), Category::rental}, nullptr, demo());
    // The cast is unchecked, so it relies on the builder returning a KnowledgeBaseDialog behind
    // the QDialog pointer.
    auto& state = static_cast<KnowledgeBaseDialog&>(*dialog).state();
    ASSERT_TRUE(state.selectedTopic);
    EXPECT_EQ(state.selectedTopic->id, "approval_workflow");
    // The requested rental category conflicts with the topic and loses: the list is that of
    // administration, where the demo edition has one topic.
    EXPECT_EQ(probe.received.back(), (std::vector<std::string>{"approval_workflow"}));
    EXPECT_EQ(dialog->size(), QSize(1160, 760));
}

TEST(KnowledgeBaseDialogFrameTest, Screenshots) {
    BodyProbe probe;
    testing::saveDialogScreenshots(
        [&](QWidget* window) {
            // Resized before the dialog is built, so that there is room for the full box: 1240
            // less 32 is 1208 and 820 less 32 is 788, both above the cap.
            window->resize(1240, 820);
            return buildKnowledgeBaseDialog(probe.factory(), KnowledgeBaseStart{std::nullopt, Category::rental}, window,
                                            demo());
        },
        QStringLiteral("knowledge_base_dialog"));
}

}  // namespace
}  // namespace nurv
