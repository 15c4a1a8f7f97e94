#include "ui/callbacks/tariff_settings_handlers.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace nurv {
namespace {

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

    toggleTariffArchived(tariffs, "ct_hour", onChange, notice);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(notices, (std::vector<std::string>{kLastActiveTariffText}));

    toggleTariffArchived(tariffs, "ct_day", onChange, notice);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0][1].enabled);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(TariffSettingsHandlers, ADialogResultForAnUnknownCategoryMakesANewOne) {
    const TariffDefinition result = tariff("ct_hour", true);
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
    const InventoryCategory known =
        categoryForTariffResult(registry, fresh.id, "ignored", changed, /*replace=*/true, {});
    EXPECT_EQ(known.id, fresh.id);
    EXPECT_EQ(known.name, "Электросамокаты");
    ASSERT_EQ(known.tariffs.size(), 1u);
    EXPECT_EQ(known.tariffs[0].regular_price_kopecks, 40000);
    EXPECT_EQ(tariffsWithResult({tariff("ct_hour", true)}, tariff("ct_hour", true), false).size(), 2u);
}

}  // namespace
}  // namespace nurv
