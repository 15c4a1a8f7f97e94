// The repairs' money fields against the shared table of typed texts, typed
// key by key into the dialog's own field: the split of «Выдать велосипед»,
// the service card's price and the repair form's amounts, read as meant or
// refused with nothing submitted.

#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "repairs/operations/editor/repair_editor_state.h"
#include "repairs/screens/editor/repair_editor_view.h"
#include "repairs/screens/list/bike_issue_dialog.h"
#include "repairs/screens/services/service_card_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

// The visible widget named `name` in any shown window.
template <typename T>
T* shownPart(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (T* found : top->findChildren<T*>(QString::fromUtf8(name)))
            if (found->isVisible()) return found;
    }
    return nullptr;
}

// Cash takes the typed text, the card 100 ₽ of a due of the case's amount
// and 100 ₽: a read amount is split to the kopeck, a refused one holds
// «Выдать» back with "Введите суммы цифрами." (or that the amount is too
// large).
TEST(RepairsTypedMoneyFieldsTest, TheBikeIssueSplit) {
    QWidget host;
    host.resize(600, 600);
    host.show();
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        BikeIssueInputs inputs;
        inputs.repair.id = 7;
        inputs.repair.price = Money::fromKopecks(500000);
        inputs.methods = {"Наличные", "Карта"};
        inputs.defaultMethod = "Наличные";
        inputs.issueDate = *Instant::parseIso8601("2026-03-10T12:00:00");
        inputs.master = "—";
        inputs.amountDue = (c.kopecks ? c.money() : Money::fromKopecks(150000)) + Money::fromKopecks(10000);
        inputs.amountTexts = {"0", "100"};
        StartedTask<std::optional<BikeIssueResult>> issued(
            showBikeIssueAfterRepairDialog(QPointer<QWidget>(&host), inputs));
        ASSERT_TRUE(spinUntil([] { return shownPart<QWidget>("bike-issue-dialog") != nullptr; }));
        auto* cash = shownPart<QLineEdit>("repair-issue-amount:Наличные");
        ASSERT_NE(cash, nullptr);
        typeAmount(cash, c.typed);
        auto* confirm = shownPart<QPushButton>("repair-issue-confirm");
        ASSERT_NE(confirm, nullptr);
        const std::string note = shownPart<QLabel>("repair-issue-split-note")->text().toStdString();
        if (c.empty()) {
            // A method left empty takes nothing: the card's 100 ₽ are short.
            EXPECT_EQ(note, "Не хватает " + formatRublesExact(inputs.amountDue - Money::fromKopecks(10000)) + ".");
            EXPECT_FALSE(confirm->isEnabled());
        } else if (c.kopecks) {
            ASSERT_TRUE(confirm->isEnabled()) << c.label() << " " << note;
            confirm->click();
            ASSERT_TRUE(spinUntil([&] { return issued.done(); })) << c.label();
            ASSERT_TRUE(issued.result()) << c.label();
            EXPECT_EQ(issued.result()->split,
                      (RepairPaymentSplit{{"cash", c.money()}, {"card", Money::fromKopecks(10000)}}))
                << c.label();
            continue;
        } else {
            EXPECT_EQ(note, c.tooLarge ? c.refusal() : std::string("Введите суммы цифрами.")) << c.label();
            EXPECT_FALSE(confirm->isEnabled()) << c.label();
        }
        confirm->click();
        spinPending();
        EXPECT_FALSE(issued.done()) << c.label();
        shownPart<QPushButton>("repair-issue-cancel")->click();
        ASSERT_TRUE(spinUntil([&] { return issued.done(); }));
        EXPECT_EQ(issued.result(), std::nullopt) << c.label();
    }
}

// What was prepaid and what is due read to the kopeck, as the cash
// section writes money: 350,50 and 999,50, never rounded to roubles.
TEST(RepairsTypedMoneyFieldsTest, TheBikeIssueShowsThePrepaymentAndTheDueToTheKopeck) {
    QWidget host;
    host.resize(600, 600);
    host.show();
    BikeIssueInputs inputs;
    inputs.repair.id = 7;
    inputs.repair.price = Money::fromKopecks(135000);
    inputs.repair.paid_amount = Money::fromKopecks(35050);
    inputs.methods = {"Наличные", "Карта"};
    inputs.defaultMethod = "Наличные";
    inputs.issueDate = *Instant::parseIso8601("2026-03-10T12:00:00");
    inputs.master = "—";
    inputs.amountDue = Money::fromKopecks(99950);
    inputs.amountTexts = {"999,50", "0"};
    StartedTask<std::optional<BikeIssueResult>> issued(
        showBikeIssueAfterRepairDialog(QPointer<QWidget>(&host), inputs));
    ASSERT_TRUE(spinUntil([] { return shownPart<QWidget>("bike-issue-dialog") != nullptr; }));
    EXPECT_EQ(shownPart<QLabel>("bike-issue-prepaid")->text().toStdString(), "350,50\u00a0₽");
    EXPECT_EQ(shownPart<QLabel>("bike-issue-due")->text().toStdString(), "999,50\u00a0₽");
    shownPart<QPushButton>("repair-issue-cancel")->click();
    ASSERT_TRUE(spinUntil([&] { return issued.done(); }));
}

// The bike's issue from the list happens when «Выдать» is pressed: the date
// the dialog opened with is no issue date of its own; a repair's closing
// date stays the issue date.
TEST(RepairsTypedMoneyFieldsTest, TheBikeIssueTakesTheMomentOfItsConfirmation) {
    QWidget host;
    host.resize(600, 600);
    host.show();
    testing::FakeClock clock;
    RepairRecord repair;
    repair.price = Money::fromKopecks(50000);
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "a closed repair" : "an open repair");
        repair.closed_at = closed ? std::optional<std::string>("2026-01-01T08:15:00Z") : std::nullopt;
        const BikeIssueInputs inputs = bikeIssueInputs(repair, {"Наличные"}, clock);
        EXPECT_EQ(inputs.dateIsOpening, !closed);
        StartedTask<std::optional<BikeIssueResult>> issued(
            showBikeIssueAfterRepairDialog(QPointer<QWidget>(&host), inputs));
        ASSERT_TRUE(spinUntil([] { return shownPart<QWidget>("bike-issue-dialog") != nullptr; }));
        clock.advance(std::chrono::minutes(3));
        shownPart<QPushButton>("repair-issue-confirm")->click();
        ASSERT_TRUE(spinUntil([&] { return issued.done(); }));
        ASSERT_TRUE(issued.result());
        EXPECT_EQ(issued.result()->issueDate.has_value(), closed);
        if (closed) {
            EXPECT_EQ(*issued.result()->issueDate, *Instant::parseIso8601("2026-01-01T08:15:00Z"));
        }
    }
}

TEST(RepairsTypedMoneyFieldsTest, TheServiceCardPrice) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        auto fields = std::make_shared<ServiceCardFields>();
        fields->name = "Замена камеры";
        int saves = 0;
        ServiceCardDialogInputs inputs;
        inputs.fields = fields;
        inputs.save = [&saves]() -> QCoro::Task<void> {
            ++saves;
            co_return;
        };
        std::unique_ptr<QWidget> form(buildServicePriceItemEditorView(inputs, {}));
        form->show();
        auto* price = form->findChild<QLineEdit*>(QStringLiteral("service-card-price"));
        ASSERT_NE(price, nullptr);
        typeAmount(price, c.typed);
        form->findChild<QPushButton*>(QStringLiteral("service-card-save"))->click();
        spinPending();
        auto* refusal = form->findChild<QLabel*>(QStringLiteral("service-card-price-error"));
        ASSERT_NE(refusal, nullptr);
        if (c.kopecks) {
            EXPECT_EQ(saves, 1) << c.label();
            EXPECT_FALSE(refusal->isVisible()) << c.label();
            EXPECT_EQ(serviceCardRefusal(*fields, {}), std::nullopt) << c.label();
            EXPECT_EQ(readTypedMoney(fields->price), c.roubles()) << c.label();
            continue;
        }
        EXPECT_EQ(saves, 0) << c.label();
        EXPECT_TRUE(refusal->isVisible()) << c.label();
        const std::string shown = c.empty() ? std::string("Введите сумму.") : c.refusal();
        EXPECT_EQ(refusal->text().toStdString(), shown) << c.label();
        EXPECT_EQ(serviceCardRefusal(*fields, {}), shown) << c.label();
    }
}

// A stored service's card shows its price as the other money fields write it,
// and saved unchanged the field reads back to the same kopecks.
TEST(RepairsTypedMoneyFieldsTest, TheServiceCardShowsAStoredPriceInTheFieldForm) {
    ServiceRecord service;
    service.id = 7;
    service.name = "Сборка";
    service.price = Money::fromKopecks(129950);
    auto fields = std::make_shared<ServiceCardFields>(serviceCardFieldsOf(service));
    ServiceCardDialogInputs inputs;
    inputs.fields = fields;
    inputs.save = []() -> QCoro::Task<void> { co_return; };
    std::unique_ptr<QWidget> form(buildServicePriceItemEditorView(inputs, {}));
    form->show();
    auto* price = form->findChild<QLineEdit*>(QStringLiteral("service-card-price"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), QStringLiteral("1\u00a0299,50"));
    EXPECT_EQ(readTypedMoney(fields->price), 1299.5);
}

// The repair form's «Сумма за ремонт» beside 450 ₽ of parts, over the
// editor's own rules as the shell binds them: a refused amount (no amount,
// below 0, past the bound) is told under the field in the reader's words
// and «Итого» shows no figure from it; an empty field is no labour; the
// amount typed again clears the refusal and the total follows it.
TEST(RepairsTypedMoneyFieldsTest, TheRepairFormsLabourAmount) {
    FakeClock clock;
    RepairEditorState state;
    std::optional<RepairRecord> selected;
    std::optional<RentalPoint> point;
    const std::vector<ServiceRecord> services;
    const std::vector<PartStockRecord> parts;
    const std::vector<EmployeeRecord> employees;
    RepairEditorModel model{state, selected, point, services, parts, employees, true};
    std::unique_ptr<RepairEditorView> view;
    const auto inputs = [&state] {
        RepairEditorViewInputs in;
        in.mayCreateOrEdit = true;
        in.labour = state.laborAmountText;
        in.partsAmount = state.partsAmountText;
        in.total = state.totalAmountText;
        in.refusals = repairAmountRefusals(state, false);
        return in;
    };
    RepairEditorViewCallbacks callbacks;
    callbacks.amountEdited = [&](RepairAmountField field, const std::string& text) {
        repairAmountEdited(model, field, text);
        view->setInputs(inputs());
    };
    ClientQueryMatcher matcher = [](std::string_view) { return [](const ClientRecord&) { return false; }; };
    view = std::make_unique<RepairEditorView>(inputs(), callbacks, clock, matcher);
    view->resize(900, 800);
    view->show();
    auto* labour = view->findChild<QLineEdit*>(QStringLiteral("repair-editor-labour"));
    auto* partsField = view->findChild<QLineEdit*>(QStringLiteral("repair-editor-parts-amount"));
    auto* total = view->findChild<QLineEdit*>(QStringLiteral("repair-editor-total"));
    auto* refusal = view->findChild<QLabel*>(QStringLiteral("repair-editor-labour-error"));
    ASSERT_NE(labour, nullptr);
    ASSERT_NE(partsField, nullptr);
    ASSERT_NE(total, nullptr);
    ASSERT_NE(refusal, nullptr);
    typeAmount(partsField, QStringLiteral("450"));
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    for (const TypedMoneyCase& c : cases) {
        typeAmount(labour, c.typed);
        std::optional<std::string> shown;
        QString figure;
        if (c.empty()) {
            figure = QStringLiteral("450");
        } else if (!c.kopecks) {
            shown = c.refusal();
        } else if (*c.kopecks < 0) {
            shown = kNegativeAmountText;
        } else {
            figure = QString::fromStdString(formatEditorAmount(c.money() + Money::fromKopecks(45000)));
        }
        EXPECT_EQ(refusal->isVisible(), shown.has_value()) << c.label();
        if (shown) {
            EXPECT_EQ(refusal->text().toStdString(), *shown) << c.label();
        }
        EXPECT_EQ(total->text(), figure) << c.label();
        EXPECT_EQ(labour->text(), c.typed) << c.label();
        typeAmount(labour, QStringLiteral("900"));
        EXPECT_FALSE(refusal->isVisible()) << c.label();
        EXPECT_EQ(total->text(), QStringLiteral("1350")) << c.label();
    }
}

}  // namespace
}  // namespace nurv::testing
