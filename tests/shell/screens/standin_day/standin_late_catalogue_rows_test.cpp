// The row menus of a screen built before the signed register catalogue came
// follow it once it comes: the desk signs in while the catalogue's delivery
// fails, builds its rows (an unknown catalogue counts as a register, so a
// payment is never taken past one), and the next catalogue pull brings the
// catalogue, in which no point of the seed has a register. The screen on
// display is kept and its rows no longer offer the register's reprint.

#include "navigation/workspace/section_rights.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "sync/refresh/scoped_refresh_plan.h"

#include "standin_row_menu_steps.h"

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

class StandinLateRightsRowsTest : public StandinSignedRowMenusTest {};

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

    // The next pull brings the catalogue.
    held.held.clear();
    ASSERT_TRUE(runWhileServed([this] { return view->state().workspace.registerCatalog.has_value(); }))
        << ::testing::PrintToString(standin.requestLog());
    // Looked at as soon as the catalogue is in: no list has come since.
    const std::int64_t lists = view->state().workspaceListsGeneration;
    for (int turn = 0; turn < 20; ++turn) spinPending();
    EXPECT_EQ(view->state().workspaceListsGeneration, lists);
    EXPECT_EQ(shownScreen(c.place), screen.data()) << "the screen on display was built anew";
    const Menu after = shownMenu(c.place);
    EXPECT_EQ(offerOf(after, "kassa_receipt"), Offer::absent) << menuText(after);
    EXPECT_EQ(offerOf(after, "kassa_refund"), Offer::absent) << menuText(after);
}

// The administrator's rights change on the server while his closed rentals
// are shown: the pull brings his new rights row (the rental section without
// edit) and its pass applies it; the shown row no longer offers the reopen.
TEST_F(StandinLateRightsRowsTest, ARowBuiltBeforeTheLoginsRightsChangeFollowsThem) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_TRUE(settled());
    const Menu before = rentalMenu(QStringLiteral("rentals_quick_closed"), false);
    EXPECT_EQ(offerOf(before, "reopen"), Offer::enabled) << menuText(before);
    QPointer<QWidget> screen = rentalsScreen();
    ASSERT_FALSE(screen.isNull());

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
    const Menu after = shownRentalMenu(false);
    EXPECT_EQ(offerOf(after, "reopen"), Offer::disabled) << menuText(after);
}

INSTANTIATE_TEST_SUITE_P(Rows, StandinLateCatalogueRowsTest,
                         ::testing::Values(LatePlace{"runningRental", Place::runningRental},
                                           LatePlace{"finishedRepair", Place::finishedRepair}),
                         [](const ::testing::TestParamInfo<LatePlace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
