// The shared cashier and receipt line settings: the personal ИНН check
// (valid, a changed last digit, ten digits), names and lines normalised and
// checked, the code tables, and both dialogs over a record (blanks removed,
// an empty number as null, a code outside its table kept), with screenshots
// light and dark.

#include "fiscal/screens/receipt_settings_dialogs.h"
#include "fiscal/settings/register_receipt_settings.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include "rentals/tariffs/screens/typed_text.h"
#include "support/async_test.h"
#include "support/clock_drive.h"
#include "support/shown_widget.h"
#include "ui_screenshots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A valid twelve-digit number: both check digits computed from the others.
const std::string kValidInn = "500100732259";

using testing::shownWidget;

TEST(RegisterReceiptSettings, PersonalTaxNumbers) {
    // The cases below build on this constant, so the test stops here if it is not valid.
    ASSERT_TRUE(isValidPersonalTaxNumber(kValidInn));
    std::string changed = kValidInn;
    // Moves the last digit by one and wraps 9 to 0, so the text keeps twelve digits and only the
    // check fails: 500100732259 becomes 500100732250.
    changed.back() = changed.back() == '9' ? '0' : static_cast<char>(changed.back() + 1);
    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
    // The number is optional, so empty text passes, and spaces between groups are ignored. Ten
    // digits get the length message. Twelve characters with a letter among them get the check
    // digit message instead.
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {kValidInn, std::nullopt},
        {"5001 0073 2259", std::nullopt},
        {changed, std::string("Контрольные цифры ИНН не сходятся — проверьте его.")},
        {"5001007322", std::string("ИНН человека — 12 цифр.")},
        {"50010073225a", std::string("Контрольные цифры ИНН не сходятся — проверьте его.")},
    };
    for (const Case& c : cases) EXPECT_EQ(validateCashierTaxNumber(c.text), c.message) << c.text;
    EXPECT_FALSE(isValidPersonalTaxNumber(changed));
    // The same twelve digits in full-width form are refused.
    EXPECT_FALSE(isValidPersonalTaxNumber("５００１００７３２２５９"));
}

TEST(RegisterReceiptSettings, NamesAndLines) {
    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
    // Length is checked before the space: "Ив" lacks both but gets the length message. Characters
    // are counted, not bytes: "ИП " is three characters, so 61 more make 64 and pass, and 62 more
    // make 65 and fail. In UTF-8 bytes the passing name would already be 66 long.
    const std::vector<Case> names = {
        {"", std::string("Напишите должность и фамилию.")},
        {"   ", std::string("Напишите должность и фамилию.")},
        {"Ив", std::string("От 3 до 64 символов.")},
        {"Иванов", std::string("Нужен пробел между словами: так их принимает касса.")},
        {"ИП Иванов", std::nullopt},
        {"ИП " + std::string(62, 'x'), std::string("От 3 до 64 символов.")},
        {"ИП " + std::string(61, 'x'), std::nullopt},
    };
    for (const Case& c : names) EXPECT_EQ(validateCashierName(c.text), c.message) << c.text;
    // Outer blanks go, and each inner run, a tab included, becomes one space.
    EXPECT_EQ(normalizedCashierName("  ИП   Иванов \t И. "), "ИП Иванов И.");
    EXPECT_EQ(validateReceiptLineText(" "), std::string("Напишите строку чека."));
    // The limit is inclusive: 128 characters pass and 129 do not.
    EXPECT_EQ(validateReceiptLineText(std::string(128, 'a')), std::nullopt);
    EXPECT_EQ(validateReceiptLineText(std::string(129, 'a')), std::string("Строка чека — до 128 символов."));
    EXPECT_EQ(normalizedReceiptLineText(" Прокат   велосипеда "), "Прокат велосипеда");
    std::vector<std::int64_t> vat;
    for (const ReceiptCode& code : ReceiptVatCodes()) vat.push_back(code.code);
    // Comparing the whole vector fixes the order of the table as well as its codes. Code 3 is not
    // among them, which the receipt line dialog test relies on.
    EXPECT_EQ(vat, (std::vector<std::int64_t>{6, 5, 7, 8, 2, 1}));
    EXPECT_EQ(ReceiptSubjectCodes().front().code, 4);
    EXPECT_EQ(ReceiptPaymentWayCodes().front().code, 4);
}

class ReceiptSettingsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    // Dialogs left open by a test that stopped early are rejected before their parent window goes,
    // and the event loop is drained in between so their tasks can finish. The dark mode flag
    // outlives the window, so it is put back here.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        testing::turnUntilQuiet();
        window.reset();
        setAppDarkMode(false);
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(ReceiptSettingsDialogsTest, TheCashierIsReturnedNormalised) {
    // The record starts with a blank name and a null number. The "extra" field is unknown to the
    // dialog and must come back unchanged.
    const Json data = {{"name", ""}, {"inn", nullptr}, {"extra", 7}};
    testing::StartedTask<std::optional<Json>> editing(buildKassaCashierDialog(window.get(), data));
    auto* name = shownWidget<QLineEdit>(QStringLiteral("kassa-cashier-name"));
    ASSERT_NE(name, nullptr);
    auto* save = shownWidget<QPushButton>(QStringLiteral("kassa-cashier-save"));
    EXPECT_FALSE(save->isEnabled());  // an empty name
    testing::typeText(name, QStringLiteral("Иванов"));
    // "Иванов" is long enough but has no space, so the name error both shows and blocks saving.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(shownWidget<QLabel>(QStringLiteral("kassa-cashier-name-error"))->text(),
              QStringLiteral("Нужен пробел между словами: так их принимает касса."));
    // The field is emptied so that the second name does not join the first.
    name->clear();
    testing::typeText(name, QStringLiteral("  ИП   Иванов  "));
    auto* inn = shownWidget<QLineEdit>(QStringLiteral("kassa-cashier-inn"));
    testing::typeText(inn, QStringLiteral("5001 0073 2259"));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] { return editing.done(); }));
    ASSERT_TRUE(editing.result());
    // The result holds cleaned values, not the typed text: single spaces in the name and the
    // number without its blanks.
    EXPECT_EQ(*editing.result(), (Json{{"name", "ИП Иванов"}, {"inn", kValidInn}, {"extra", 7}}));
}

TEST_F(ReceiptSettingsDialogsTest, AnEmptyNumberIsNullAndAValidOneIsKept) {
    testing::StartedTask<std::optional<Json>> editing(
        buildKassaCashierDialog(window.get(), Json{{"name", "Кассир Петров"}, {"inn", kValidInn}}));
    auto* save = shownWidget<QPushButton>(QStringLiteral("kassa-cashier-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] { return editing.done(); }));
    EXPECT_EQ(editing.result()->at("inn"), kValidInn);
    // The first dialog has finished by now, so the lookups by object name below reach this one.
    testing::StartedTask<std::optional<Json>> clearing(
        buildKassaCashierDialog(window.get(), Json{{"name", "Кассир Петров"}, {"inn", kValidInn}}));
    shownWidget<QLineEdit>(QStringLiteral("kassa-cashier-inn"))->clear();
    shownWidget<QPushButton>(QStringLiteral("kassa-cashier-save"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return clearing.done(); }));
    // A cleared number is stored as null, not as an empty string, and does not block saving.
    EXPECT_TRUE(clearing.result()->at("inn").is_null());
    testing::StartedTask<std::optional<Json>> cancelled(buildKassaCashierDialog(window.get(), Json::object()));
    shownWidget<QPushButton>(QStringLiteral("kassa-cashier-cancel"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return cancelled.done(); }));
    // Cancelling yields no value at all, so a caller can tell it from a saved record.
    EXPECT_FALSE(cancelled.result());
}

TEST_F(ReceiptSettingsDialogsTest, AReceiptLineKeepsACodeOutsideItsTable) {
    // Vat 3 is missing from the table of vat codes, while subject and method 4 are listed.
    const Json data = {{"line", " Прокат  велосипеда "}, {"subject", 4}, {"vat", 3}, {"method", 4}};
    testing::StartedTask<std::optional<Json>> editing(receiptLineDialog(window.get(), "Наличные", data));
    auto* dialog = shownWidget<QDialog>(QStringLiteral("receipt-line-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Строка чека: Наличные"));
    // An index of -1 means that no row is selected: the dialog does not replace the unknown code
    // with a listed one.
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("receipt-line-vat"))->currentIndex(), -1);
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("receipt-line-subject"))->currentText(),
              QStringLiteral("Услуга"));
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("receipt-line-save"));
    // A code outside the table still counts as given, so the line can be saved untouched and vat 3
    // comes back as it was.
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] { return editing.done(); }));
    EXPECT_EQ(*editing.result(), (Json{{"line", "Прокат велосипеда"}, {"subject", 4}, {"vat", 3}, {"method", 4}}));

    // Without a method the line cannot be confirmed until one is picked.
    testing::StartedTask<std::optional<Json>> picking(
        receiptLineDialog(window.get(), "Карта", Json{{"line", "Прокат"}, {"subject", 4}, {"vat", 6}}));
    // The first dialog is finished, so both pointers are looked up again before use.
    dialog = shownWidget<QDialog>(QStringLiteral("receipt-line-dialog"));
    save = dialog->findChild<QPushButton*>(QStringLiteral("receipt-line-save"));
    EXPECT_FALSE(save->isEnabled());
    auto* method = dialog->findChild<QComboBox*>(QStringLiteral("receipt-line-method"));
    method->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the user's pick is signalled by hand.
    emit method->activated(1);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] { return picking.done(); }));
    // The value comes from the picked row's code. Row 0 holds code 4, so a 1 here shows that the
    // second row was taken.
    EXPECT_EQ(picking.result()->at("method"), 1);
}

TEST_F(ReceiptSettingsDialogsTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // Each pass sets the mode, palette and theme before it opens a dialog, and the suffix
        // keeps the light and dark pictures apart.
        setAppDarkMode(dark);
        registerAppPalette(window.get(), dark);
        applyActiveTheme(window.get());
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The ten digits do not pass the number check, so this picture shows the dialog over a
        // record it cannot accept as it stands.
        testing::StartedTask<std::optional<Json>> cashier(
            buildKassaCashierDialog(window.get(), Json{{"name", "ИП Иванов И. И."}, {"inn", "5001007322"}}));
        auto* dialog = shownWidget<QDialog>(QStringLiteral("kassa-cashier-dialog"));
        ASSERT_NE(dialog, nullptr);
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*dialog, QStringLiteral("kassa_cashier_dialog") + suffix));
        // The cashier dialog is closed before the line dialog opens, so that the two are not on
        // screen together.
        dialog->reject();
        testing::StartedTask<std::optional<Json>> line(receiptLineDialog(
            window.get(), "Наличные", Json{{"line", "Прокат велосипеда"}, {"subject", 4}, {"vat", 6}, {"method", 4}}));
        dialog = shownWidget<QDialog>(QStringLiteral("receipt-line-dialog"));
        ASSERT_NE(dialog, nullptr);
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(*dialog, QStringLiteral("kassa_receipt_line_dialog") + suffix));
        dialog->reject();
        // Both tasks have to end inside the pass, because their holders are destroyed with it and
        // the next pass changes the theme.
        ASSERT_TRUE(testing::spinUntil([&] { return cashier.done() && line.done(); }));
    }
}

}  // namespace
}  // namespace nurv
