// The tariff editors' prices against the shared table of typed amounts,
// typed key by key into each dialog's own field: the scheme editor's four
// prices, the tariff editor's regular price and the club price draft. A
// price is read as meant, or refused under its field with nothing answered.

#include "cache/records/projections/tariff_presets.h"
#include "rentals/tariffs/screens/tariff_editor_dialog.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"

#include "category_registry_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

// Types the case into `field`, presses `save` and checks the refusal line
// `field` + `suffix`: hidden with the amount read, else the refusal with no
// answer (`answered` false).
void expectTypedPrice(QDialog& dialog, const QString& field, const QString& suffix, const char* save,
                      const TypedMoneyCase& c, const std::function<std::optional<std::int64_t>()>& answered) {
    // A tariff's price holds its own bound of 1 000 000 ₽, below that of one
    // typed amount; the amounts between the two are not the typed reader's.
    if (c.kopecks && *c.kopecks > 100'000'000) return;
    auto* edit = dialog.findChild<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    typeAmount(edit, c.typed);
    dialog.findChild<QPushButton*>(QString::fromLatin1(save))->click();
    spinPending();
    auto* error = dialog.findChild<QLabel*>(field + suffix);
    ASSERT_NE(error, nullptr) << field.toStdString();
    const std::string label = c.label() + " in " + field.toStdString();
    if (c.kopecks) {
        EXPECT_FALSE(error->isVisible()) << label;
        EXPECT_EQ(answered(), c.kopecks) << label;
        return;
    }
    EXPECT_TRUE(error->isVisible()) << label;
    EXPECT_EQ(error->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal()) << label;
    EXPECT_EQ(answered(), std::nullopt) << label;
    EXPECT_TRUE(dialog.isVisible()) << label;
}

TEST(TariffPriceFieldsTest, TheSchemeEditorsFourPrices) {
    const std::vector<std::pair<QString, std::int64_t TariffFormValues::*>> prices = {
        {QStringLiteral("tariff-regular-price"), &TariffFormValues::regular_price_kopecks},
        {QStringLiteral("tariff-club-price"), &TariffFormValues::club_price_kopecks},
        {QStringLiteral("tariff-extension-price"), &TariffFormValues::extension_regular_price_kopecks},
        {QStringLiteral("tariff-extension-club-price"), &TariffFormValues::extension_club_price_kopecks}};
    for (const auto& [field, member] : prices) {
        for (const TypedMoneyCase& c : typedMoneyCases()) {
            TariffSchemeEditorDialog dialog(categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 15000, 10000),
                                            true);
            dialog.show();
            expectTypedPrice(dialog, field, QStringLiteral("-error"), "tariff-editor-save", c,
                             [&dialog, member = member]() -> std::optional<std::int64_t> {
                                 if (!dialog.answer()) return std::nullopt;
                                 return dialog.answer()->values.*member;
                             });
        }
    }
}

TEST(TariffPriceFieldsTest, TheTariffEditorsRegularPrice) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        TariffEditorInputs inputs;
        inputs.tariff = defaultRentalTariffCatalog()[0];
        inputs.catalogueId = [] { return std::string("custom_x"); };
        TariffEditorDialog dialog(inputs);
        dialog.show();
        spinPending();
        expectTypedPrice(dialog, QStringLiteral("rental_tariff_regular_price"), QStringLiteral("_error"),
                         "save_rental_tariff", c, [&dialog]() -> std::optional<std::int64_t> {
                             if (!dialog.result()) return std::nullopt;
                             return dialog.result()->tariff.regular_price_kopecks;
                         });
    }
}

TEST(TariffPriceFieldsTest, TheClubPriceDraft) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        ClubPriceDialog dialog(defaultRentalTariffCatalog()[0]);
        dialog.show();
        expectTypedPrice(dialog, QStringLiteral("rental_tariff_club_price"), QStringLiteral("_error"),
                         "save_club_prices", c, [&dialog]() -> std::optional<std::int64_t> {
                             if (!dialog.result()) return std::nullopt;
                             return dialog.result()->club_price_kopecks;
                         });
    }
}

}  // namespace
}  // namespace nurv::testing
