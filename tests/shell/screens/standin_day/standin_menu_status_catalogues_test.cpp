// The stand-in's menu and status catalogues against the window: served as
// they start, they leave the navigation (groups, sections, order, titles)
// and every status word as the window shows them without a catalogue; a
// group renamed on «Меню» renames the sidebar's button and «Вернуть» of the
// journal brings the old name back; a status word published from another
// desk reaches this one's lists with the next catalogue pull. The rental
// categories catalogue is the category registry's, kept in step both ways.

#include "bookings/screens/bookings_list_rules.h"
#include "inventory/screens/list/inventory_list_rules.h"
#include "navigation/next_frame/navigation_groups.h"
#include "rentals/screens/card/rental_card_rules.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/payment_status_label.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "shell/changes/local_change_description.h"
#include "shell/frame/workspace_frame_composition.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "ui/records/repair_status_label.h"
#include "ui/status_labels.h"

#include "standin_signed_catalogues.h"
#include "standin_status_rename.h"

#include <QAbstractButton>

#include <tuple>

namespace nurv::testing {
namespace {

// A group as a person sees it: its id, title and each section's title.
using ShownGroup = std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::string>>>;

std::vector<ShownGroup> shownGroups(const std::vector<NavGroupEntry>& groups) {
    std::map<std::string, std::string> builtInTitles;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable())
        for (const auto& [key, title] : row.sections) builtInTitles.emplace(key, title);
    std::vector<ShownGroup> shown;
    for (const NavGroupEntry& group : groups) {
        std::vector<std::pair<std::string, std::string>> sections;
        for (const std::string& key : group.sectionKeys) {
            const auto own = group.sectionTitles.find(key);
            sections.emplace_back(key, own != group.sectionTitles.end() ? own->second : builtInTitles[key]);
        }
        shown.emplace_back(group.groupId, group.title, std::move(sections));
    }
    return shown;
}

// Every status word the screens read through the status table, for the
// stages they know and the raw values records carry.
std::vector<std::string> statusWordsOfTheScreens() {
    std::vector<std::string> words;
    const Instant now = Instant::fromMillisSinceEpoch(1'780'000'000'000);
    for (const char* status : {"new", "pending", "in_progress", "active", "ready", "repair_ready", "issued", "closed",
                               "done", "cancelled", "canceled"}) {
        RepairRecord repair;
        repair.status = status;
        words.push_back(repairsListStatusLabel(repair));
        words.push_back(repairStatusLabel(repair));
        repair.local_state = "pending";
        words.push_back(repairStatusLabel(repair));
    }
    for (const char* status : {"active", "rented", "closed", "returned", "cancelled"}) {
        RentalRecord rental;
        rental.status = status;
        words.push_back(rentalStatusText(rental, now));
        rental.end_time = "2026-01-01T10:00:00Z";
        words.push_back(rentalStatusText(rental, now));
        rental.annulment = Json{{"status", "annulled"}};
        words.push_back(rentalStatusText(rental, now));
    }
    for (const char* status : {"reserved", "activated", "late", "cancelled", "no_show", "payment_pending"}) {
        BookingRecord booking;
        booking.status = status;
        words.push_back(bookingStatusChipText(booking));
        words.push_back(bookingStatusText(booking));
    }
    for (const char* status : {"paid", "unpaid", "partial", "partially_paid"})
        words.push_back(paymentStatusLabel(status));
    for (const std::vector<StatusOption>& options : {inventoryStatusFilterOptions(), pickerStatusOptions()})
        for (const StatusOption& option : options) words.push_back(option.value + "=" + option.label);
    // The changes list's repair in work and ready are left out: it shows
    // their raw codes, which the catalogue's words replace.
    for (const char* domain : {"rental", "repair", "booking", "payment", "inventory"})
        for (const char* value : {"active", "closed", "paid", "reserved", "cancelled", "in_progress", "ready"})
            if (std::string(domain) != "repair" ||
                (std::string(value) != "in_progress" && std::string(value) != "ready"))
                words.push_back(localChangeStatusText(value, std::string(domain)));
    return words;
}

std::string joined(const std::vector<ShownGroup>& groups) {
    std::string text;
    for (const auto& [id, title, sections] : groups) {
        text += id + " «" + title + "»:";
        for (const auto& [key, shown] : sections) text += " " + key + " «" + shown + "»";
        text += "\n";
    }
    return text;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " | ";
    return text;
}

class StandinMenuStatusCataloguesTest : public StandinSignedCataloguesTest {
protected:
    QString sidebarText(const QString& group) {
        QAbstractButton* button = shownWidget<QAbstractButton>(QStringLiteral("nurv3-nav-") + group);
        return button != nullptr ? button->text() : QString();
    }
};

TEST_F(StandinMenuStatusCataloguesTest, TheServedCataloguesChangeNothingUntilEditedAndEditsReachTheWindow) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    AppShellState& shell = view->state();
    // The catalogues come with the loads after the sign-in.
    ASSERT_TRUE(runWhileServed([&] {
        return shell.workspace.menuCatalog.has_value() && currentStatusLabelTable().active;
    })) << ::testing::PrintToString(log);

    // The navigation and the words with the catalogues and without them.
    const std::vector<ShownGroup> served = shownGroups(shellNavigationGroups(shell));
    const std::vector<std::string> servedWords = statusWordsOfTheScreens();
    // Without the menu the window lays the groups out by the common layout.
    std::optional<CatalogDocument> menu = std::move(shell.workspace.menuCatalog);
    shell.workspace.menuCatalog.reset();
    const UiLayoutProfile withMenu = shell.workspace.activeLayout;
    shell.workspace.activeLayout = shell.workspace.publishedCommonLayout;
    const StatusLabelTable statuses = currentStatusLabelTable();
    setStatusLabelTable({});
    EXPECT_EQ(joined(served), joined(shownGroups(shellNavigationGroups(shell))));
    EXPECT_EQ(joined(servedWords), joined(statusWordsOfTheScreens()));
    EXPECT_EQ(localChangeStatusText("in_progress", std::string("repair")), "in_progress");
    shell.workspace.menuCatalog = std::move(menu);
    shell.workspace.activeLayout = withMenu;
    setStatusLabelTable(statuses);
    EXPECT_EQ(localChangeStatusText("in_progress", std::string("repair")), "в работе");
    EXPECT_EQ(sidebarText(QStringLiteral("grp_cash")), QStringLiteral("Касса"));

    // «Меню»: the cash group renamed and saved.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::superAdminCenter));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-menu")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(runWhileServed([&] {
        return (title = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-grp_cash"))) != nullptr;
    })) << shownWindows();
    EXPECT_EQ(labelText(QStringLiteral("nurv-catalog-header")), QStringLiteral("Меню · Ревизия 0"));
    title->setFocus();
    title->selectAll();
    typeInto(title, QStringLiteral("Деньги"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Понятнее для кассы")));
    ASSERT_TRUE(noticeReads(QStringLiteral("Сохранено: ревизия 1.")))
        << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sidebarText(QStringLiteral("grp_cash")), QStringLiteral("Деньги"));

    // The journal's starting list brings the old name back.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-open-journal")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-restore-0")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Вернули прежнее")));
    ASSERT_TRUE(noticeReads(QStringLiteral("Сохранено: ревизия 2.")))
        << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sidebarText(QStringLiteral("grp_cash")), QStringLiteral("Касса"));
    EXPECT_EQ(joined(served), joined(shownGroups(shellNavigationGroups(shell))));

    // Another desk renames a ready repair; this one reads it after its pull.
    const StandinAnswer published = renameStatusFromAnotherDesk(standin.baseUrl(), "st_repair_ready", "можно забирать");
    ASSERT_EQ(published.status, 200) << published.body.dump();
    RepairRecord ready;
    ready.status = "ready";
    EXPECT_EQ(repairsListStatusLabel(ready), "готов");
    StartedTask<void> pull(refreshCatalogDeliveries(&shell));
    ASSERT_TRUE(runWhileServed([&pull] { return pull.done(); }));
    EXPECT_EQ(repairsListStatusLabel(ready), "можно забирать");
    EXPECT_EQ(repairStatusLabel(ready), "можно забирать");
}

// The registry's category of that id, as the stand-in keeps it.
Json registryCategory(const std::string& base, const std::map<std::string, std::string>& headers,
                      const std::string& id) {
    const StandinAnswer registry = callStandin(base, "GET", "/api/inventory-categories", std::nullopt, headers);
    for (const Json& category : registry.body.value("categories", Json::array()))
        if (category.value("id", std::string()) == id) return category;
    return Json();
}

// With the stand-in's catalogue engine «Списки и категории» offers, under
// «Прокат», the categories (the registry's, as a catalogue: a publication
// changes the registry, a change of the registry is the catalogue's next
// revision, «Вернуть» of the journal brings the old name back to both) and
// «Договоры и правила» with the rental documents and contract rules.
// «Откуда узнали» is one of the lists the stand-in keeps: the page opens
// on its starting revision with the answers the new-client form offers.
TEST_F(StandinMenuStatusCataloguesTest, TheReferralSourcesAreServedAsAListOfTheirOwn) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::superAdminCenter));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-referral_source")));
    ASSERT_TRUE(runWhileServed([&] {
        return labelText(QStringLiteral("nurv-catalog-header")) == QStringLiteral("Откуда узнали · Ревизия 0");
    })) << labelText(QStringLiteral("nurv-catalog-header")).toStdString()
        << " " << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    for (const auto& [id, title] : std::vector<std::pair<const char*, const char*>>{
             {"rs_2gis", "2ГИС"}, {"rs_word", "Сарафан"}, {"rs_own", "Свой вариант ответа"}}) {
        auto* field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-") + QString::fromUtf8(id));
        ASSERT_NE(field, nullptr) << id << shownWindows();
        EXPECT_EQ(field->text(), QString::fromUtf8(title));
    }
}

TEST_F(StandinMenuStatusCataloguesTest, TheRentalCategoriesAreTheRegistrysAndTheDocumentsAreBesideThem) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    const StandinAnswer login =
        callStandin(standin.baseUrl(), "POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    const std::map<std::string, std::string> headers{
        {"Authorization", "Bearer " + login.body.value("access_token", "")}};
    const Json adultBefore = registryCategory(standin.baseUrl(), headers, "adult");
    ASSERT_EQ(adultBefore.value("name", std::string()), "Взрослые велосипеды");

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::superAdminCenter));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-rental_category")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(runWhileServed([&] {
        return (title = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-adult"))) != nullptr;
    })) << shownWindows();
    EXPECT_EQ(labelText(QStringLiteral("nurv-catalog-header")),
              QStringLiteral("Категории, подкатегории и тарифы · Ревизия 0"));
    EXPECT_EQ(title->text(), QStringLiteral("Взрослые велосипеды"));
    EXPECT_NE(shownWidget<QWidget>(QStringLiteral("nurv-catalog-title-child")), nullptr);
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("rental_document_rules")), nullptr);

    // A rename published on the page is the registry's.
    title->setFocus();
    title->selectAll();
    typeInto(title, QStringLiteral("Взрослые"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Короче на ценнике")));
    ASSERT_TRUE(noticeReads(QStringLiteral("Сохранено: ревизия 1.")))
        << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    Json adult = registryCategory(standin.baseUrl(), headers, "adult");
    EXPECT_EQ(adult.value("name", std::string()), "Взрослые");
    ASSERT_EQ(adult.at("tariffs").size(), adultBefore.at("tariffs").size());
    for (std::size_t i = 0; i < adult.at("tariffs").size(); ++i)
        EXPECT_EQ(adult.at("tariffs").at(i).at("regular_price_kopecks"),
                  adultBefore.at("tariffs").at(i).at("regular_price_kopecks"));

    // A change of the registry is the catalogue's next revision.
    const StandinAnswer registry =
        callStandin(standin.baseUrl(), "GET", "/api/inventory-categories", std::nullopt, headers);
    Json categories = registry.body.at("categories");
    for (Json& category : categories)
        if (category.at("id") == "child") category["name"] = "Детские";
    const StandinAnswer put = callStandin(standin.baseUrl(), "PUT", "/api/inventory-categories",
                                          Json{{"operation_id", generateUuidV4()},
                                               {"expected_revision", registry.body.at("revision")},
                                               {"categories", categories}},
                                          headers);
    ASSERT_EQ(put.status, 200) << put.body.dump();
    const StandinAnswer served =
        callStandin(standin.baseUrl(), "GET", "/api/v3/catalogs/rental_category", std::nullopt, headers);
    ASSERT_EQ(served.status, 200) << served.body.dump();
    EXPECT_EQ(served.body.at("document").at("revision"), 2);
    std::map<std::string, std::string> titles;
    for (const Json& record : served.body.at("document").at("records"))
        titles[record.value("id", std::string())] = record.value("title", std::string());
    EXPECT_EQ(titles["adult"], "Взрослые");
    EXPECT_EQ(titles["child"], "Детские");

    // The journal's starting list, brought back on the page opened again,
    // is the registry's again.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-menu")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-rental_category")));
    ASSERT_TRUE(runWhileServed([&] {
        return labelText(QStringLiteral("nurv-catalog-header")) ==
               QStringLiteral("Категории, подкатегории и тарифы · Ревизия 2");
    })) << labelText(QStringLiteral("nurv-catalog-header")).toStdString();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-open-journal")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-restore-0")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Вернули прежнее")));
    ASSERT_TRUE(noticeReads(QStringLiteral("Сохранено: ревизия 3.")))
        << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    EXPECT_EQ(registryCategory(standin.baseUrl(), headers, "adult").value("name", std::string()),
              "Взрослые велосипеды");
    EXPECT_EQ(registryCategory(standin.baseUrl(), headers, "child").value("name", std::string()), "Детские велосипеды");

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-legacy_rental_documents")));
    EXPECT_TRUE(runWhileServed([this] { return shownWidget<QWidget>(QStringLiteral("rental_document_rules")); }))
        << shownWindows();
}

}  // namespace
}  // namespace nurv::testing
