// The refund receipt step against a listing register port and the fake
// clock: a covering rental payment prints without a question; a short
// payment, a failed list and a list that takes longer than 8 s ask, the
// latter two saying that the payments could not be read.

#include "rentals/changes/screens/refund_receipt_step.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"
#include "rentals/screens/signing/no_register_rental_port.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// A listing that hangs does answer in the end, after one minute on the fake clock, so it stands
// for a late reply and not for a lost one.
enum class Listing { answers, fails, hangs };

QCoro::Task<std::vector<RentalKassaSubjectPayment>> listPayments(Listing listing, Clock* clock,
                                                                 std::vector<RentalKassaSubjectPayment> payments) {
    // Thrown inside a coroutine, the error is kept in the task and comes out where the task is
    // awaited, so the port's own call still returns normally.
    if (listing == Listing::fails) throw StateError("Касса недоступна");
    if (listing == Listing::hangs) co_await sleepFor(clock, std::chrono::minutes(1));
    co_return payments;
}

class ListingRegisterPort final : public NoRegisterRentalPort {
public:
    explicit ListingRegisterPort(Clock& clock) : clock_(clock) {}
    QCoro::Task<std::vector<RentalKassaSubjectPayment>> queryCardTerminalOperations(std::string subjectKind,
                                                                                    std::string subjectId) override {
        // Noted before the list starts, so that a listing which fails or hangs still leaves its
        // question on record.
        asked.push_back(subjectKind + ":" + subjectId);
        return listPayments(listing, &clock_, payments);
    }

    Listing listing = Listing::answers;
    // Sums are in kopecks: 30000 covers 300 roubles and not 300.01.
    std::vector<RentalKassaSubjectPayment> payments;
    std::vector<std::string> asked;

private:
    Clock& clock_;
};

TEST(RefundReceiptStepTest, ACoveringRentalPaymentIsNeededToPrintWithoutAQuestion) {
    const std::vector<RentalKassaSubjectPayment> payments = {{"rental", 30000}, {"deposit", 100000}};
    EXPECT_TRUE(registerHasRentalPaymentCovering(payments, Money::fromRoubles(300)));
    // The subject kind matches despite the blanks and the capital letter, and 30000 kopecks cover
    // 299.995 roubles whichever way that is rounded to a kopeck.
    EXPECT_TRUE(registerHasRentalPaymentCovering({{" Rental ", 30000}}, Money::fromRoubles(299.995)));
    // One kopeck above the rental payment is already too much: the deposit's 100000 is not added
    // to make up the difference.
    EXPECT_FALSE(registerHasRentalPaymentCovering(payments, Money::fromRoubles(300.01)));
    EXPECT_FALSE(registerHasRentalPaymentCovering({{"deposit", 100000}}, Money::fromRoubles(300)));
    EXPECT_FALSE(registerHasRentalPaymentCovering({}, Money::fromRoubles(0.01)));
}

TEST(RefundReceiptStepTest, ThePaymentsDecideWhetherTheQuestionComesAndWhatItSays) {
    struct Case {
        const char* name;
        Listing listing;
        std::vector<RentalKassaSubjectPayment> payments;
        bool asks;
        bool unknown;
    };
    // The hanging row carries a payment that would cover the 300 roubles. It must ask all the
    // same, which shows that an answer after the time limit does not count.
    const std::vector<Case> cases = {
        {"covered", Listing::answers, {{"rental", 30000}}, false, false},
        {"a kopeck short", Listing::answers, {{"rental", 29999}}, true, false},
        {"the list failed", Listing::fails, {}, true, true},
        {"no answer within 8 s", Listing::hangs, {{"rental", 30000}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeClock clock;
        ListingRegisterPort port(clock);
        port.listing = c.listing;
        port.payments = c.payments;
        QWidget window;
        window.resize(900, 700);
        window.show();
        // The step is started and not run to its end, because in the asking cases it finishes only
        // after the button in its dialog is clicked below.
        testing::StartedTask<bool> step(
            decideRefundReceipt(QPointer<QWidget>(&window), &port, "r-17", Money::fromRoubles(300), &clock));
        if (c.listing == Listing::hangs) {
            testing::spinPending();
            EXPECT_FALSE(step.done());
            EXPECT_EQ(window.findChild<RefundReceiptPromptDialog*>(), nullptr);
            // Eight seconds reach the step's limit while the list still has 52 of its 60 seconds
            // to sleep.
            clock.advance(std::chrono::seconds(8));
        }
        testing::spinPending();
        EXPECT_EQ(port.asked, std::vector<std::string>{"rental:r-17"});
        auto* dialog = window.findChild<RefundReceiptPromptDialog*>();
        if (!c.asks) {
            ASSERT_TRUE(testing::spinUntil([&] { return step.done(); }));
            EXPECT_TRUE(step.result());
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        bool saysWhy = false;
        // The text is looked for among all labels of the dialog, so the check does not depend on
        // the label's name or place.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            saysWhy = saysWhy || label->text() == refundReceiptPromptText(Money::fromRoubles(300), c.unknown);
        EXPECT_TRUE(saysWhy);
        dialog->findChild<QPushButton*>(QStringLiteral("kassa-cash-refund-no-receipt"))->click();
        ASSERT_TRUE(testing::spinUntil([&] { return step.done(); }));
        EXPECT_FALSE(step.result());
        // The late list still ends (its answer is dropped).
        clock.advance(std::chrono::minutes(1));
        // The clock now stands at 68 s in the hanging case, past the list's 60. The woken
        // coroutine has to finish here, while this pass's clock still exists.
        testing::spinPending();
    }
}

}  // namespace
}  // namespace nurv
