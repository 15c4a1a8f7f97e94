// The rentals section hands its list the cash rows of the listed rentals:
// a row's surcharge line and payment methods follow a correction's
// surcharge, a partial return's refund and a cash row the pulled feed
// brings, and never show another rental's money.

#include "shell/state/app_shell_runtime.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/kept_point_rentals.h"
#include "cache/lists/kept_rental_cash.h"
#include "cache/store/pulled_changes.h"
#include "rentals/screens/list/rental_list_body.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include "seeded_workspace.h"
#include "services_fixture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The list's columns: the sum (its surcharge line under it) and the
// payment methods.
constexpr std::size_t kSumColumn = 6;
// Both constants index a row's cells, so they have to follow the list's column order. If a column
// is inserted before them, cells.at still succeeds and the tests read the wrong cell.
constexpr std::size_t kMethodsColumn = 7;

// Holds copies of the cell contents, so the values stay usable after the body rebuilds its rows. A
// colour without a value means the cell sets none of its own.
struct RowTexts {
    QString sum;
    QString surcharge;  // the line under the sum, empty for none
    QString methods;
    std::optional<QColor> sumColor;
    std::optional<QColor> surchargeColor;
};

// Seeds three rentals of 600 at one point, each with a different mix of cash rows, so money that
// leaks from one rental to another changes a visible text.
class RentalsSectionCashTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        // The order matters: the runtime is built on the base fixture's clock, and store() goes
        // through the runtime's services, so these must be initialised before anything is seeded.
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->services.initialize(inputs());
        seedWorkspaceCache(store());
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
        runtime->state.selectedPoint.reset();
        rental("rent-surcharge", 600);
        rental("rent-refund", 600);
        rental("rent-plain", 600);
        cash("co-pay-s", "rent-surcharge", "rental", "income", "Прокат", "Оплата проката", 600, "cash");
        cash("co-surcharge", "rent-surcharge", "rental_admin_correction", "income", "Доплата при корректировке проката",
             "Клиент взял ещё час", 200, "card");
        // This expense equals the correction's income, 200 by card. The row must still show a
        // surcharge of 200, so the two may not be netted to zero.
        cash("co-transfer", "rent-surcharge", "rental_financial_reclassification", "expense",
             "Перенос при корректировке оплаты проката", "Клиент взял ещё час", 200, "card");
        cash("co-pay-r", "rent-refund", "rental", "income", "Прокат", "Оплата проката", 600, "cash");
        cash("co-refund", "rent-refund", "rental_refund", "expense", "Возврат клиенту за недокат", "Возврат", 150.5,
             "transfer");
        // A deposit has a line of its own, not a payment method.
        cash("co-deposit", "rent-refund", "rental_deposit", "income", "Залог", "Залог по прокату", 1500, "card");
        // The control rental: one cash payment and nothing else, so any surcharge or second method
        // on its row came from elsewhere.
        cash("co-pay-p", "rent-plain", "rental", "income", "Прокат", "Оплата проката", 600, "cash");
    }
    void TearDown() override {
        // Requests are ended while the runtime still exists, and the runtime is destroyed before
        // the base fixture that it was built on.
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    // The reference is valid only between the runtime's initialisation in SetUp and its reset in
    // TearDown.
    EntityCacheStore& store() { return runtime->services.entityCache.get(); }

    // Writes a rental and its single item in one transaction. The paid amount equals the total and
    // the rental's own method is cash, so a surcharge line or a card in the expected texts has to
    // come from the cash rows.
    void rental(const std::string& id, double total) {
        store().runEntityCacheTransaction([&](SqliteDatabase& db) {
            store().upsertEntityCacheRow(db, "2026-05-01T10:00:00Z", id, "rentals",
                                         Json{{"status", "active"},
                                              {"point_id", "pt-tied"},
                                              {"start_time", "2026-05-01T10:00:00"},
                                              {"planned_end_time", "2026-05-01T12:00:00"},
                                              {"total_amount", total},
                                              {"paid_amount", total},
                                              {"payment_method", "cash"},
                                              {"payment_status", "paid"}},
                                         1);
            store().upsertEntityCacheRow(db, "2026-05-01T10:00:00Z", id + "-1", "rental_items",
                                         Json{{"rental_id", id}, {"bike_id", "bike-" + id}, {"price", total}}, 1);
        });
    }
    // Shared by the seeded rows and the pulled change, so both reach the cache in the same shape.
    // The entity type and entity id together tie a cash row to its rental.
    static Json cashPayload(const std::string& rentalId, const std::string& entityType, const std::string& type,
                            const std::string& category, const std::string& comment, double amount,
                            const std::string& method) {
        return Json{{"type", type},
                    {"category", category},
                    {"comment", comment},
                    {"amount", amount},
                    {"payment_method", method},
                    {"entity_type", entityType},
                    {"entity_id", rentalId},
                    {"point_id", "pt-tied"},
                    {"date", "2026-05-01"},
                    {"created_at", "2026-05-01T10:05:00Z"}};
    }
    // Seven of the eight parameters are strings, so swapped arguments still compile; keep to the
    // order entity type, type, category, comment.
    void cash(const std::string& id, const std::string& rentalId, const std::string& entityType,
              const std::string& type, const std::string& category, const std::string& comment, double amount,
              const std::string& method) {
        store().runEntityCacheTransaction([&](SqliteDatabase& db) {
            store().upsertEntityCacheRow(db, "2026-05-01T10:05:00Z", id, "cash_operations",
                                         cashPayload(rentalId, entityType, type, category, comment, amount, method), 1);
        });
    }

    // The config the section builds now, as its screen shows it: the body
    // groups, indexes and builds the rows.
    void showConfig() {
        // The two kept caches are passed by pointer and outlive the call, so a second showConfig
        // starts from what the first one read. Rows are prepared last because rowOf reads the
        // prepared rows of the current selection.
        body.setConfig(rentalsScreenConfigOf(*runtime, {}, &kept, &keptCash));
        body.select(RentalListFilter{}, "start", false, clock);
        body.prepareShownRows(clock.now(), 0);
    }
    // Gives no value both when the rental isn't listed and when its row hasn't been prepared, so
    // callers assert the result before they dereference it. Each seeded rental stands alone, and
    // its group is looked up by the rental's own id.
    std::optional<RowTexts> rowOf(const std::string& rentalId) {
        for (std::size_t i = 0; i < body.shown().size(); ++i) {
            if (primaryRentalRecord(body.shownGroup(i)).group_id != rentalId) continue;
            const DataListRow* row = body.shownRow(i);
            if (row == nullptr) return std::nullopt;
            const CellContent& sum = row->cells.at(kSumColumn).content;
            // A missing subtitle becomes an empty string, which lets the tests compare with
            // QString() to say there is no line under the sum.
            return RowTexts{sum.text, sum.subtitle.value_or(QString()), row->cells.at(kMethodsColumn).content.text,
                            sum.color, sum.subtitleColor};
        }
        return std::nullopt;
    }

    std::unique_ptr<AppShellRuntime> runtime;
    KeptPointRentals kept;
    KeptRentalCash keptCash;
    RentalListBody body;
};

TEST_F(RentalsSectionCashTest, ARowShowsTheCashOfItsOwnRentalOnly) {
    // The section's two roads to its rentals: its own kept read of the cache
    // and the list the workspace load read for the shown point.
    const struct {
        const char* name;
        std::function<void()> road;
    } roads[] = {
        {"the section's read", [] {}},
        {"the workspace's list",
         [this] {
             WorkspaceLists& lists = runtime->state.lists.workspace;
             // The list is labelled with the point selected now. SetUp cleared that selection,
             // which agrees with the read below, made without a point.
             lists.rentalListPoint = nameOrCodeOfPoint(runtime->state.selectedPoint);
             lists.rentalList = listCachedRentalsWithItems(runtime->services.listReader.get(), std::nullopt);
         }},
    };
    // The order of the roads matters: the second fills the runtime's workspace lists and nothing
    // clears them, so the section's own read has to be checked first.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        road.road();
        showConfig();
        const std::optional<RowTexts> surcharge = rowOf("rent-surcharge");
        ASSERT_TRUE(surcharge);
        // The number and the rouble sign are joined by a no-break space; an ordinary space in the
        // expected text would fail the comparison.
        EXPECT_EQ(surcharge->surcharge, QStringLiteral("доплата 200\u00A0₽"));
        EXPECT_EQ(surcharge->methods, QStringLiteral("Наличные + Карта"));
        // The surcharge line is in the warning colour, the sum as any other.
        EXPECT_EQ(surcharge->surchargeColor, std::optional<QColor>(currentAppColors().warning));
        EXPECT_EQ(surcharge->sumColor, std::nullopt);

        // The refund's method is among the row's; the deposit's is not, and
        // a refund is no surcharge.
        const std::optional<RowTexts> refund = rowOf("rent-refund");
        ASSERT_TRUE(refund);
        EXPECT_EQ(refund->surcharge, QString());
        EXPECT_EQ(refund->methods, QStringLiteral("Наличные + Перевод"));

        const std::optional<RowTexts> plain = rowOf("rent-plain");
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->surcharge, QString());
        EXPECT_EQ(plain->methods, QStringLiteral("Наличные"));
    }
}

TEST_F(RentalsSectionCashTest, ARowFollowsACashRowOfItsRentalFromThePulledFeed) {
    showConfig();
    ASSERT_TRUE(rowOf("rent-plain"));
    ASSERT_EQ(rowOf("rent-plain")->surcharge, QString());
    // Taken after the first showConfig, which has to read all the cash once. The later comparison
    // then shows whether the pulled row caused another full read.
    const int wholeReads = keptCash.wholeReads();

    PulledPageContext page;
    page.pointScope = "pt-tied";
    page.cachedAt = "2026-05-01T11:00:00.000Z";
    page.cursor = 7;
    // The pulled row has the entity type, type and category of an ordinary payment; its comment is
    // what names it a surcharge. It still has to appear as one, so looking for correction rows
    // alone would miss it.
    page.changes = Json::array({Json{
        {"entity_type", "cash_operations"},
        {"entity_id", "co-late-surcharge"},
        {"revision", 1},
        {"changed_at", "2026-05-01T11:00:00Z"},
        {"payload", cashPayload("rent-plain", "rental", "income", "Прокат", "Доплата за прокат", 250.5, "transfer")}}});
    // Nothing tells keptCash about the change directly. The next showConfig has to notice the new
    // row through the cache by itself.
    store().runEntityCacheTransaction(
        [&](SqliteDatabase& tx) { return applyPulledChangesToEntityCache(store(), tx, page); });

    showConfig();
    const std::optional<RowTexts> plain = rowOf("rent-plain");
    ASSERT_TRUE(plain);
    // A sum with kopecks is shown with a comma and two digits, so 250.5 becomes "250,50", while
    // the whole 200 in the other test has no decimals.
    EXPECT_EQ(plain->surcharge, QStringLiteral("доплата 250,50\u00A0₽"));
    EXPECT_EQ(plain->methods, QStringLiteral("Наличные + Перевод"));
    // Only the new row was read, and the other rows kept their texts.
    EXPECT_EQ(keptCash.wholeReads(), wholeReads);
    EXPECT_EQ(keptCash.rowsReadAgain(), 1U);
    ASSERT_TRUE(rowOf("rent-surcharge"));
    EXPECT_EQ(rowOf("rent-surcharge")->methods, QStringLiteral("Наличные + Карта"));
}

}  // namespace
}  // namespace nurv::testing
