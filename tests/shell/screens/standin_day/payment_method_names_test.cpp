// A payment method the organisation renamed reads its new name in every list,
// summary and report the screens build, while what is chosen and stored stays
// the method's code or default word.

#include "bookings/screens/bookings_list_rules.h"
#include "bookings/screens/new_booking_form_rules.h"
#include "fiscal/sale/repair_money_choices.h"
#include "partners/model/partner_fleet_rules.h"
#include "rentals/changes/corrections/rental_admin_correction_plan.h"
#include "rentals/operations/rules/payment_method_choices.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/screens/edit/rental_edit_dialog_state.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "reports/evening/evening_report_text.h"
#include "shop/history/shop_sale_history_texts.h"
#include "shop/screens/sale_dialog_parts.h"

#include "support/fake_clock.h"
#include "support/scoped_payment_methods.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Searches by the stored value and returns the shown label, so a renamed method is still found
// under its default word. A missing option gives a readable placeholder that fails the comparison
// instead of crashing.
QString optionLabel(const std::vector<ChoiceOption>& options, const QString& value) {
    for (const ChoiceOption& option : options)
        if (option.value == value) return option.label;
    return QStringLiteral("(нет)");
}

std::string choiceLabel(const std::vector<PaymentMethodChoice>& choices, const std::string& code) {
    for (const PaymentMethodChoice& choice : choices)
        if (choice.code == code) return choice.label;
    return "(нет)";
}

std::string repairMoneyLabel(const std::vector<RepairMoneyChoice>& choices, const std::string& code) {
    for (const RepairMoneyChoice& choice : choices)
        if (choice.code == code) return choice.label;
    return "(нет)";
}

// The evening report's line that starts with `head`, without it.
std::string eveningLine(const std::string& head) {
    ReportSnapshot report;
    // The four amounts all differ, so a line that printed another method's total would not match
    // the expected text.
    report.cash_income_total = Money::fromRoubles(700);
    report.card_income_total = Money::fromRoubles(400);
    report.transfer_income_total = Money::fromRoubles(1400.5);
    report.bonus_income_total = Money::fromRoubles(300);
    FakeClock clock(*Instant::parseIso8601("2027-01-02T18:07:30Z"));
    const std::string text = buildEveningReportText(report, clock);
    // The leading line break ties the match to the start of a line. The colon at the end of the
    // head matters too: "  - Перевод: " does not match the line "  - Перевод СБП: ".
    const std::size_t at = text.find("\n" + head);
    if (at == std::string::npos) return "(нет строки)";
    const std::size_t from = at + 1 + head.size();
    // On the last line there is no further line break; npos minus from is then a very large count,
    // which substr cuts to the end of the text.
    return text.substr(from, text.find('\n', from) - from);
}

struct ShownName {
    const char* place;
    // A function rather than a ready string, so the label is worked out at the moment of the
    // check, under the catalogue then in force.
    std::function<std::string()> shown;
    const char* before;  // with the default catalogue
    const char* after;   // with «Перевод» renamed «Перевод СБП»
};

// One entry for each place that shows the method. Most must change with the new name; cash, the
// client balance and the blank method read the same in both passes and show that the renaming
// touches nothing else.
std::vector<ShownName> shownTransferNames() {
    RepairRecord paidRepair;
    paidRepair.payment_status = "paid";
    // Stored as the default word, not the code, so the repairs column has to recognise that form
    // too. The record is captured by value because the entry outlives this function.
    paidRepair.payment_type = "Перевод";
    return {
        {"новый прокат и правка проката, «Оплата»",
         [] { return optionLabel(rentalPaymentChoiceOptions(), QStringLiteral("Перевод")).toStdString(); }, "Перевод",
         "Перевод СБП"},
        {"вечерний отчёт, строка перевода", [] { return eveningLine("  - Перевод СБП: "); }, "(нет строки)",
         "1\u00A0400,50\u00A0₽"},
        {"вечерний отчёт, прежнее имя", [] { return eveningLine("  - Перевод: "); }, "1\u00A0400,50\u00A0₽",
         "(нет строки)"},
        {"вечерний отчёт, наличные", [] { return eveningLine("- Наличные: "); }, "700\u00A0₽", "700\u00A0₽"},
        {"доплата и выплата партнёру, способы",
         [] { return choiceLabel(rentalPaymentMethodChoices(currentPaymentMethodCatalog()), "transfer"); }, "Перевод",
         "Перевод СБП"},
        {"предоплата ремонта, способы", [] { return repairMoneyLabel(repairPrepaymentChoices(), "transfer"); },
         "Перевод", "Перевод СБП"},
        {"ремонты, колонка оплаты", [paidRepair] { return repairPaymentLabel(paidRepair); }, "Перевод", "Перевод СБП"},
        {"ремонт, состав оплаты", [] { return repairPaymentMethodLabel("transfer"); }, "Перевод", "Перевод СБП"},
        {"ремонт, баланс", [] { return repairPaymentMethodLabel("client_balance"); }, "Баланс", "Баланс"},
        {"правка проката, способ", [] { return rentalEditPaymentMethodLabel("transfer"); }, "Перевод", "Перевод СБП"},
        {"правка проката, состав",
         [] {
             // The two composition texts differ in form: this one puts a space between name and
             // amount, the correction's text below a colon and a space.
             return paymentCompositionText({{"transfer", Money::fromRoubles(200)}});
         },
         "Перевод 200\u00A0₽", "Перевод СБП 200\u00A0₽"},
        {"исправление проката, состав",
         [] {
             return describePaymentComposition({{"transfer", Money::fromRoubles(200)}});
         },
         "Перевод: 200\u00A0₽", "Перевод СБП: 200\u00A0₽"},
        {"прокаты, колонка оплаты", [] { return rentalPaymentMethodText("transfer"); }, "Перевод", "Перевод СБП"},
        {"карточка брони, оплата", [] { return paymentMethodShownLabel("Перевод"); }, "Перевод", "Перевод СБП"},
        {"карточка брони, без способа", [] { return paymentMethodShownLabel(" "); }, "Не указано", "Не указано"},
        {"новая бронь, способ предоплаты",
         [] { return optionLabel(bookingPrepaymentOptions(), QStringLiteral("Перевод")).toStdString(); }, "Перевод",
         "Перевод СБП"},
        {"продажа, способ оплаты",
         [] {
             // Compares the stored value and returns the label beside it; comparing labels would
             // find nothing once the method is renamed.
             for (const auto& [label, value] : salePaymentItems())
                 if (value.toString() == QStringLiteral("Перевод")) return label.toStdString();
             return std::string("(нет)");
         },
         "Перевод", "Перевод СБП"},
        {"история продаж, оплата", [] { return shopPaymentLabel("transfer"); }, "Перевод", "Перевод СБП"},
        {"выплаты партнёру, способ", [] { return partnerPaymentMethodLabel(Json("transfer")); }, "Перевод",
         "Перевод СБП"},
        {"брони, фильтр оплаты",
         [] { return optionLabel(bookingPaymentOptions(), QStringLiteral("transfer")).toStdString(); }, "Перевод",
         "Перевод СБП"},
    };
}

TEST(PaymentMethodNames, EveryPlaceReadsTheOrganisationsNameOfTheMethod) {
    // The default names must be checked before the renaming, as the object below stays in force to
    // the end of the test.
    for (const ShownName& name : shownTransferNames()) EXPECT_EQ(name.shown(), name.before) << name.place;
    // Has to be a named object: an unnamed temporary would be destroyed at the end of this
    // statement, before the second pass.
    const ScopedPaymentMethodNames renamed("transfer", "Перевод СБП");
    for (const ShownName& name : shownTransferNames()) EXPECT_EQ(name.shown(), name.after) << name.place;
}

// The name is shown, the key stays: choosing the renamed method stores the
// default word, which every figure by method counts.
TEST(PaymentMethodNames, TheRenamedChoiceKeepsItsStoredWord) {
    const ScopedPaymentMethodNames renamed("transfer", "Перевод СБП");
    NewRentalFormState state;
    // The choice is made by its value, the default word, even though the form now shows "Перевод
    // СБП".
    applyRentalPaymentChoice(state, "Перевод");
    EXPECT_EQ(state.paymentMethod, "Перевод");
    EXPECT_EQ(state.paymentStatus, "paid");
    // Turning the stored status and method back into a choice key must give the same word, or the
    // form could not find its own selection again.
    EXPECT_EQ(rentalPaymentChoiceKey(state.paymentStatus, state.paymentMethod), "Перевод");
    // The second argument differs from the expected code, so getting "transfer" shows that the
    // word was recognised and not replaced by "cash".
    EXPECT_EQ(paymentMethodCode(state.paymentMethod, "cash"), "transfer");
    // This label keeps the default word despite the renaming, unlike paymentMethodShownLabel, so
    // the two are not interchangeable: one suits storing, the other display.
    EXPECT_EQ(paymentMethodRussianLabel("transfer"), "Перевод");
}

}  // namespace
}  // namespace nurv::testing
