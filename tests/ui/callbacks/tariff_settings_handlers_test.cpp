/*
 * Checks the handlers behind the tariff settings: archiving, turning a dialog's result into a
 * category, resetting to the standard tariffs and editing one tariff. The handlers take a tariff
 * list and callbacks, and hand back a whole new list through onChange or a text through notice.
 * The tests record both and read the outcome from the records, so an empty record of changes means
 * the action was refused or cancelled. The rule that one tariff stays enabled is tested from the
 * toggle and from the edit dialog.
 */
#include "ui/callbacks/tariff_settings_handlers.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Title and prices are fixed, so tariffs made here differ in id and enabled alone until a test
// overrides a price.
TariffDefinition tariff(std::string id, bool enabled) {
    TariffDefinition t;
    t.id = std::move(id);
    t.title = "Час";
    t.enabled = enabled;
    t.regular_price_kopecks = 30000;
    t.club_price_kopecks = 25000;
    return t;
}

TEST(TariffSettingsHandlers, TheLastActiveTariffStays) {
    const std::vector<TariffDefinition> tariffs{tariff("ct_hour", true), tariff("ct_day", false)};
    std::vector<std::vector<TariffDefinition>> changes;
    std::vector<std::string> notices;
    auto onChange = [&](std::vector<TariffDefinition> next) { changes.push_back(std::move(next)); };
    auto notice = [&](const std::string& text) { notices.push_back(text); };

    // ct_hour is the one enabled tariff, as ct_day is already off, so archiving it would leave
    // none: the notice is told and onChange is not called.
    toggleTariffArchived(tariffs, "ct_hour", onChange, notice);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(notices, (std::vector<std::string>{kLastActiveTariffText}));

    // The same call on a disabled tariff turns it back on. The new list keeps the order, so ct_day
    // is still at index 1.
    toggleTariffArchived(tariffs, "ct_day", onChange, notice);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0][1].enabled);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(TariffSettingsHandlers, ADialogResultForAnUnknownCategoryMakesANewOne) {
    const TariffDefinition result = tariff("ct_hour", true);
    // With no registry the id ic_missing cannot be found, so the result goes into a new category
    // with an id of its own.
    const InventoryCategory fresh =
        categoryForTariffResult(std::nullopt, "ic_missing", "Электросамокаты", result, false, {});
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^ic_[0-9a-f]{32}$")).match(QString::fromStdString(fresh.id)).hasMatch())
        << fresh.id;
    EXPECT_EQ(fresh.name, "Электросамокаты");
    EXPECT_TRUE(fresh.enabled);
    ASSERT_EQ(fresh.tariffs.size(), 1u);

    InventoryCategoryCatalog registry;
    registry.categories.push_back(fresh);
    TariffDefinition changed = tariff("ct_hour", true);
    changed.regular_price_kopecks = 40000;
    // fresh.id is in the registry, so the stored name wins over the passed one, and replace swaps
    // the tariff of the same id: one remains, at 40000 instead of 30000.
    const InventoryCategory known =
        categoryForTariffResult(registry, fresh.id, "ignored", changed, /*replace=*/true, {});
    EXPECT_EQ(known.id, fresh.id);
    EXPECT_EQ(known.name, "Электросамокаты");
    ASSERT_EQ(known.tariffs.size(), 1u);
    EXPECT_EQ(known.tariffs[0].regular_price_kopecks, 40000);
    // Without replace the result is appended even when its id is already there, so one ct_hour
    // becomes two.
    EXPECT_EQ(tariffsWithResult({tariff("ct_hour", true)}, tariff("ct_hour", true), false).size(), 2u);
}

TEST(TariffSettingsHandlers, ResetAsksFirst) {
    std::vector<std::string> asked;
    bool confirmed = false;
    // confirmed is captured by reference, so the same lambda refuses the first call and agrees to
    // the second.
    auto confirm = [&](const std::string& title, const std::string&, const std::string& cancel, const std::string& ok,
                       const std::string& key) {
        asked.push_back(title + "|" + cancel + "|" + ok + "|" + key);
        return confirmed;
    };
    std::vector<std::vector<TariffDefinition>> changes;
    auto onChange = [&](std::vector<TariffDefinition> next) { changes.push_back(std::move(next)); };
    auto standard = [] { return std::vector<TariffDefinition>{tariff("ct_std", true)}; };
    resetRentalTariffsAction(confirm, standard, onChange);
    EXPECT_TRUE(changes.empty());
    confirmed = true;
    resetRentalTariffsAction(confirm, standard, onChange);
    EXPECT_EQ(asked.at(0), "Вернуть стандартные тарифы?|Отмена|Вернуть стандартные|confirm_reset_rental_tariffs");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].at(0).id, "ct_std");
}

TEST(TariffSettingsHandlers, SingleTariffEditReplacesTheSameId) {
    const std::vector<TariffDefinition> tariffs{tariff("ct_hour", true), tariff("ct_day", true)};
    std::vector<std::vector<TariffDefinition>> changes;
    std::vector<std::string> notices;
    auto onChange = [&](std::vector<TariffDefinition> next) { changes.push_back(std::move(next)); };
    auto notice = [&](const std::string& text) { notices.push_back(text); };
    struct Case {
        const char* name;
        std::optional<TariffDefinition> result;
        bool changed;
    };
    TariffDefinition dearer = tariff("ct_day", true);
    dearer.regular_price_kopecks = 90000;
    TariffDefinition stranger = tariff("ct_week", true);
    // A result whose id the list lacks is dropped, not added: ct_week matches neither ct_hour nor
    // ct_day, so onChange is not called.
    const std::vector<Case> cases = {{"closed without a result", std::nullopt, false},
                                     {"same id replaced in place", dearer, true},
                                     {"unknown id", stranger, false}};
    for (const Case& c : cases) {
        changes.clear();
        editSingleTariffAction(
            tariffs, tariffs[1], [&](const TariffDefinition&) { return c.result; }, onChange, notice);
        EXPECT_EQ(!changes.empty(), c.changed) << c.name;
    }
    changes.clear();
    editSingleTariffAction(
        tariffs, tariffs[1], [&](const TariffDefinition&) { return dearer; }, onChange, notice);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(changes[0].size(), 2u);
    EXPECT_EQ(changes[0][0].id, "ct_hour");
    EXPECT_EQ(changes[0][1].regular_price_kopecks, 90000);
    // Archiving the only active tariff through the dialog is refused.
    const std::vector<TariffDefinition> single{tariff("ct_hour", true), tariff("ct_day", false)};
    changes.clear();
    editSingleTariffAction(
        single, single[0], [&](const TariffDefinition&) { return tariff("ct_hour", false); }, onChange, notice);
    EXPECT_TRUE(changes.empty());
    // notices is not cleared in this test, so a single entry also proves that the cancelled and
    // unknown-id edits above told nothing.
    EXPECT_EQ(notices, (std::vector<std::string>{kLastActiveTariffText}));
}

}  // namespace
}  // namespace nurv
