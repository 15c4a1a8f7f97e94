// The rows of a screen built before a catalogue or the login's rights came
// follow them once they come, on the screen kept on display. The register
// catalogue: the desk signs in while its delivery fails, builds its rows (an
// unknown catalogue counts as a register, so a payment is never taken past
// one), and the next catalogue pull brings it, in which no point of the seed
// has a register: the running rental's and the issued repair's rows no longer
// offer the register's reprint. The status words: another desk renames a
// status and the next pull renames it on the shown row. The rights: a rights
// row pulled for the signed-in administrator takes the reopen off his shown
// closed rental.

#include "navigation/workspace/section_rights.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "sync/refresh/scoped_refresh_plan.h"
#include "ui/status_labels.h"

#include "standin_row_menu_steps.h"
#include "standin_status_rename.h"

#include <map>
#include <set>
#include <string>

namespace nurv::testing {
namespace {

// The desk's catalogue source with some kinds failing to arrive until let
// through: a held kind comes as no catalogue at all.
class HeldCatalogues : public CatalogDeliverySource {
public:
    std::function<CatalogDeliverySource*()> inner;
    std::set<std::string> held;
    int heldAsks = 0;

    QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> headRevisions() override {
        CatalogDeliverySource* source = inner ? inner() : nullptr;
        if (source == nullptr) co_return std::nullopt;
        co_return co_await source->headRevisions();
    }
    QCoro::Task<CatalogDelivery> fetchWithCachedFallback(std::string kind) override {
        CatalogDeliverySource* source = inner ? inner() : nullptr;
        if (source == nullptr || held.contains(kind)) {
            ++heldAsks;
            co_return CatalogDelivery{};
        }
        co_return co_await source->fetchWithCachedFallback(std::move(kind));
    }
};

// A row of a list whose menu depends on the register catalogue.
enum class Place { runningRental, finishedRepair };

struct LatePlace {
    const char* name;
    Place place;
};

class StandinLateCatalogueRowsTest : public StandinSignedRowMenusTest, public ::testing::WithParamInterface<LatePlace> {
protected:
    void moreDayServices() override {
        StandinSignedRowMenusTest::moreDayServices();
        held.inner = view->runtime().state.catalogDeliverySource;
        view->runtime().state.catalogDeliverySource = [this]() -> CatalogDeliverySource* {
            return held.inner && held.inner() != nullptr ? &held : nullptr;
        };
    }
    void TearDown() override {
        if (view) view->runtime().state.catalogDeliverySource = held.inner;
        StandinSignedRowMenusTest::TearDown();
    }
    // The place's section opened as a person opens it, then its row's menu.
    Menu openedMenu(Place place) {
        return place == Place::runningRental ? rentalMenu(QStringLiteral("rentals_quick_active"), true)
                                             : finishedRepairMenu();
    }
    // The same row's menu on the screen as it stands.
    Menu shownMenu(Place place) {
        return place == Place::runningRental ? shownRentalMenu(true) : shownFinishedRepairMenu();
    }
    QWidget* shownScreen(Place place) const {
        return place == Place::runningRental ? static_cast<QWidget*>(rentalsScreen())
                                             : static_cast<QWidget*>(shownRepairs());
    }

    HeldCatalogues held;
};

class StandinLateArrivalRowsTest : public StandinSignedRowMenusTest {};

// The super-administrator takes the rentals' edit and delete off the
// administrator's rights rows on the server, so that every later answer
// (a refresh's, the account's) tells what the pulled row tells.
StandinAnswer takeRentalEditFromTheAdministrator(const std::string& baseUrl) {
    const StandinAnswer login =
        callStandin(baseUrl, "POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    const std::map<std::string, std::string> headers{
        {"Authorization", "Bearer " + login.body.value("access_token", "")}};
    const StandinAnswer users = callStandin(baseUrl, "GET", "/api/users", std::nullopt, headers);
    if (users.status != 200) return users;
    Json rows = Json::array();
    for (const Json& item : users.body.value("items", Json::array())) {
        if (item.value("user", Json::object()).value("id", "") != "u-admin") continue;
        for (Json row : item.value("permissions", Json::array())) {
            row.erase("id");
            row.erase("user_id");
            if (row.value("section", "") == "rental") {
                row["can_edit"] = false;
                row["can_delete"] = false;
            }
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) return StandinAnswer{0, Json{{"detail", "the administrator has no rights rows"}}, {}};
    return callStandin(baseUrl, "PATCH", "/api/users/u-admin", Json{{"permissions", rows}}, headers);
}

TEST_P(StandinLateCatalogueRowsTest, ARowBuiltBeforeTheRegisterCatalogueFollowsIt) {
    const LatePlace& c = GetParam();
    host->resize(1400, 940);
    held.held = {"kassa"};
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    // The loads after the sign-in ask for the catalogue, in vain.
    ASSERT_TRUE(runWhileServed([this] { return held.heldAsks > 0; }));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(view->state().workspace.registerCatalog.has_value());

    const Menu before = openedMenu(c.place);
    EXPECT_EQ(offerOf(before, "kassa_receipt"), Offer::enabled) << menuText(before);
    QPointer<QWidget> screen = shownScreen(c.place);
    ASSERT_FALSE(screen.isNull());

    // The next catalogue refresh brings it: the one the workspace timer
    // runs, run here on its own while the clock stands, so no other work of
    // the desk starts meanwhile and a list that came would be the
    // catalogue's. Looked at once the refresh has ended: no list has come.
    held.held.clear();
    const std::int64_t lists = view->state().workspaceListsGeneration;
    StartedTask<void> refresh(refreshCatalogDeliveries(&view->state()));
    ASSERT_TRUE(spinUntil([&] { return refresh.done(); })) << ::testing::PrintToString(standin.requestLog());
    ASSERT_TRUE(view->state().workspace.registerCatalog.has_value());
    EXPECT_EQ(view->state().workspaceListsGeneration, lists);
    EXPECT_EQ(shownScreen(c.place), screen.data()) << "the screen on display was built anew";
    const Menu after = shownMenu(c.place);
    EXPECT_EQ(offerOf(after, "kassa_receipt"), Offer::absent) << menuText(after);
    EXPECT_EQ(offerOf(after, "kassa_refund"), Offer::absent) << menuText(after);
}

// The administrator's rights change on the server while his closed rentals
// are shown (there first, so that a later answer cannot give them back): the
// pull brings his new rights row (the rental section without
// edit) and its pass applies it; the shown row no longer offers the reopen.
TEST_F(StandinLateArrivalRowsTest, ARowBuiltBeforeTheLoginsRightsChangeFollowsThem) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_TRUE(settled());
    const Menu before = rentalMenu(QStringLiteral("rentals_quick_closed"), false);
    EXPECT_EQ(offerOf(before, "reopen"), Offer::enabled) << menuText(before);
    QPointer<QWidget> screen = rentalsScreen();
    ASSERT_FALSE(screen.isNull());

    const StandinAnswer changed = takeRentalEditFromTheAdministrator(standin.baseUrl());
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    const std::string changedAt = (clock.now() + std::chrono::minutes(1)).toUtc().toIso8601();
    database->open()->execute(
        "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, operation, changed_at, "
        "cached_at) VALUES ('user_permissions', 'perm-u-admin-rental', ?, 'upsert', ?, ?)",
        {Json{{"user_id", "u-admin"},
              {"section", "rental"},
              {"can_access", true},
              {"can_create", true},
              {"can_edit", false},
              {"can_delete", false}}
             .dump(),
         changedAt, changedAt});
    StartedTask<void> pass(view->runtime().sync.scopedReload(planScopedRefresh({"user_permissions"})));
    ASSERT_TRUE(runWhileServed([&] { return pass.done(); }));
    ASSERT_TRUE(view->state().loginRecord().has_value());
    ASSERT_FALSE(rawSectionPermission(&*view->state().loginRecord(), "rental").value_or(SectionPermission{}).edit);
    EXPECT_EQ(rentalsScreen(), screen.data()) << "the screen on display was built anew";
    passOnClock(clock, std::chrono::minutes(20));
    const Menu after = shownRentalMenu(false);
    EXPECT_EQ(offerOf(after, "reopen"), Offer::disabled) << menuText(after);
}

// A ready repair is shown when another desk renames the ready status; the
// next catalogue pull brings the word and the shown row reads it.
TEST_F(StandinLateArrivalRowsTest, AShownRowTakesAStatusWordPublishedAfterTheSignIn) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    const std::string readyId = seedId(SeedKind::repair, 4);
    // The texts of the ready repair's row as the list shows it.
    const auto readyRow = [&]() -> QString {
        RepairsListScreen* list = shownRepairs();
        if (list == nullptr) return {};
        const std::vector<RepairRecord> repairs = list->shownRepairs();
        for (std::size_t i = 0; i < repairs.size(); ++i)
            if (repairs[i].local_repair_id.value_or("") == readyId)
                return list->list()
                    ->listModel()
                    ->data(list->list()->listModel()->index(static_cast<int>(i)), DataListModel::CellTextsRole)
                    .toStringList()
                    .join(QStringLiteral(" | "));
        return {};
    };
    ASSERT_TRUE(runWhileServed([&] { return !readyRow().isEmpty(); }, 200));
    EXPECT_FALSE(readyRow().contains(QStringLiteral("можно забирать"))) << readyRow().toStdString();
    QPointer<QWidget> screen = shownRepairs();

    const StandinAnswer published = renameStatusFromAnotherDesk(standin.baseUrl(), "st_repair_ready", "можно забирать");
    ASSERT_EQ(published.status, 200) << published.body.dump();

    // The next pull brings the word; the shown row is looked at at once.
    RepairRecord ready;
    ready.status = "ready";
    ASSERT_TRUE(runWhileServed([&] { return repairsListStatusLabel(ready) == "можно забирать"; }));
    for (int turn = 0; turn < 20; ++turn) spinPending();
    EXPECT_EQ(shownRepairs(), screen.data()) << "the screen on display was built anew";
    EXPECT_TRUE(readyRow().contains(QStringLiteral("можно забирать"))) << readyRow().toStdString();
}

// An overdue rental is shown in the rentals list when another desk renames
// the overdue status; the next pull of the desk brings the word and the shown
// row reads it, on the list kept on display.
TEST_F(StandinLateArrivalRowsTest, AShownRentalRowTakesAStatusWordPublishedAfterTheSignIn) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    // The status cells of the shown rows, each row's texts joined.
    const auto shownTexts = [&]() -> QString {
        RentalsScreen* list = rentalsScreen();
        if (list == nullptr) return {};
        DataListModel* model = list->list()->listModel();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->data(model->index(row), DataListModel::CellTextsRole)
                        .toStringList()
                        .join(QStringLiteral(" | "));
        return rows.join(QStringLiteral("\n"));
    };
    ASSERT_TRUE(runWhileServed([&] { return shownTexts().contains(QStringLiteral("просрочен")); }, 200))
        << shownTexts().toStdString();
    QPointer<QWidget> screen = rentalsScreen();

    const StandinAnswer published = renameStatusFromAnotherDesk(standin.baseUrl(), "st_rental_overdue", "опаздывает");
    ASSERT_EQ(published.status, 200) << published.body.dump();
    StartedTask<void> pull(refreshCatalogDeliveries(&view->state()));
    ASSERT_TRUE(runWhileServed([&] { return pull.done(); }));
    ASSERT_EQ(statusLabel("rental", "overdue", "просрочен"), "опаздывает");
    EXPECT_EQ(rentalsScreen(), screen.data()) << "the screen on display was built anew";
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("опаздывает"))) << shownTexts().toStdString();
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("просрочен"))) << shownTexts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, StandinLateCatalogueRowsTest,
                         ::testing::Values(LatePlace{"runningRental", Place::runningRental},
                                           LatePlace{"finishedRepair", Place::finishedRepair}),
                         [](const ::testing::TestParamInfo<LatePlace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
