/*
 * Drives the repair and rental refund flows against the scripted register and checks what was
 * sent, asked and reported. A test sets the register's payment list and answers and the shell's
 * replies, then runs a flow, which takes its register binding, API client and the cashier's
 * answers from the shell. Results are read from the calls the fake register recorded and from the
 * texts the shell kept. Expected refund ids are computed with refundOperationIdFor from subject,
 * payment and amount. Receipts may still be followed after a flow has returned, so some checks
 * wait with spinUntil.
 */
#include "fiscal/receipts/kassa_subject_refund.h"

#include "core/crypto/kassa_refund_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::KassaScriptStep;

// These ids go both into the scripted payment list and into refundId, so a test and the flow
// derive a refund's id from the same parts.
const std::string kRepair = "0d000000-0000-4000-8000-000000000004";
const std::string kCardPayment = "0e000000-0000-4000-8000-000000000001";
const std::string kCashPayment = "0e000000-0000-4000-8000-000000000002";

// The three sides of the refund flow over one recording shell: the terminal
// dialog runs headless, questions answer what the test set, and every
// notice, error and status line is kept.
class RecordingRefundShell final : public KassaCardShell, public KassaReceiptShell, public KassaSubjectRefundShell {
public:
    RecordingRefundShell(Clock& clock, std::shared_ptr<KassaApiClient> client) : clock_(clock), client_(client) {}

    bool hasUiContext() override { return shown; }
    bool windowExists() override { return shown; }
    Clock& clock() override { return clock_; }
    std::shared_ptr<KassaApiClient> makeKassaApiClient() override { return client_; }
    std::string newOperationId() override { return {}; }
    // Runs the dialog's session to its end and hands back its result. The title is recorded before
    // config is moved away.
    QCoro::Task<KassaCardResult> showCardPaymentDialog(TerminalPaymentDialog config,
                                                       std::shared_ptr<KassaApiClient> client) override {
        titles.push_back(config.title);
        // The config takes a raw pointer. The shared_ptr parameter lives in this coroutine's frame
        // until the co_await below has finished, which keeps the client alive for the whole
        // session.
        config.client = client.get();
        RecordingRefundShell* self = this;
        // The terminal hook is looked up at each change, and an unset one is skipped because
        // calling an empty std::function throws. Without a hook the session simply runs on the
        // register's scripted answers.
        std::function<void(TerminalPaymentSession&)> settled = [self](TerminalPaymentSession& session) {
            if (self->terminal) self->terminal(session);
        };
        co_return co_await testing::runTerminalSessionHeadless(std::move(config), clock_, std::move(settled));
    }
    void showGiveBackDialog(const KassaGiveBackNotice&) override {}
    std::optional<std::string> lookupSubjectClientPhone(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    void showNotice(KassaReceiptNotice notice) override { notices.push_back(notice.text); }
    QCoro::Task<bool> askReceiptPrinted() override { co_return true; }
    QCoro::Task<KassaReprintChoice> askReprint(std::string, bool) override { co_return KassaReprintChoice::later; }
    bool isSuperAdmin() override { return superAdmin; }
    void showOperationError(const std::string& title, const std::string& text) override {
        errors.push_back(title + ": " + text);
    }
    void postStatus(const std::string& text) override { statuses.push_back(text); }

    KassaCardShell& cardShell() override { return *this; }
    KassaReceiptShell& receiptShell() override { return *this; }
    // Keeps the external id the flow asked about, or an empty string for a point that has none,
    // then answers with whatever binding the test has set; nullopt plays a point without a
    // register.
    QCoro::Task<std::optional<KassaRegisterBinding>> bindingForPoint(RentalPoint point) override {
        bindingAsked.push_back(point.external_id.value_or(""));
        co_return binding;
    }
    QCoro::Task<bool> askSubjectRefund(std::string subjectKind, std::string text) override {
        questions.push_back(subjectKind + ": " + text);
        co_return refundAnswer;
    }
    QCoro::Task<KassaReprintChoice> askUnprintedRefund(std::string text, bool mayDismiss) override {
        unprintedTexts.push_back(text);
        dismissOffered.push_back(mayDismiss);
        co_return unprintedChoice;
    }

    // The defaults describe a shown window, an ordinary cashier who agrees to the refund, and a
    // bound register. A test changes just the replies it is about.
    bool shown = true;
    bool superAdmin = false;
    bool refundAnswer = true;
    // The first value reappears as point_id in the body of the cash refund.
    std::optional<KassaRegisterBinding> binding = KassaRegisterBinding{"pt_point", "SN-1"};
    KassaReprintChoice unprintedChoice = KassaReprintChoice::later;
    std::function<void(TerminalPaymentSession&)> terminal;
    std::vector<std::string> titles;
    std::vector<std::string> logs;
    std::vector<std::string> notices;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
    std::vector<std::string> bindingAsked;
    std::vector<std::string> questions;
    std::vector<std::string> unprintedTexts;
    std::vector<bool> dismissOffered;

private:
    // Held by reference, so the clock must outlive the shell. It does: the clock belongs to the
    // fixture's base class, which is destroyed after the derived class's members.
    Clock& clock_;
    std::shared_ptr<KassaApiClient> client_;
};

class KassaSubjectRefundTest : public testing::FiscalFixture {
protected:
    // The base constructor has already built the clock and the client by the time the shell is
    // initialised from them.
    KassaSubjectRefundTest() : shell(clock, client) {}
    // The request used by the repair tests; only quiet varies. Its success and nothing texts are
    // the very strings the tests later expect among the statuses.
    static KassaSubjectRefund repairRefund(bool quiet) {
        KassaSubjectRefund refund;
        refund.quiet = quiet;
        refund.successText = "Оплата ремонта возвращена через кассу.";
        refund.nothingText = "Через кассу по этому ремонту возвращать нечего.";
        refund.point = RentalPoint{1, "Центр", std::string("a0a0a0a0-0000-4000-8000-000000000001")};
        refund.subjectPhrase = "за ремонт";
        refund.subjectId = kRepair;
        refund.subjectKind = "repair";
        return refund;
    }
    // One amount fills both the paid and the refundable field, so a refundable of 0 also makes a
    // payment of 0. The purpose is always "repair"; tests about a deposit or a rental overwrite it
    // afterwards.
    static Json payment(const std::string& id, const char* method, std::int64_t refundable) {
        return Json{{"operation_id", id}, {"purpose", "repair"},          {"method", method},
                    {"state", "done"},    {"amount_kopecks", refundable}, {"refundable_kopecks", refundable}};
    }
    // The amount is part of the identity text, so it must be the sum actually refunded: 150000 for
    // the card payment here, not some other part of it. The subject is fixed to the repair, which
    // is why the rental test builds its id by hand.
    static std::string refundId(const std::string& paymentId, std::int64_t kopecks, int attempt = 0) {
        return refundOperationIdFor(kassaRefundIdentityText("repair", kRepair, paymentId, kopecks), attempt);
    }
    // Returns when the flow's own task ends. Receipt notices can come later, so a test that needs
    // them has to wait for them.
    void refund(KassaSubjectRefund request) { run(refundRepairThroughKassa(&shell, std::move(request))); }
    RecordingRefundShell shell;
};

// Card first, then cash: the cashier is asked once with both amounts, the
// card goes back on the terminal under the id derived from the payment and
// the cash as a refund receipt; both are followed to their notices.
TEST_F(KassaSubjectRefundTest, ACardAndACashPaymentGoBackUnderTheirDerivedIds) {
    // The third payment has nothing refundable. It must appear neither in the question nor as a
    // refund.
    kassa.setPayments(Json{{"payments",
                            {payment(kCardPayment, "card", 150000), payment(kCashPayment, "cash", 20000),
                             payment("0e000000-0000-4000-8000-000000000003", "cash", 0)}}});
    const std::string cardId = refundId(kCardPayment, 150000);
    const std::string cashId = refundId(kCashPayment, 20000);
    // The card refund ends as "paid" with its receipt still to be printed, so a receipt answer is
    // scripted as well. The cash refund is answered "done" at once.
    kassa.script(cardId, {KassaScriptStep{"paid", "Completed"}});
    kassa.scriptReceipt({KassaScriptStep{"done"}});
    kassa.script(cashId, {KassaScriptStep{"done"}});
    // Quiet is on, yet the success status is still expected below: being quiet holds back the
    // reports of a stopped flow, not that of a finished one.
    refund(repairRefund(true));

    ASSERT_EQ(shell.questions.size(), 1U);
    // 150000 kopecks read as 1 500 ₽ and 20000 as 200 ₽. The comparison is exact, so the no-break
    // spaces within and after the amounts matter; an ordinary space would fail it.
    EXPECT_EQ(shell.questions[0],
              "repair: Через кассу за ремонт получено: картой 1\u00a0500\u00a0₽, "
              "наличными "
              "200\u00a0₽. "
              "Картой "
              "— "
              "деньги "
              "вернутся на карту через терминал, клиент прикладывает карту. Наличными — выдайте деньги, касса "
              "пробьёт чек возврата.");
    // A single title shows that the terminal dialog was opened for the card alone.
    EXPECT_EQ(shell.titles, std::vector<std::string>{"Возврат оплаты картой"});
    // One notice belongs to the card and one to the cash refund. Both arrive from follows that may
    // outlast the flow, so the recorded calls are examined only after this wait.
    ASSERT_TRUE(testing::spinUntil([&] { return shell.notices.size() == 2; })) << shell.notices.size();
    // The list and the two refunds make three calls at the least; the assertion also guards the
    // indexing that follows.
    ASSERT_GE(kassa.calls().size(), 3U);
    EXPECT_EQ(kassa.calls()[0].kind, "payments");
    EXPECT_EQ(server.requests()[0].target, "/api/v3/kassa/payments?subject_kind=repair&subject_id=" + kRepair);
    // Finds a refund by its id rather than by position, since other calls may stand between the
    // two. It returns null when none was sent, hence the assertions before the pointers are used.
    const auto refundCall = [&](const std::string& id) -> const testing::KassaCall* {
        for (const testing::KassaCall& call : kassa.calls())
            if (call.kind == "refund" && call.operationId == id) return &call;
        return nullptr;
    };
    const testing::KassaCall* card = refundCall(cardId);
    const testing::KassaCall* cash = refundCall(cashId);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(card->body["method"], "card");
    EXPECT_EQ(card->body["amount_kopecks"], 150000);
    EXPECT_EQ(card->body["refund_of"], kCardPayment);
    EXPECT_EQ(card->body["purpose"], "repair");
    EXPECT_EQ(card->body["subject_kind"], "repair");
    EXPECT_EQ(card->body["subject_id"], kRepair);
    EXPECT_EQ(cash->body["method"], "cash");
    EXPECT_EQ(cash->body["amount_kopecks"], 20000);
    EXPECT_EQ(cash->body["refund_of"], kCashPayment);
    EXPECT_EQ(cash->body["point_id"], "pt_point");
    // The card refund's receipt is asked as a first print.
    bool firstPrint = false;
    // The flag starts as false, so a receipt call that was never made fails the check just as one
    // sent with again=true does.
    for (const testing::KassaCall& call : kassa.calls())
        if (call.kind == "receipt" && call.operationId == cardId) firstPrint = call.body["again"] == false;
    EXPECT_TRUE(firstPrint);
    // Comparing the whole vector proves that two refunds give one status between them.
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Оплата ремонта возвращена через кассу."});
    EXPECT_EQ(shell.logs.front(),
              "kassa_refund_card:paid purpose=repair subject=repair:" + kRepair + " operation=" + cardId);
}

// A card refund the cashier gives up stops the run before the cash refund.
TEST_F(KassaSubjectRefundTest, AnAbandonedCardRefundStopsBeforeTheCashRefund) {
    // The cash payment is in the list so that a run which wrongly went on would show up as a
    // second refund call.
    kassa.setPayments(
        Json{{"payments", {payment(kCardPayment, "card", 150000), payment(kCashPayment, "cash", 20000)}}});
    kassa.scriptDefault({KassaScriptStep{"payment_failed", "Canceled"}});
    // Presses the dialog's abandon button as soon as the start has been answered and a change is
    // reported.
    shell.terminal = [](TerminalPaymentSession& session) { session.abandon(); };
    refund(repairRefund(false));
    EXPECT_EQ(kassa.count("refund"), 1U);
    // Call 0 is the payment list, so call 1 is the card refund.
    EXPECT_EQ(kassa.calls()[1].operationId, refundId(kCardPayment, 150000));
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Возврат на карту не сделан."});
    EXPECT_TRUE(shell.errors.empty());
}

// Without a register, with a refused list or with nothing to return the
// flow stops; quietly after a cancellation, with its report otherwise. A
// refusal to return sends nothing.
TEST_F(KassaSubjectRefundTest, StopsWithItsReportUnlessQuiet) {
    // bound chooses between a binding and nullopt, listRefused makes the payment list fail,
    // refundable chooses 5000 kopecks or 0, and answer is the cashier's reply. The two vectors
    // hold the exact reports expected.
    struct Case {
        const char* name;
        bool quiet;
        bool bound;
        bool listRefused;
        bool refundable;
        bool answer;
        std::vector<std::string> errors;
        std::vector<std::string> statuses;
    };
    const std::vector<Case> cases = {
        {"no register",
         false,
         false,
         false,
         true,
         true,
         {"Возврат через кассу недоступен: Касса точки не работает с NURV: верните деньги клиенту вручную."},
         {}},
        {"no register, quiet", true, false, false, true, true, {}, {}},
        {"list refused", false, true, true, true, true, {"Возврат через кассу недоступен: Нет такого ремонта."}, {}},
        {"list refused, quiet", true, true, true, true, true, {}, {}},
        {"nothing refundable",
         false,
         true,
         false,
         false,
         true,
         {},
         {"Через кассу по этому ремонту возвращать нечего."}},
        {"nothing refundable, quiet", true, true, false, false, true, {}, {}},
        {"later", false, true, false, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one shell and one register, so the texts of the previous case have to go
        // before the next is judged.
        shell.errors.clear();
        shell.statuses.clear();
        shell.binding =
            c.bound ? std::optional<KassaRegisterBinding>(KassaRegisterBinding{"pt_point", "SN-1"}) : std::nullopt;
        shell.refundAnswer = c.answer;
        kassa.setPayments(Json{{"payments", {payment(kCashPayment, "cash", c.refundable ? 5000 : 0)}}});
        // The failure is used up by the next list request. Both refused cases have a register
        // bound and therefore make that request; an unbound case would leave the failure waiting
        // for a later one.
        if (c.listRefused) {
            kassa.failNext("payments", FakeResponse::json(422, Json{{"detail", {{"message", "Нет такого ремонта."}}}}));
        }
        // The call log grows across the cases, so each one counts only from its own start.
        const std::size_t before = kassa.calls().size();
        refund(repairRefund(c.quiet));
        EXPECT_EQ(shell.errors, c.errors);
        EXPECT_EQ(shell.statuses, c.statuses);
        std::size_t refunds = 0;
        for (std::size_t i = before; i < kassa.calls().size(); ++i) refunds += kassa.calls()[i].kind == "refund";
        EXPECT_EQ(refunds, 0U);
        // With a register the list is the one call made, even when the cashier says no. Without a
        // register there is none, so the binding is settled before anything is sent.
        EXPECT_EQ(kassa.calls().size() - before, c.bound ? 1U : 0U);
    }
}

// Refunds whose receipts were never printed are offered first; a
// super-administrator may close them without a receipt. A deposit's failed
// refund is not among them.
TEST_F(KassaSubjectRefundTest, UnprintedRefundReceiptsAreResolvedFirst) {
    // Of this payment's two refunds only the first lacks its receipt. The text below names 300 ₽,
    // from 30000 kopecks; counting the finished refund too would give 400 ₽.
    Json paid = payment(kCardPayment, "card", 0);
    paid["refunds"] = Json::array({Json{{"operation_id", "0f000000-0000-4000-8000-000000000001"},
                                        {"kind", "refund"},
                                        {"state", "receipt_failed"},
                                        {"receipt_status", "Unknown"},
                                        {"amount_kopecks", 30000}},
                                   Json{{"operation_id", "0f000000-0000-4000-8000-000000000002"},
                                        {"kind", "refund"},
                                        {"state", "done"},
                                        {"amount_kopecks", 10000}}});
    // The receipt of this refund has failed as well, but its payment is a deposit. Were it
    // included, the text would name another 500 ₽ and a second dismissal would be sent.
    Json deposit = payment(kCashPayment, "cash", 0);
    deposit["purpose"] = "deposit";
    deposit["refunds"] = Json::array({Json{{"operation_id", "0f000000-0000-4000-8000-000000000003"},
                                           {"kind", "refund"},
                                           {"state", "receipt_failed"},
                                           {"amount_kopecks", 50000}}});
    kassa.setPayments(Json{{"payments", {paid, deposit}}});
    shell.superAdmin = true;
    shell.unprintedChoice = KassaReprintChoice::dismiss;
    refund(repairRefund(false));
    ASSERT_EQ(shell.unprintedTexts.size(), 1U);
    // The "Unknown" receipt status brings in the sentences saying that the register did not answer
    // and should be looked at first. The last paragraph, on closing without a receipt, is there
    // because the shell reports a super-administrator.
    EXPECT_EQ(shell.unprintedTexts[0],
              "Клиенту вернули 300\u00a0₽, а чек возврата касса не пробила. "
              "Касса "
              "не "
              "ответила, "
              "пробит "
              "ли "
              "он: "
              "сначала "
              "посмотрите на кассу — если чека нет, пробейте. На терминале нажимайте «Назад», пока не откроется "
              "экран ожидания команд. Если он уже открыт — перезагрузите терминал.\n\n«Чек не нужен» — если чек "
              "пробили на кассе вручную или он не нужен (тестовая оплата): NURV перестанет о нём напоминать.");
    EXPECT_EQ(shell.dismissOffered, std::vector<bool>{true});
    ASSERT_EQ(kassa.count("receipt-dismiss"), 1U);
    // The dismissal is also the last call, so no refund was sent after it.
    EXPECT_EQ(kassa.calls().back().operationId, "0f000000-0000-4000-8000-000000000001");
    // Dismissed; nothing else to return, and no nothing-to-return notice.
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Чек возврата закрыт без печати."});
    // Both payments have 0 refundable, so there is nothing to ask the cashier about.
    EXPECT_TRUE(shell.questions.empty());
}

// The amounts are summed before they are formatted: 12345 + 655 = 13000 kopecks, or 130 ₽, though
// neither is a whole number of roubles by itself. The exact comparison also shows that a "Failed"
// status leaves out the register-did-not-answer sentences and that false leaves out the dismissal
// paragraph.
TEST(KassaUnprintedRefundText, NamesTheTotalAndOffersTheDismissalOnlyToASuperAdministrator) {
    KassaOperation first;
    first.amountKopecks = 12345;
    first.receiptStatus = "Failed";
    KassaOperation second;
    second.amountKopecks = 655;
    const std::string text = kassaUnprintedRefundText({first, second}, false);
    EXPECT_EQ(
        text,
        "Клиенту вернули 130\u00a0₽, а чек возврата касса не пробила. На "
        "терминале "
        "нажимайте "
        "«Назад», "
        "пока "
        "не "
        "откроется экран ожидания команд. Если он уже открыт — перезагрузите терминал.");
    EXPECT_NE(kassaUnprintedRefundText({first}, true).find("«Чек не нужен»"), std::string::npos);
}

// A rental's refund lists the rental's payments, asks "за прокат" and
// reports with the rental's texts; nothing to return is said only aloud.
TEST_F(KassaSubjectRefundTest, ARentalRefundUsesTheRentalsSubjectAndTexts) {
    const std::string rental = "0d000000-0000-4000-8000-000000000007";
    const std::optional<RentalPoint> point =
        RentalPoint{1, "Центр", std::string("a0a0a0a0-0000-4000-8000-000000000001")};
    // The helper writes "repair" as the purpose, so it is replaced to match the rental.
    Json cash = payment(kCashPayment, "cash", 30000);
    cash["purpose"] = "rental";
    kassa.setPayments(Json{{"payments", {cash}}});
    const std::string cashId = refundOperationIdFor(kassaRefundIdentityText("rental", rental, kCashPayment, 30000), 0);
    kassa.script(cashId, {KassaScriptStep{"done"}});
    run(refundRentalThroughKassa(&shell, rental, point));

    EXPECT_EQ(server.requests()[0].target, "/api/v3/kassa/payments?subject_kind=rental&subject_id=" + rental);
    EXPECT_EQ(shell.bindingAsked, std::vector<std::string>{*point->external_id});
    ASSERT_EQ(shell.questions.size(), 1U);
    // rfind with position 0 tests for a prefix: only the beginning of the question is fixed here,
    // and the whole text is printed on failure.
    EXPECT_EQ(
        shell.questions[0].rfind(
            "rental: Через кассу за прокат получено: наличными 300\u00a0₽.", 0),
        0U)
        << shell.questions[0];
    // Makes sure the refund has reached the register before the last call is read as that refund.
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("refund") == 1; }));
    const testing::KassaCall& sent = kassa.calls().back();
    EXPECT_EQ(sent.operationId, cashId);
    EXPECT_EQ(sent.body["subject_kind"], "rental");
    EXPECT_EQ(sent.body["subject_id"], rental);
    EXPECT_EQ(sent.body["purpose"], "rental");
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Оплата проката возвращена через кассу."});

    // Nothing left to return: the notice aloud, silence when quiet.
    kassa.setPayments(Json{{"payments", {payment(kCashPayment, "cash", 0)}}});
    // The same empty list is run twice, so only the quiet argument can account for the difference.
    for (const bool quiet : {false, true}) {
        shell.statuses.clear();
        run(refundRentalThroughKassa(&shell, rental, point, quiet));
        EXPECT_EQ(shell.statuses, quiet ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Через кассу по этому прокату возвращать нечего."});
    }
    // Without a point there is no register to refund through.
    shell.errors.clear();
    // A missing point gives the same error as a point without a binding. The quiet argument is
    // left out, and the error shows that the default is to report.
    run(refundRentalThroughKassa(&shell, rental, std::nullopt));
    EXPECT_EQ(shell.errors, std::vector<std::string>{"Возврат через кассу недоступен: Касса точки не работает с NURV: "
                                                     "верните деньги клиенту вручную."});
}

}  // namespace
}  // namespace nurv
