// The promotion dialog's discount against the shared table of typed amounts,
// typed key by key into its own field: a fixed discount is money, read as
// meant or refused under the field; a percentage refuses what is no number
// in range, never taking it as 0. Nothing is saved on a refusal.

#include "clients/screens/loyalty/promotion_dialog.h"
#include "core/text/money_format.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

struct Saved {
    std::optional<std::string> value;  // the discount_value saved, none when refused
    std::string refusal;               // under the discount's field
};

Saved saveWithDiscount(const QString& type, const QString& typed) {
    PromotionDialog dialog(newPromoCodeForm("5c5c5c5c-0000-4000-8000-00000000000e"), nullptr);
    dialog.show();
    typeAmount(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-name")), QStringLiteral("Лето"));
    typeAmount(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-code")), QStringLiteral("SUMMER"));
    auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("promotion-discount-type"));
    kind->setCurrentIndex(kind->findData(type));
    spinPending();
    typeAmount(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-discount-value")), typed);
    dialog.findChild<QPushButton*>(QStringLiteral("promotion-save"))->click();
    spinPending();
    Saved saved;
    if (dialog.result()) saved.value = dialog.result()->at("policy").at("discount_value").get<std::string>();
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("promotion-discount-error"));
    if (error != nullptr && error->isVisible()) saved.refusal = error->text().toStdString();
    return saved;
}

TEST(PromotionDiscountFieldTest, AFixedDiscountIsMoney) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        const Saved saved = saveWithDiscount(QStringLiteral("fixed"), c.typed);
        if (c.kopecks) {
            ASSERT_TRUE(saved.value) << c.label();
            EXPECT_EQ(*saved.value, formatKopecksTwoDecimals(*c.kopecks)) << c.label();
            EXPECT_EQ(saved.refusal, "") << c.label();
            continue;
        }
        EXPECT_FALSE(saved.value) << c.label();
        EXPECT_EQ(saved.refusal, c.empty() ? std::string("Введите сумму.") : c.refusal()) << c.label();
    }
    const Saved zero = saveWithDiscount(QStringLiteral("fixed"), QStringLiteral("0"));
    EXPECT_FALSE(zero.value);
    EXPECT_EQ(zero.refusal, "Проверь размер скидки.");
}

TEST(PromotionDiscountFieldTest, APercentageRefusesWhatIsNoNumberInRange) {
    const struct {
        QString typed;
        std::optional<std::string> value;
    } cases[] = {
        {QStringLiteral("12,5"), "12.50"},       {QStringLiteral("100"), "100.00"},
        {QStringLiteral("0"), std::nullopt},     {QStringLiteral("100,01"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},   {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("0,005"), std::nullopt}, {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        const Saved saved = saveWithDiscount(QStringLiteral("percent"), c.typed);
        EXPECT_EQ(saved.value, c.value) << c.typed.toStdString();
        EXPECT_EQ(saved.refusal, c.value ? std::string() : std::string("Проверь размер скидки."))
            << c.typed.toStdString();
    }
}

}  // namespace
}  // namespace nurv::testing
