// The tariff scheme editor dialog: what "Сохранить" answers for an edited
// tariff, the reason it shows instead, and the confirmed removal.

#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"

#include "category_registry_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace nurv::testing {
namespace {

using Mode = NurvRentalTariffBillingMode;

void setText(QDialog& dialog, const char* field, const std::string& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(QString::fromStdString(text));
}

void press(QDialog& dialog, const char* button) {
    auto* found = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(found, nullptr) << button;
    found->click();
}

void chooseMode(QDialog& dialog, Mode mode) {
    auto* modes = dialog.findChild<QComboBox*>(QStringLiteral("tariff-billing-mode"));
    ASSERT_NE(modes, nullptr);
    modes->setCurrentIndex(modes->findData(static_cast<int>(mode)));
}

TEST(TariffSchemeEditorDialogTest, AnEditedTariffIsAnsweredWithItsNewPricesAndKeptTexts) {
    const TariffDefinition hourly = categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 15000, 10000);
    TariffSchemeEditorDialog dialog(hourly, true);
    dialog.show();
    setText(dialog, "tariff-regular-price", "650,50");
    press(dialog, "tariff-editor-save");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.answer().has_value());
    EXPECT_FALSE(dialog.answer()->deleted);
    const TariffFormValues& values = dialog.answer()->values;
    EXPECT_EQ(values.regular_price_kopecks, 65050);
    EXPECT_EQ(values.club_price_kopecks, 50000);
    EXPECT_EQ(values.base_duration_minutes, 60);
    EXPECT_EQ(values.extension_duration_minutes, 30);
    EXPECT_EQ(values.billing_mode, Mode::startedPeriods);
}

TEST(TariffSchemeEditorDialogTest, WrongFieldsKeepTheDialogOpenWithTheReason) {
    struct Case {
        const char* field;
        const char* text;
        bool untilTime;
        const char* reason;
    };
    const Case cases[] = {
        {"tariff-title", "   ", false, "Укажите название тарифа."},
        {"tariff-base-period", "20", false, "Основной период должен быть не меньше 30 минут."},
        {"tariff-club-price", "-5", false, "Проверь клубную цену."},
        {"tariff-finish-time", "25:00", true, "Укажите время окончания в формате ЧЧ:ММ, например 10:30."},
    };
    for (const Case& c : cases) {
        TariffSchemeEditorDialog dialog(categoryTariff("ct_night", 60, 60000, 50000, 30, 15000, 10000), true);
        dialog.show();
        if (c.untilTime) {
            chooseMode(dialog, Mode::untilLocalTime);
            setText(dialog, "tariff-extension-step", "0");
            setText(dialog, "tariff-extension-price", "0");
            setText(dialog, "tariff-extension-club-price", "0");
        }
        setText(dialog, c.field, c.text);
        press(dialog, "tariff-editor-save");
        EXPECT_TRUE(dialog.isVisible()) << c.field;
        EXPECT_FALSE(dialog.answer().has_value()) << c.field;
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("tariff-editor-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text().toStdString(), c.reason) << c.field;
    }
}

TEST(TariffSchemeEditorDialogTest, AnExtrasTariffNeverAllowsBookingAndRemovalNeedsConfirmation) {
    TariffSchemeEditorDialog dialog(categoryTariff("ct_helmet_hourly", 60, 10000, 10000, 60, 5000, 5000), false);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("tariff-booking-allowed")), nullptr);
    QString asked;
    dialog.confirmRemoval = [&asked](const QString& text) {
        asked = text;
        return false;
    };
    press(dialog, "tariff-editor-delete");
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(dialog.answer().has_value());
    EXPECT_TRUE(dialog.isVisible());

    press(dialog, "tariff-editor-save");
    ASSERT_TRUE(dialog.answer().has_value());
    EXPECT_FALSE(dialog.answer()->values.booking_allowed);

    TariffSchemeEditorDialog removed(categoryTariff("ct_helmet_hourly", 60, 10000, 10000, 60, 5000, 5000), false);
    removed.confirmRemoval = [](const QString&) { return true; };
    removed.show();
    press(removed, "tariff-editor-delete");
    ASSERT_TRUE(removed.answer().has_value());
    EXPECT_TRUE(removed.answer()->deleted);
}

}  // namespace
}  // namespace nurv::testing
