// A payment method renamed in the control centre against the stand-in: the
// super-administrator renames «Перевод» on «Способы оплаты» and saves it as
// revision 1; the administrator's desk signs in over that catalogue, offers
// the new name in the new-rental form's «Оплата», issues a rental paid by it,
// and the evening report counts that payment under the new name.

#include "core/text/money_format.h"
#include "rentals/screens/form/new_rental_form.h"
#include "reports/evening/evening_report_text.h"
#include "ui/fields/select_field.h"

#include "standin_signed_catalogues.h"

#include <QAbstractButton>

namespace nurv::testing {
namespace {

class StandinPaymentMethodRenameTest : public StandinSignedCataloguesTest {
protected:
    // The open select menu's items.
    static std::vector<QAbstractButton*> shownMenuItems() {
        std::vector<QAbstractButton*> items;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                if (item->objectName().startsWith(QStringLiteral("select-menu-item-")) && item->isVisible())
                    items.push_back(item);
        return items;
    }
    // The reports section's period report once it is loaded.
    const ReportSnapshot* loadedReport() {
        if (!runWhileServed([this] {
                return view->state().selectedSection == AppSection::reports && !view->state().busy &&
                       view->runtime().lists.reportCache().periodReport.has_value();
            }))
            return nullptr;
        return &*view->runtime().lists.reportCache().periodReport;
    }
    // The evening report's figure of the line that starts with `head`.
    std::string eveningFigure(const ReportSnapshot& report, const std::string& head) {
        const std::string text = buildEveningReportText(report, clock);
        const std::size_t at = text.find("\n" + head);
        if (at == std::string::npos) return "(нет строки)";
        const std::size_t from = at + 1 + head.size();
        return text.substr(from, text.find('\n', from) - from);
    }
};

TEST_F(StandinPaymentMethodRenameTest, ARenamedMethodReachesTheRentalFormAndTheEveningReport) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(runWhileServed([] { return currentPaymentMethodCatalog().active; }));
    EXPECT_EQ(paymentMethodName("transfer"), "Перевод");

    // «Каталоги» → «Способы оплаты»: «Перевод» renamed and saved.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::superAdminCenter));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-payment_method")));
    QLineEdit* title = nullptr;
    ASSERT_TRUE(runWhileServed([&] {
        return (title = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-title-pm_transfer"))) != nullptr;
    })) << shownWindows();
    title->setFocus();
    title->selectAll();
    typeInto(title, QStringLiteral("Перевод СБП"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Принимаем по СБП")));
    ASSERT_TRUE(noticeReads(QStringLiteral("Сохранено: ревизия 1.")))
        << labelText(QStringLiteral("nurv-catalog-problem")).toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(paymentMethodName("transfer"), "Перевод СБП");

    // The administrator's desk reads the stored catalogue at its sign-in.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(runWhileServed([] { return paymentMethodName("transfer") == "Перевод СБП"; }));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::reports));
    const ReportSnapshot* before = loadedReport();
    ASSERT_NE(before, nullptr) << shownWindows();
    const Money transferBefore = before->transfer_income_total;

    // «Оплата» of the new rental offers the new name; choosing it pays by
    // transfer.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    ASSERT_NO_FATAL_FAILURE(fillRentalFormInTheWindow(QStringLiteral("2001644"), QStringLiteral("Перевод")));
    auto* form = shownWidget<NewRentalForm>(QStringLiteral("new-rental-form"));
    ASSERT_NE(form, nullptr);
    auto* payment = form->findChild<QWidget*>(QStringLiteral("new-rental-payment"))->findChild<SelectField*>();
    ASSERT_NE(payment, nullptr);
    payment->openSelectFieldMenu();
    std::vector<QAbstractButton*> items;
    ASSERT_TRUE(runWhileServed([&] { return !(items = shownMenuItems()).empty(); }, 100));
    QStringList texts;
    QAbstractButton* renamed = nullptr;
    for (QAbstractButton* item : items) {
        texts << item->text();
        if (item->text() == QStringLiteral("Перевод СБП")) renamed = item;
    }
    EXPECT_FALSE(texts.contains(QStringLiteral("Перевод"))) << texts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_NE(renamed, nullptr) << texts.join(QStringLiteral(" | ")).toStdString();
    click(renamed);
    EXPECT_EQ(form->state().paymentMethod, "Перевод");
    const std::set<std::string> rentalsBefore = localRentals();
    click(shownWidget<QAbstractButton>(QStringLiteral("new-rental-issue")));
    ASSERT_TRUE(
        runWhileServed([] { return shownWidget<NewRentalForm>(QStringLiteral("new-rental-form")) == nullptr; }, 200))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    std::string rental;
    for (const std::string& id : localRentals())
        if (!rentalsBefore.contains(id)) rental = id;
    ASSERT_FALSE(rental.empty());

    // The stand-in holds the payment by its code; the report counts it under
    // the new name, and the old name is gone from the text.
    long long paidByTransfer = 0;
    for (const Json& row : standinRows("cash_operations", "entity_id", rental)) {
        const Json& p = row.at("payload");
        if (row.value("operation", "upsert") != "delete" && p.value("type", "") == "income" &&
            p.value("payment_method", "") == "transfer")
            paidByTransfer += std::llround(p.value("amount", 0.0) * 100);
    }
    ASSERT_GT(paidByTransfer, 0) << standinState()["entities"]["cash_operations"].dump();
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::reports));
    const ReportSnapshot* after = nullptr;
    ASSERT_TRUE(runWhileServed([&] {
        after = loadedReport();
        return after != nullptr && after->transfer_income_total.kopecks() > transferBefore.kopecks();
    })) << (after != nullptr ? after->transfer_income_total.roubles() : -1.0);
    EXPECT_EQ(after->transfer_income_total.kopecks() - transferBefore.kopecks(), paidByTransfer);
    EXPECT_EQ(eveningFigure(*after, "  - Перевод СБП: "), formatRublesExact(after->transfer_income_total));
    EXPECT_EQ(eveningFigure(*after, "  - Перевод: "), "(нет строки)");
}

}  // namespace
}  // namespace nurv::testing
