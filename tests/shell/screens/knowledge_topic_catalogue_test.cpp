// The built-in catalogue of the knowledge base: its order, editions,
// related links and the records the two lists give.
#include "shell/screens/knowledge_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace nurv {
namespace {

// Reduces a list to its ids in the order given, duplicates kept, so that comparing two results
// checks membership, order and count at once. The catalogue test and the search test both compare
// through it.
std::vector<std::string> catalogueIds(const std::vector<KnowledgeTopic>& topics) {
    std::vector<std::string> ids;
    for (const KnowledgeTopic& t : topics) ids.push_back(t.id);
    return ids;
}

// Pins the whole joined catalogue. Adding, removing or moving a topic fails here until the
// expected list and the counts in the tests below are changed with it.
TEST(KnowledgeTopicCatalogueTest, SixtyTopicsInCatalogueOrder) {
    // The first 51 ids are the main list's; the nine from `guided_settings` on come from the
    // settings guide. A new main topic therefore belongs before `guided_settings`, not at the end.
    const std::vector<std::string> expected = {"workday_quick_start",
                                               "dashboard_and_navigation",
                                               "roles_and_permissions",
                                               "demo_mode",
                                               "cloud_first_steps",
                                               "create_client",
                                               "edit_client",
                                               "client_blacklist",
                                               "club_card",
                                               "promo_codes",
                                               "create_rental",
                                               "return_rental",
                                               "edit_active_rental",
                                               "extend_rental",
                                               "bookings",
                                               "rental_deposit",
                                               "rental_contract",
                                               "rental_tariffs",
                                               "create_repair",
                                               "repair_workflow",
                                               "issue_repair",
                                               "repair_warranty_cancel",
                                               "rental_inventory_repair",
                                               "add_part",
                                               "stock_receipt_transfer",
                                               "add_rental_inventory",
                                               "services_catalog",
                                               "lists_and_categories",
                                               "shop_sales",
                                               "cash_shift",
                                               "cash_operations",
                                               "cash_corrections",
                                               "kassa_card_payment",
                                               "points",
                                               "employees",
                                               "users_and_roles",
                                               "schedule_payroll",
                                               "tasks",
                                               "reports",
                                               "analytics",
                                               "export_data",
                                               "first_steps_admin",
                                               "kassa_connect",
                                               "action_journal",
                                               "devices_and_remote_support",
                                               "diagnostics",
                                               "application_updates",
                                               "knowledge_center",
                                               "settings_task_categories",
                                               "manage_action_buttons",
                                               "offline_sync",
                                               "guided_settings",
                                               "approval_workflow",
                                               "offline_behavior",
                                               "android_settings",
                                               "layout_editor",
                                               "registered_actions",
                                               "windows_workflows",
                                               "safe_rule_check",
                                               "technical_diagnostics"};
    const std::vector<KnowledgeTopic>& all = allKnowledgeTopics();
    EXPECT_EQ(catalogueIds(all), expected);
    // Checks the expected list itself: a set drops repeats, so 60 means that no id was written
    // twice. Together with the equality above, this makes the ids of the catalogue unique as well,
    // which a lookup by id relies on.
    EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), 60u);
    // Compares addresses, not contents: both calls must give the same vector. A function that
    // built a fresh list for each call would fail here even with equal topics.
    EXPECT_EQ(&allKnowledgeTopics(), &all);  // built once
    EXPECT_EQ(all.back().category, KnowledgeCategory::administration);
    EXPECT_EQ(all.back().audience, "Администратор или суперадминистратор");
}

// The two lists hold 51 and 11 topics, yet the catalogue has 60, as `knowledge_center` and
// `rental_tariffs` stand in both. The main list's record must win; the fields checked here are
// those that tell which record was kept.
TEST(KnowledgeTopicCatalogueTest, MainListKeepsItsRecordsOfSharedIds) {
    const KnowledgeTopic* centre = findKnowledgeTopic(allKnowledgeTopics(), "knowledge_center");
    // An assertion rather than an expectation, because the lines after it dereference the pointer:
    // an id that is not found ends the test instead of crashing it.
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->category, KnowledgeCategory::settingsAndSync);
    EXPECT_EQ(centre->audience, "Все сотрудники");
    // Vector equality makes the order of the related ids part of the check, not just their
    // presence.
    EXPECT_EQ(centre->related, (std::vector<std::string>{"dashboard_and_navigation", "workday_quick_start"}));
    const KnowledgeTopic* tariffs = findKnowledgeTopic(allKnowledgeTopics(), "rental_tariffs");
    ASSERT_NE(tariffs, nullptr);
    EXPECT_EQ(tariffs->title, "Как изменить цены и тарифы проката");
    EXPECT_EQ(tariffs->category, KnowledgeCategory::rental);
    // The appended guide entries: audiences, categories, no related ids, every edition.
    const struct {
        const char* id;
        const char* audience;
    } appended[] = {{"guided_settings", "Суперадминистратор"},
                    {"layout_editor", "Все сотрудники; общий вид для всех — суперадминистратор"},
                    {"registered_actions", "Все сотрудники; общий вид для всех — суперадминистратор"},
                    {"windows_workflows", "Суперадминистратор"}};
    // The id is streamed into each check, since the line number alone would not tell which of the
    // four rows failed.
    for (const auto& c : appended) {
        const KnowledgeTopic* t = findKnowledgeTopic(allKnowledgeTopics(), c.id);
        ASSERT_NE(t, nullptr) << c.id;
        EXPECT_EQ(t->audience, c.audience) << c.id;
        EXPECT_EQ(t->category, KnowledgeCategory::settingsAndSync) << c.id;
        EXPECT_TRUE(t->related.empty() && t->prerequisites.empty() && t->importantNotes.empty()) << c.id;
        EXPECT_EQ(t->editions.size(), 3u) << c.id;
    }
}

// Looks closely at one topic, then at rules that hold for whole lists. The exact texts are
// compared byte for byte, so a changed quote mark or full stop in the catalogue shows up here.
TEST(KnowledgeTopicCatalogueTest, ExampleTopicAndContentShape) {
    const KnowledgeTopic* day = findKnowledgeTopic(allKnowledgeTopics(), "workday_quick_start");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->summary, "Вход, точка, связь с сервером и открытие смены.");
    // Stops the test on a wrong count, so `front()` below is not reached with an empty list of
    // steps.
    ASSERT_EQ(day->steps.size(), 7u);
    EXPECT_EQ(day->steps.front(), "Введите логин и пароль и нажмите «Войти».");
    EXPECT_EQ(day->importantNotes.size(), 3u);
    EXPECT_EQ(day->keywords,
              (std::vector<std::string>{"начать день", "вход", "точка", "открыть смену", "сверка наличных"}));
    const std::vector<KnowledgeTopic> main = mainKnowledgeTopics();
    ASSERT_EQ(main.size(), 51u);
    for (const KnowledgeTopic& t : main) {
        // Asked of the main list only: appended guide topics such as `guided_settings` have no
        // related ids and would fail it.
        EXPECT_GE(t.related.size(), 2u) << t.id;
        EXPECT_FALSE(t.title.empty() || t.summary.empty() || t.body.empty() || t.audience.empty()) << t.id;
    }
    // Counted before the lists are joined: 51 + 11 = 62, less the two shared ids, gives the
    // catalogue's 60.
    EXPECT_EQ(settingsGuideTopics().size(), 11u);
    for (const KnowledgeTopic& t : allKnowledgeTopics()) {
        // Runs over the joined catalogue, so guide topics are held to the same range of one to
        // nine steps as the main ones.
        EXPECT_GE(t.steps.size(), 1u) << t.id;
        EXPECT_LE(t.steps.size(), 9u) << t.id;
    }
}

// Each row gives an edition, how many of the 60 topics it offers and ids it must leave out. For
// cloud 60 - 56 = 4, so the four ids named are all that is missing; for demo 60 - 54 = 6, so the
// four named are only some of them.
TEST(KnowledgeTopicCatalogueTest, EditionsOfferTheirTopicsAndLinksStayInside) {
    const struct {
        KnowledgeEdition edition;
        std::size_t count;
        std::vector<const char*> absent;
    } cases[] = {
        {KnowledgeEdition::demo, 54, {"kassa_connect", "kassa_card_payment", "rental_contract", "cloud_first_steps"}},
        {KnowledgeEdition::karisto, 58, {"demo_mode", "cloud_first_steps"}},
        {KnowledgeEdition::cloud, 56, {"demo_mode", "rental_contract", "promo_codes", "club_card"}},
    };
    for (const auto& c : cases) {
        // Kept in a local because both the absence checks and the link checks below search this
        // same filtered list, not the full catalogue.
        const std::vector<KnowledgeTopic> offered = knowledgeTopicsForEdition(allKnowledgeTopics(), c.edition);
        EXPECT_EQ(offered.size(), c.count);
        for (const char* id : c.absent) EXPECT_EQ(findKnowledgeTopic(offered, id), nullptr) << id;
        // Every related id of an offered topic names another offered topic.
        for (const KnowledgeTopic& t : offered)
            for (const std::string& related : t.related) {
                // Leaving a topic out of an edition can break links in topics that stay.
                // `knowledge_center`, for example, relates to `dashboard_and_navigation` and
                // `workday_quick_start`, so an edition that offers it must offer both. A broken
                // link is added as a failure without stopping, so one run lists them all.
                if (findKnowledgeTopic(offered, related) == nullptr) ADD_FAILURE() << t.id << " → " << related;
            }
    }
    // These two lines hold for the demo edition: 54 is its count above, and `demo_mode` is absent
    // from the other two.
    EXPECT_EQ(visibleKnowledgeTopics().size(), 54u);
    EXPECT_NE(findKnowledgeTopic(visibleKnowledgeTopics(), "demo_mode"), nullptr);
}

TEST(KnowledgeTopicCatalogueTest, SearchOverTheCatalogue) {
    // Runs a query over the topics of the running edition and keeps only the ids. Without a
    // category the search is not narrowed; `nullopt` means any category.
    const auto idsFor = [](const char* query, std::optional<KnowledgeCategory> category = std::nullopt) {
        return catalogueIds(filterKnowledgeTopics(query, category, visibleKnowledgeTopics()));
    };
    EXPECT_EQ(idsFor("?! ,,  ").size(), 54u);  // punctuation only: no words
    // Case and a trailing space must not change the result or its order. The letters are Cyrillic,
    // so folding that handles ASCII alone would not pass.
    EXPECT_EQ(idsFor("ЗАКРЫТЬ ПРОКАТ"), idsFor("закрыть прокат "));
    const std::vector<std::string> close = idsFor("Закрыть ПРОКАТ!");
    // Two empty results would also satisfy the comparison above; finding `return_rental` here
    // shows that the words do match something, even with mixed case and an exclamation mark.
    EXPECT_NE(std::find(close.begin(), close.end(), "return_rental"), close.end());
    // Ids are not searched: this is the exact id of a topic in the catalogue, and it still finds
    // nothing.
    EXPECT_TRUE(idsFor("create_rental").empty());
    // Words and category must both match. The same words find `return_rental` without a category,
    // but nothing under reports.
    EXPECT_TRUE(idsFor("закрыть прокат", KnowledgeCategory::reports).empty());
    EXPECT_EQ(idsFor("", KnowledgeCategory::rental).size(), 7u);  // rental_contract is not in the demo build
}

}  // namespace
}  // namespace nurv
