// "Продлить прокат" driven through its controls over a scripted quote: the
// periods' buttons and their limit, the quote's lines, the answer of an older
// request dropped, the failure text, the basis that follows the method, the
// choice it closes with, and the screenshot of a shown quote.

#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "core/base/errors.h"
#include "rentals/changes/extension/rental_extension_rules.h"

#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "change_dialog_shots.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// One bike from 10:00 to 11:00 UTC for 600 ₽; every hour more costs 200 ₽.
RentalExtensionQuote scriptedHourlyQuote(int periods) {
    // The current total stays at 600 while the line grows, so the amount due is 200 for each
    // period. Two periods give a line of 1000, 400 due and a planned end of 13:00 UTC.
    RentalExtensionQuote quote;
    quote.startTime = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    quote.currentPlannedEnd = *Instant::parseIso8601("2026-01-01T11:00:00Z");
    quote.stepMinutes = 60;
    quote.periods = periods;
    quote.newPlannedEnd = quote.currentPlannedEnd + std::chrono::hours(periods);
    quote.currentTotal = Money::fromRoubles(600);
    quote.tariffTitle = "Почасовой";
    RentalItemPriceLine line;
    line.item_id = "item-1";
    line.bike_id = "bike-1";
    line.price = Money::fromRoubles(600 + 200.0 * periods);
    quote.lines.push_back(line);
    return quote;
}

// A QCoro task starts running at once and this one waits for nothing, so the answer is ready when
// the call returns. The tests can therefore read the labels straight after a click, without
// running the event loop.
QCoro::Task<RentalExtensionQuote> answeredExtensionQuote(int periods) { co_return scriptedHourlyQuote(periods); }

QCoro::Task<RentalExtensionQuote> untitledExtensionQuote(int periods) {
    RentalExtensionQuote quote = scriptedHourlyQuote(periods);
    quote.tariffTitle.clear();
    co_return quote;
}

QCoro::Task<RentalExtensionQuote> refusedExtensionQuote(int) {
    // The error is kept in the task and comes out where the task is awaited.
    throw StateError("StateError: У тарифа проката не задан шаг продления.");
    // This line is not reached, but its co_return makes the function a coroutine. Without it the
    // function would be an ordinary one, and the error would leave the call itself instead of the
    // awaited task.
    co_return RentalExtensionQuote{};
}

// The answer for the periods once the gate, held for an hour, is restarted
// with no delay.
QCoro::Task<RentalExtensionQuote> gatedExtensionQuote(QTimer* gate, int periods) {
    // The task holds a plain pointer, so the timer must live as long as the wait does.
    co_await qCoro(gate).waitForTimeout();
    co_return scriptedHourlyQuote(periods);
}

QString extensionLabel(QWidget& dialog, const char* name) {
    auto* label = changeDialogPart<QLabel>(dialog, name);
    // A missing label gives an empty text, so the comparison in the test fails instead of the test
    // crashing.
    return label == nullptr ? QString() : label->text();
}

QPushButton* extensionSegment(QWidget& dialog, int index) {
    QWidget* methods = changeDialogPart<QWidget>(dialog, "rental-extension-method");
    // The search starts at the method control, so segments elsewhere in the dialog are not found.
    // Index 0 is the transfer, 1 is cash and 2 is payment later.
    return methods == nullptr ? nullptr : methods->findChild<QPushButton*>(QStringLiteral("segment-%1").arg(index));
}

TEST(RentalExtensionDialogTest, ThePeriodsAskTheQuoteAndItsLinesAreShown) {
    // Declared before the dialog because the dialog's callback refers to it, so it is destroyed
    // after the dialog.
    std::vector<int> asked;
    RentalExtensionDialog dialog(
        [&asked](int periods) {
            asked.push_back(periods);
            return answeredExtensionQuote(periods);
        },
        kExtensionDialogMaxPeriods);
    auto* less = changeDialogPart<QToolButton>(dialog, "rental-extension-less");
    auto* more = changeDialogPart<QToolButton>(dialog, "rental-extension-more");
    auto* submit = changeDialogPart<QPushButton>(dialog, "rental-extension-submit");
    ASSERT_TRUE(less && more && submit);
    // The constructor already asks for one period, before any button is pressed.
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Продлить прокат"));
    EXPECT_EQ(less->toolTip(), QStringLiteral("Меньше"));
    EXPECT_EQ(more->toolTip(), QStringLiteral("Больше"));
    // At one period there is nothing to take away, so the button is off from the start.
    EXPECT_FALSE(less->isEnabled());
    EXPECT_TRUE(more->isEnabled());
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-periods"), QStringLiteral("1 × 1 ч"));
    // 11:00 UTC is 14:00 in the tests' Moscow time.
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-tariff"), QStringLiteral("Тариф: Почасовой"));
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-current-end"), QStringLiteral("Сейчас до: 01.01 14:00"));
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-new-end"), QStringLiteral("Будет до: 01.01 15:00"));
    // The line costs 800 and 600 was the total before, which leaves 200. The amount is written
    // with a no-break space before the rouble sign, and an ordinary space in the expected text
    // would not match.
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-due"),
              QStringLiteral("К оплате за продление: 200\u00a0₽"));
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-total"),
              QStringLiteral("Итого за прокат: 800\u00a0₽"));
    EXPECT_TRUE(submit->isEnabled());

    // "Больше" up to the dialog's twelve periods, each asking again.
    for (int i = 0; i < 15; ++i) more->click();
    EXPECT_EQ(asked.back(), 12);
    // The first request and eleven clicks make twelve. The other four clicks land on a disabled
    // button, which Qt ignores, so they ask nothing.
    EXPECT_EQ(asked.size(), 12U);
    EXPECT_FALSE(more->isEnabled());
    EXPECT_TRUE(less->isEnabled());
    // Twelve hours after 14:00 is 02:00 on the next day, so the date changes as well.
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-new-end"), QStringLiteral("Будет до: 02.01 02:00"));
    // 12 times 200 is 2400; the thousands are also set apart by a no-break space.
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-due"),
              QStringLiteral("К оплате за продление: 2\u00a0400\u00a0₽"));
    less->click();
    // Going back down asks the quote again, although eleven periods were already answered on the
    // way up.
    EXPECT_EQ(asked.back(), 11);
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-periods"), QStringLiteral("11 × 1 ч"));

    // A title-less tariff shows no tariff line.
    RentalExtensionDialog untitled([](int periods) { return untitledExtensionQuote(periods); },
                                   kExtensionDialogMaxPeriods);
    // The dialog is not shown in this test, so isVisible() would be false for every part of it.
    // isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(changeDialogPart<QLabel>(untitled, "rental-extension-tariff")->isHidden());
}

TEST(RentalExtensionDialogTest, AnOlderRequestsAnswerIsDropped) {
    // The list owns the timers the waiting coroutines point to. Holding them by unique_ptr keeps
    // their addresses when the list grows, and declaring the list before the dialog makes it
    // outlive the dialog.
    std::vector<std::unique_ptr<QTimer>> gates;
    RentalExtensionDialog dialog(
        [&gates](int periods) {
            gates.push_back(std::make_unique<QTimer>());
            // A single-shot timer becomes inactive once it fires, and the wait for the older
            // answer below relies on that.
            gates.back()->setSingleShot(true);
            gates.back()->start(std::chrono::hours(1));
            return gatedExtensionQuote(gates.back().get(), periods);
        },
        kExtensionDialogMaxPeriods);
    auto* progress = changeDialogPart<QProgressBar>(dialog, "rental-extension-progress");
    auto* submit = changeDialogPart<QPushButton>(dialog, "rental-extension-submit");
    ASSERT_TRUE(progress && submit);
    // While the first request is held, the progress bar is on, confirming is off, and the periods
    // have no step length yet.
    EXPECT_FALSE(progress->isHidden());
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-periods"), QStringLiteral("1 ×"));
    // This starts a second request, for two periods, while the first is still waiting, so gates[0]
    // belongs to one period and gates[1] to two.
    changeDialogPart<QToolButton>(dialog, "rental-extension-more")->click();
    ASSERT_EQ(gates.size(), 2U);
    // The newer answer first, then the older one: the newer stays.
    gates[1]->start(0);
    ASSERT_TRUE(spinUntil([&] { return dialog.state().quote.has_value(); }));
    gates[0]->start(0);
    // The inactive timer shows that the older gate has fired. The pending events are then run too,
    // so the checks below come after the older answer had its chance to replace the quote.
    ASSERT_TRUE(spinUntil([&] { return !gates[0]->isActive(); }));
    spinPending();
    ASSERT_TRUE(dialog.state().quote);
    // Two periods from 14:00 end at 16:00. If the older answer had won, this would be one period
    // ending at 15:00.
    EXPECT_EQ(dialog.state().quote->periods, 2);
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-new-end"), QStringLiteral("Будет до: 01.01 16:00"));
    EXPECT_TRUE(progress->isHidden());
    EXPECT_TRUE(submit->isEnabled());
}

TEST(RentalExtensionDialogTest, AFailedQuoteIsShownAndCannotBeConfirmed) {
    RentalExtensionDialog dialog([](int periods) { return refusedExtensionQuote(periods); },
                                 kExtensionDialogMaxPeriods);
    auto* failure = changeDialogPart<QLabel>(dialog, "rental-extension-failure");
    ASSERT_NE(failure, nullptr);
    // The refusal is ready as soon as the task is awaited, so the failure already shows after
    // construction.
    EXPECT_FALSE(failure->isHidden());
    // The "StateError: " at the start of the thrown text is not shown.
    EXPECT_EQ(failure->text(), QStringLiteral("У тарифа проката не задан шаг продления."));
    EXPECT_TRUE(changeDialogPart<QProgressBar>(dialog, "rental-extension-progress")->isHidden());
    // The quote's block is hidden as a whole, so no amounts or dates appear beside the failure.
    EXPECT_TRUE(changeDialogPart<QWidget>(dialog, "rental-extension-quote")->isHidden());
    EXPECT_FALSE(changeDialogPart<QPushButton>(dialog, "rental-extension-submit")->isEnabled());
    EXPECT_EQ(extensionLabel(dialog, "rental-extension-periods"), QStringLiteral("1 ×"));
}

TEST(RentalExtensionDialogTest, TheBasisFollowsTheMethodAndTheChoiceCarriesBoth) {
    RentalExtensionDialog dialog([](int periods) { return answeredExtensionQuote(periods); },
                                 kExtensionDialogMaxPeriods);
    auto* basis = changeDialogPart<QLineEdit>(dialog, "rental-extension-basis");
    auto* submit = changeDialogPart<QPushButton>(dialog, "rental-extension-submit");
    ASSERT_TRUE(basis && submit);
    EXPECT_EQ(basis->text(), QStringLiteral("Клиент оплатил продление переводом"));
    EXPECT_EQ(basis->maxLength(), 500);
    ASSERT_NE(extensionSegment(dialog, 1), nullptr);
    EXPECT_EQ(extensionSegment(dialog, 1)->text(), QStringLiteral("Наличные"));
    EXPECT_TRUE(extensionSegment(dialog, 0)->property("selected").toBool());
    // The field still holds the default text for a transfer, so switching to cash replaces it.
    extensionSegment(dialog, 1)->click();
    EXPECT_EQ(basis->text(), QStringLiteral("Клиент оплатил продление наличными"));
    EXPECT_EQ(dialog.state().paymentMethod, std::optional<std::string>("cash"));
    EXPECT_TRUE(extensionSegment(dialog, 1)->property("selected").toBool());
    // An edited basis stays when the method changes; a blank one disables.
    basis->setText(QStringLiteral("  Пункт 4 договора "));
    extensionSegment(dialog, 2)->click();
    EXPECT_EQ(extensionSegment(dialog, 2)->text(), QStringLiteral("Позже"));
    // The field keeps the spaces as typed; they are trimmed only in the choice the dialog closes
    // with.
    EXPECT_EQ(basis->text(), QStringLiteral("  Пункт 4 договора "));
    EXPECT_FALSE(dialog.state().paymentMethod);
    // setText() emits textChanged but not textEdited, so the button's state must follow a signal
    // that also covers text set by code.
    basis->setText(QStringLiteral("   "));
    EXPECT_FALSE(submit->isEnabled());
    basis->setText(QStringLiteral("  Пункт 4 договора "));
    // The new request must leave the basis and the method alone: the choice below carries the
    // edited text, no method, and the quote for two periods.
    changeDialogPart<QToolButton>(dialog, "rental-extension-more")->click();
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.choice());
    EXPECT_EQ(dialog.choice()->basis, "Пункт 4 договора");
    EXPECT_FALSE(dialog.choice()->paymentMethod);
    EXPECT_EQ(dialog.choice()->quote.periods, 2);

    // This dialog has a ready quote and the default basis, so it could have been confirmed;
    // cancelling must still leave no choice.
    RentalExtensionDialog cancelled([](int periods) { return answeredExtensionQuote(periods); },
                                    kExtensionDialogMaxPeriods);
    changeDialogPart<QPushButton>(cancelled, "rental-extension-cancel")->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled.choice());
}

TEST(RentalExtensionDialogTest, TheRentalsOwnPaymentMethodIsProposed) {
    struct Case {
        std::string paymentType;
        int segment;
        std::optional<std::string> method;
        QString basis;
    };
    const QString byTransfer = QStringLiteral("Клиент оплатил продление переводом");
    const QString byCash = QStringLiteral("Клиент оплатил продление наличными");
    // The payment type is recognised by its code or its Russian word, with outer spaces ignored.
    // An empty type falls back to the transfer, just as the card does.
    const Case cases[] = {
        {"cash", 1, "cash", byCash},
        {" Наличные ", 1, "cash", byCash},
        {"transfer", 0, "transfer", byTransfer},
        {"Перевод", 0, "transfer", byTransfer},
        {"card", 0, "transfer", byTransfer},  // no card segment: a transfer
        {"", 0, "transfer", byTransfer},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, because the payment type is passed to the constructor, after
        // the parent.
        RentalExtensionDialog dialog([](int periods) { return answeredExtensionQuote(periods); },
                                     kExtensionDialogMaxPeriods, nullptr, c.paymentType);
        ASSERT_NE(extensionSegment(dialog, c.segment), nullptr) << c.paymentType;
        EXPECT_TRUE(extensionSegment(dialog, c.segment)->property("selected").toBool()) << c.paymentType;
        // The basis must match the proposed method from the start, without a click on a segment.
        EXPECT_EQ(changeDialogPart<QLineEdit>(dialog, "rental-extension-basis")->text(), c.basis) << c.paymentType;
        auto* submit = changeDialogPart<QPushButton>(dialog, "rental-extension-submit");
        ASSERT_TRUE(submit != nullptr && submit->isEnabled()) << c.paymentType;
        // Submitting without touching the method shows that the proposal reaches the choice and is
        // not merely marked on the segment.
        submit->click();
        ASSERT_TRUE(dialog.choice()) << c.paymentType;
        EXPECT_EQ(dialog.choice()->paymentMethod, c.method) << c.paymentType;
    }
}

TEST(RentalExtensionDialogTest, Screenshot) {
    shootChangeDialog(QStringLiteral("rental_extension_dialog"), [](QWidget* window) {
        auto dialog = std::make_unique<RentalExtensionDialog>(
            [](int periods) { return answeredExtensionQuote(periods); }, kExtensionDialogMaxPeriods, window);
        // One step more and a change to cash, so the picture shows two periods with 400 due and
        // the basis for cash.
        changeDialogPart<QToolButton>(*dialog, "rental-extension-more")->click();
        extensionSegment(*dialog, 1)->click();
        // The helper takes any QDialog, so ownership passes on through the base type; the virtual
        // destructor of QObject makes deleting it that way valid.
        return std::unique_ptr<QDialog>(std::move(dialog));
    });
}

}  // namespace
}  // namespace nurv::testing
