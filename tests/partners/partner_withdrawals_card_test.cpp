// The withdrawal requests card and the payout form over the fake server and
// a temporary main database: the partner's own request with its resend and
// closing of a refused attempt, the list's pages, the operator's refusal and
// the payout of a request through the form.

#include "partners/states/partner_withdrawals_card.h"
#include "partners/model/partner_text_formats.h"
#include "partners/states/partner_payout_form.h"
#include "partners/stores/partner_withdrawal_intents.h"

#include "core/sqlite/sqlite_database.h"
#include "partner_fixture.h"
#include "support/sqlite3_cli.h"

#include <vector>

namespace nurv::testing {
namespace {

QCoro::Task<bool> answerWith(bool value) { co_return value; }
QCoro::Task<std::optional<std::string>> reasonOf(std::optional<std::string> reason) { co_return reason; }

// A pending request of 700.00 as the server lists it. The partner id can be changed to make an
// item that does not belong to the card's partner.
Json requestItem(const std::string& id, const std::string& partnerId = kPartnerId) {
    return Json{{"id", id},
                {"partner_id", partnerId},
                {"amount", "700.00"},
                {"state", "pending"},
                {"occurred_at", "2026-12-27T10:00:00Z"}};
}

// Ids start at request-0 on each page. The route ignores the offset, so a second page repeats the
// ids of the first, and the tests count items without expecting them to be distinct.
Json itemsPage(int count) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) items.push_back(requestItem("request-" + std::to_string(i)));
    return Json{{"items", items}};
}

class PartnerWithdrawalsCardTest : public PartnerClientTest {
protected:
    // Builds the card for the partner (staff false) or for the operator (staff true) and replaces
    // each dialog with a hook that answers at once and keeps what it was given. Cards of one test
    // share the client and the database, so an intent left by one card is met by the next.
    std::shared_ptr<PartnerWithdrawalsCard> card(bool staff) {
        PartnerProfile partner;
        partner.id = kPartnerId;
        partner.name = "ИП Кузнецов";
        auto made = makePartnerWithdrawalsCard(client.get(), partner, staff, {{kPointId, "Набережная"}}, true);
        made->clock = &clock;
        // The counter belongs to the fixture, not the card, so two cards in one test do not
        // produce the same operation id.
        made->newId = [this] { return "op-" + std::to_string(++ids); };
        made->confirmRequest = [this](std::string text) {
            questions.push_back(text);
            return answerWith(true);
        };
        // The reason is read when the card asks, so a test can change it between two calls on the
        // same card. An empty optional stands for no reason given.
        made->askRejectionReason = [this] { return reasonOf(reason); };
        // The form is kept but not submitted. A test takes it from forms and submits it itself.
        made->showPayoutForm = [this](std::shared_ptr<PartnerPayoutFormState> form) {
            forms.push_back(form);
            return answerWith(true);
        };
        return made;
    }
    std::string count(const char* table) {
        // The first output line tells whether the table exists and the second holds the row count.
        // For a missing table the second statement fails, one line remains and the answer is "0".
        const std::vector<std::string> lines =
            sqlite3Lines(database->open()->path(), std::string("select count(*) from sqlite_master where name = '") +
                                                       table + "'; select count(*) from " + table);
        return lines.size() == 2 ? lines[1] : std::string("0");
    }
    // The list and the submission share one path and differ in method alone, so loads must not be
    // counted as sends.
    std::size_t posts(const std::string& path) const {
        std::size_t found = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "POST" && request.path == path) ++found;
        return found;
    }
    // Later matches overwrite earlier ones, so the last POST to the path wins. With no match the
    // result is a null JSON value.
    Json lastPost(const std::string& path) const {
        Json body;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "POST" && request.path == path) body = request.json();
        return body;
    }
    void SetUp() override {
        PartnerClientTest::SetUp();
        // Default routes let a card load without each test setting them up: an empty list, and a
        // readiness request that fails. A test that needs other answers replaces the route.
        server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(200, itemsPage(0)));
        server.route("GET", "/api/partner-rentals/payout-readiness", FakeResponse::json(500, Json::object()));
    }

    int ids = 0;
    std::vector<std::string> questions;
    std::optional<std::string> reason;
    std::vector<std::shared_ptr<PartnerPayoutFormState>> forms;
    const std::string postPath = "/api/partner-rentals/withdrawal-requests";
};

TEST_F(PartnerWithdrawalsCardTest, TypedAmountsAreSentWithTwoDecimalsOrRefused) {
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
    };
    // Comma and point both separate kopecks, outer spaces are dropped and missing decimals are
    // filled: "0,5" becomes "0.50". Zero, a third decimal, a minus sign and an empty field are
    // refused.
    const std::vector<Case> cases{{"1500", "1500.00"}, {"0,5", "0.50"},         {" 12.3 ", "12.30"},
                                  {"0", std::nullopt}, {"1.234", std::nullopt}, {"-5", std::nullopt},
                                  {"", std::nullopt}};
    // The answer repeats the operation id and amount but has no occurred_at. It still confirms the
    // request, so the time is not required in the echo.
    server.route("POST", postPath, [](const RecordedRequest& request) {
        Json answer = request.json();
        return FakeResponse::json(200, Json{{"id", answer.at("operation_id")},
                                            {"partner_id", kPartnerId},
                                            {"amount", answer.at("amount")},
                                            {"state", "pending"}});
    });
    for (const Case& c : cases) {
        // A new card per case keeps the error and amount of the last case out of this one. The
        // database is shared, but confirmed requests leave no intent in it.
        auto own = card(false);
        own->amount = c.typed;
        // Earlier cases have posted too, so the check is on the increase and not on the total.
        const std::size_t before = posts(postPath);
        run(submitOwnWithdrawalRequest(own));
        if (c.sent) {
            ASSERT_EQ(posts(postPath), before + 1) << c.typed;
            EXPECT_EQ(lastPost(postPath).value("amount", ""), *c.sent);
            // The question shows the sum as it will be sent, after the typed text was read, so the
            // person confirms "0.50" and not the raw "0,5".
            EXPECT_EQ(questions.back(), "Сумма: " + formatMoneyValueExact(Json(*c.sent)) +
                                            ". Заявка отправится оператору. Деньги ещё не "
                                            "считаются "
                                            "выплаченными.");
            // A confirmed request empties the field, so a second press does not repeat the sum.
            EXPECT_TRUE(own->amount.empty());
        } else {
            EXPECT_EQ(posts(postPath), before) << c.typed;
            EXPECT_EQ(own->error, "Укажи сумму больше нуля с точностью до копейки.");
        }
    }
}

TEST_F(PartnerWithdrawalsCardTest, ARefusedRequestIsResentUnchangedAndItsClosingArchivesIt) {
    server.route("POST", postPath, FakeResponse::json(409, Json{{"detail", {{"code", "partner_agreement_required"}}}}));
    auto own = card(false);
    own->amount = "1500";
    run(submitOwnWithdrawalRequest(own));
    // The store's sentence about the refusal comes first, and the card adds that the attempt may
    // be closed. It can say so because this code is one of those recorded.
    EXPECT_EQ(own->error,
              "Сервер отклонил заявку: договор о партнёрском прокате не подписан. Подпиши договор и отправь заявку "
              "заново. Отклонённую попытку можно закрыть.");
    ASSERT_TRUE(own->pendingIntent.has_value());
    // The saved request is sent again whatever the field now says.
    own->amount = "99";
    run(submitOwnWithdrawalRequest(own));
    ASSERT_EQ(posts(postPath), 2u);
    // Whole bodies are compared, so operation id, amount and time must all be carried over. A new
    // id would make the resend a second request.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);

    // Closing needs the refusal recorded for this intent. It clears the card and the field and
    // moves the stored rows to the archive.
    run(closeRejectedWithdrawalAttempt(own));
    EXPECT_FALSE(own->pendingIntent.has_value());
    EXPECT_TRUE(own->amount.empty());
    EXPECT_EQ(count("partner_withdrawal_archives"), "1");
    EXPECT_EQ(count("partner_withdrawal_intents"), "0");
    EXPECT_EQ(count("partner_withdrawal_rejections"), "0");

    // Nothing left to close.
    run(closeRejectedWithdrawalAttempt(own));
    // The second closing finds no recorded refusal and ends in an error. The archive keeps its
    // single row.
    EXPECT_EQ(own->error, "Подтверждённого отказа нет. Сначала проверь исходную заявку — она могла быть принята.");
    EXPECT_EQ(count("partner_withdrawal_archives"), "1");
}

TEST_F(PartnerWithdrawalsCardTest, ALostAnswerKeepsTheRequestForAResend) {
    // A 502 does not tell whether the server took the request, unlike a 409 with a known code. The
    // wording therefore speaks of an unconfirmed request and of a repeat under the same number.
    server.route("POST", postPath, FakeResponse::json(502, Json::object()));
    auto own = card(false);
    own->amount = "300";
    run(submitOwnWithdrawalRequest(own));
    EXPECT_EQ(own->error,
              "Заявка не подтверждена. Повтор сохранит её сумму и номер. Если сервер отказал из-за реквизитов, "
              "договора или остатка, можно закрыть отклонённую попытку.");
    // Loading the list also restores the kept request into the field, so its "300.00" comes back
    // as "300".
    run(loadPartnerWithdrawalRequests(own));
    // The kept request's amount, as the screen writes amounts.
    EXPECT_EQ(own->amount, "300");
    // The readiness request got a 500 from the default route. The load goes on without it and
    // leaves readiness unset.
    EXPECT_FALSE(own->readiness.has_value());
}

TEST_F(PartnerWithdrawalsCardTest, AFullPageAsksForMoreAndAnotherPartnersItemFailsTheLoad) {
    // 100 items equal the limit in the query, so there may be more. The card cannot know this
    // until it asks for the next page.
    server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(200, itemsPage(100)));
    auto staff = card(true);
    run(loadPartnerWithdrawalRequests(staff));
    EXPECT_TRUE(staff->hasMore);
    // The second argument asks for the next page: the offset is the 100 items already held, and
    // the answer is appended, giving 200. Without the argument the load starts from the beginning.
    run(loadPartnerWithdrawalRequests(staff, true));
    EXPECT_EQ(server.requests().back().target, std::string("/api/partner-rentals/withdrawal-requests?partner_id=") +
                                                   kPartnerId + "&limit=100&offset=100");
    EXPECT_EQ(staff->requests.size(), 200u);

    Json mixed = itemsPage(2);
    // Two items are right and the third names another partner. The whole page is refused, not just
    // that item, and the 200 requests already shown stay in place.
    mixed["items"].push_back(requestItem("foreign", "other-partner"));
    server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(200, mixed));
    run(loadPartnerWithdrawalRequests(staff));
    EXPECT_EQ(staff->error, "Не удалось загрузить заявки. Их статус нужно подтвердить через интернет.");
    EXPECT_EQ(staff->requests.size(), 200u);
}

TEST_F(PartnerWithdrawalsCardTest, ARefusalNeedsAReasonOfThreeCharacters) {
    // The reason is trimmed before it is measured: " ab " has four characters but two that count.
    EXPECT_EQ(withdrawalRejectionReasonError(" ab "), "Укажи причину (не менее 3 символов)");
    EXPECT_FALSE(withdrawalRejectionReasonError("abc").has_value());
    const std::string rejectPath = "/api/partner-rentals/withdrawal-requests/request-7/reject";
    server.route("POST", rejectPath, FakeResponse::json(200, Json{{"state", "rejected"}}));
    auto staff = card(true);
    // The hook returns this short reason as if a dialog had let it through. The card checks it
    // again and sends nothing.
    reason = "ab";
    run(rejectWithdrawalRequest(staff, requestItem("request-7")));
    EXPECT_EQ(posts(rejectPath), 0u);
    reason = "нет";
    run(rejectWithdrawalRequest(staff, requestItem("request-7")));
    ASSERT_EQ(posts(rejectPath), 1u);
    // The request id is in the path, so the body holds the comment and nothing else.
    EXPECT_EQ(lastPost(rejectPath), (Json{{"comment", "нет"}}));
    reason = "нет ../";
    // The reason is long enough here, so what sets this call apart from the accepted one is an id
    // made of path characters. It ends in the general message that the result is not confirmed.
    run(rejectWithdrawalRequest(staff, requestItem("../x")));
    EXPECT_EQ(staff->error, "Результат отказа не подтверждён. Обнови список.");
}

TEST_F(PartnerWithdrawalsCardTest, PayingARequestGoesThroughThePayoutFormWithTheRequestId) {
    const std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
    // The 500 leaves the payout unconfirmed, which the second half of the test builds on.
    server.route("POST", payoutPath, FakeResponse::json(500, Json::object()));
    auto staff = card(true);
    std::vector<std::string> log;
    staff->log = [&log](const std::string& line) { log.push_back(line); };
    run(payWithdrawalRequest(staff, requestItem("request-1")));
    ASSERT_EQ(forms.size(), 1u);
    auto form = forms.back();
    // The request's "700.00" is shown as "700": a whole sum loses its zero kopecks in the field.
    EXPECT_EQ(form->amount, "700");
    // The card was given one point, so the form comes with it already chosen.
    EXPECT_EQ(form->pointId, kPointId);
    // The basis of the payout is a required field, and without it the form would stop before
    // sending.
    form->comment = "Выплата по заявке";
    run(submitPayoutForm(form));
    EXPECT_EQ(form->error,
              "Сервер не подтвердил выплату. Заявка сохранена. Проверь соединение и повтори: сумма и номер операции "
              "останутся прежними.");
    // The fixed sentence stands for the failure; its own text is logged.
    ASSERT_EQ(log.size(), 1u);
    // A result of 0 from rfind with start 0 means the line begins with this prefix. The status 500
    // must follow somewhere in the line, since the person sees only the fixed sentence.
    EXPECT_EQ(log[0].rfind("partner_payout:not_confirmed ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("500"), std::string::npos) << log[0];
    // The form passes the request's id on in the payout's body, which ties the payout to the
    // request it settles.
    EXPECT_EQ(server.requests().back().json().value("withdrawal_request_id", ""), "request-1");
    // Another request waits behind the unconfirmed payout.
    run(payWithdrawalRequest(staff, requestItem("request-2")));
    EXPECT_EQ(staff->error, "Сначала проверь предыдущую выплату в разделе «Выплата партнёру».");
    // The second request was turned away before a form was made, so the count is unchanged.
    EXPECT_EQ(forms.size(), 1u);
    // The same request reopens the form with the stored payout.
    run(payWithdrawalRequest(staff, requestItem("request-1")));
    ASSERT_EQ(forms.size(), 2u);
    // The reopened form carries the operation id of the first attempt. Sending it again repeats
    // that payout and does not start another.
    EXPECT_EQ(forms.back()->intent->operation_id, form->retryBody->value("operation_id", ""));
}

TEST_F(PartnerWithdrawalsCardTest, APayoutWhoseIntentCannotBeStoredSaysNothingWasSavedOrSent) {
    const std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
    // The route would answer 200, so the zero count at the end means that nothing was sent, not
    // that the server refused.
    server.route("POST", payoutPath, FakeResponse::json(200, Json::object()));
    // The result is not needed. The read lets the store set up its table, which must exist before
    // a trigger can be put on it.
    PartnerPayoutIntentStore(*database).listUnconfirmedPayoutIntents(actor, kPartnerId);
    // The trigger fails each insert while the table can still be read, which imitates a full disk
    // at the moment the intent is written. An intent must be stored before its payout is sent,
    // otherwise a lost answer would leave nothing to repeat.
    database->open()->execute(
        "CREATE TRIGGER refuse_payout BEFORE INSERT ON next_partner_payout_intents BEGIN "
        "SELECT RAISE(ABORT, 'database or disk is full'); END");
    auto form = makePartnerPayoutForm(
        "ИП Кузнецов", {{kPointId, "Набережная"}}, std::nullopt, std::nullopt,
        [this](Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); });
    form->clock = &clock;
    form->amount = "1500";
    form->comment = "Выплата за декабрь";
    run(submitPayoutForm(form));
    EXPECT_EQ(form->error,
              "Выплата не записана: заявку не удалось сохранить на этом компьютере, на сервер ничего не "
              "отправлено. Повтори, когда база данных станет доступна.");
    // The form stays open with its fields, so the person can try again once the database works.
    EXPECT_FALSE(form->closedWith.has_value());
    EXPECT_EQ(server.requestCount(payoutPath), 0u);
    // ABORT undoes the statement that fired the trigger, so no partial row remains.
    EXPECT_EQ(database->open()->queryValue("SELECT count(*) FROM next_partner_payout_intents"), Json(0));
}

// A payout's amount taken from a stored intent or a partner's request is
// shown in its field as the screen writes amounts, and sent back to the
// kopeck; a text that reads as no amount stays for the person to mend.
TEST_F(PartnerWithdrawalsCardTest, APrefilledPayoutAmountIsShownAsTheScreenWritesIt) {
    const std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
    // Thousands are parted by a no-break space and kopecks by a comma, always two digits when
    // there are any: "12.3" becomes "12,30". A text that is no amount is left as it stands.
    const struct {
        std::string stored;
        std::string shown;
    } cases[] = {{"1000.50", "1\u00a0000,50"}, {"4500", "4\u00a0500"}, {"12.3", "12,30"}, {"abc", "abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The same stored text reaches the form in two ways, first inside an intent and then
        // inside a partner's request, and both must show it alike.
        PartnerPayoutIntent intent;
        intent.operation_id = "op-stored";
        intent.body = Json{{"operation_id", "op-stored"}, {"point_id", kPointId}, {"amount", c.stored}};
        const auto fromIntent = makePartnerPayoutForm("ИП Кузнецов", {{kPointId, "Набережная"}}, intent, std::nullopt,
                                                      [](Json) -> QCoro::Task<Json> { co_return {}; });
        EXPECT_EQ(fromIntent->amount, c.shown);
        const auto fromRequest = makePartnerPayoutForm(
            "ИП Кузнецов", {{kPointId, "Набережная"}}, std::nullopt, Json{{"id", "wr-1"}, {"amount", c.stored}},
            [this](Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); });
        EXPECT_EQ(fromRequest->amount, c.shown);
        // "abc" stays in the field and fails validation there, so there is nothing to send and the
        // rest of the pass is skipped.
        if (c.stored == "abc") {
            EXPECT_TRUE(validatePartnerPayoutForm(*fromRequest).amount.has_value());
            continue;
        }
        fromRequest->clock = &clock;
        fromRequest->comment = "По заявке партнёра";
        // The 500 of the last pass left its payout stored as unconfirmed, which would stand in the
        // way of this one. Reading through the store first makes sure the table exists before the
        // delete on the first pass.
        PartnerPayoutIntentStore(*database).listUnconfirmedPayoutIntents(actor, kPartnerId);
        database->open()->execute("DELETE FROM next_partner_payout_intents");
        server.route("POST", payoutPath, FakeResponse::json(500, Json::object()));
        run(submitPayoutForm(fromRequest));
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().back().json().value("amount", ""), partnerTypedAmount(c.stored).value_or(""));
    }
}

TEST_F(PartnerWithdrawalsCardTest, ThePayoutFormResendsAfterAFailureAndStartsAnewAfterARefusal) {
    const std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
    // With two points the form makes no choice of its own, so validation can report the missing
    // point.
    auto form = makePartnerPayoutForm(
        "ИП Кузнецов", {{kPointId, "Набережная"}, {"p2", "Парк"}}, std::nullopt, std::nullopt,
        [this](Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); });
    form->clock = &clock;
    form->newId = [this] { return "op-" + std::to_string(++ids); };
    const PartnerPayoutFormErrors empty = validatePartnerPayoutForm(*form);
    EXPECT_EQ(empty.point, "Выбери точку");
    EXPECT_EQ(empty.amount, "Укажи сумму больше нуля, максимум 2 знака после запятой");
    EXPECT_EQ(empty.comment, "Укажи основание выплаты");
    // Submitting runs the same validation and stops there, with no request made.
    run(submitPayoutForm(form));
    EXPECT_EQ(server.requestCount(), 0u);

    form->pointId = kPointId;
    form->comment = "  за декабрь ";
    for (const auto& [typed, sent] : std::vector<std::pair<std::string, std::string>>{
             {"1500", "1500.00"}, {"1500,5", "1500.50"}, {"1500.05", "1500.05"}}) {
        form->amount = typed;
        // A kept body would be sent again with the previous amount, so it is cleared here and each
        // pass sends the amount just typed.
        form->retryBody.reset();
        form->rejected = true;
        PartnerPayoutIntentStore(*database).listUnconfirmedPayoutIntents(actor, kPartnerId);
        // The database also remembers the unconfirmed payout of the last pass, so clearing the
        // form alone is not enough.
        database->open()->execute("DELETE FROM next_partner_payout_intents");
        server.route("POST", payoutPath, FakeResponse::json(500, Json::object()));
        run(submitPayoutForm(form));
        EXPECT_EQ(server.requests().back().json().value("amount", ""), sent);
        // The comment was typed with spaces around it and is sent without them.
        EXPECT_EQ(server.requests().back().json().value("comment", ""), "за декабрь");
    }
    // A failure keeps the body: the retry sends the same operation.
    const std::string kept = form->retryBody->value("operation_id", "");
    // The new amount has no effect yet: the retry sends the kept body under its old id, because
    // the first attempt may have gone through.
    form->amount = "1";
    run(submitPayoutForm(form));
    EXPECT_EQ(server.requests().back().json().value("operation_id", ""), kept);
    // A stated refusal forgets it: the next submit is a new operation.
    server.route("POST", payoutPath,
                 FakeResponse::json(409, Json{{"detail", {{"code", "partner_payout_shift_required"}}}}));
    run(submitPayoutForm(form));
    // A known code is put into words after the fixed beginning. With the refusal certain, the kept
    // body is dropped and a later submit cannot repeat it.
    EXPECT_EQ(form->error, "Выплата не проведена: Для выплаты нужна открытая смена на этой точке.");
    EXPECT_FALSE(form->retryBody.has_value());
    server.route("POST", payoutPath, [](const RecordedRequest& request) {
        const Json body = request.json();
        // The answer repeats the partner and the posted amount and reports the state as applied.
        // The form accepts it and closes.
        return FakeResponse::json(200, Json{{"id", "payout-9"},
                                            {"state", "applied"},
                                            {"partner_id", kPartnerId},
                                            {"amount", body.at("amount")},
                                            {"cash_operation_id", "cash-9"}});
    });
    run(submitPayoutForm(form));
    EXPECT_NE(server.requests().back().json().value("operation_id", ""), kept);
    // The "1" typed before the retry is used now, since this is a new operation built from the
    // fields.
    EXPECT_EQ(server.requests().back().json().value("amount", ""), "1.00");
    // closedWith is an optional: the comparison holds when it is set and true, so a form that is
    // still open would fail it.
    EXPECT_EQ(form->closedWith, true);
}

TEST(PartnerTypedAmountTest, TypedMoneyWithAtMostTwoDecimalsAboveZero) {
    // Spaces and the ruble sign are ignored, and a bare separator is completed: "12." gives
    // "12.00" and ",5" gives "0.50". A comma marks kopecks and not thousands, so "1,234" has three
    // decimals and is refused. Zero in either form is refused as well.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"1500", "1500.00"},
        {"1500,5", "1500.50"},
        {"1500.50", "1500.50"},
        {"12,5", "12.50"},
        {"0.05", "0.05"},
        {" 7 ", "7.00"},
        {"0", std::nullopt},
        {"0,00", std::nullopt},
        {"-5", std::nullopt},
        {"1,234", std::nullopt},
        {"12.", "12.00"},
        {",5", "0.50"},
        {"1 500", "1500.00"},
        {"1500 ₽", "1500.00"},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"4 999,50", "4999.50"},
        // The bound of a typed amount, and past it.
        {"999 999 999,99", "999999999.99"},
        {"1 000 000 000", std::nullopt},
        {"90071992547409.93", std::nullopt},
        {"90071992547409,07", std::nullopt}};
    for (const auto& [typed, money] : cases) EXPECT_EQ(partnerTypedAmount(typed), money) << typed;
}

TEST(PartnerWithdrawalTextsTest, StatesRequisitesAndTheBlockedNotice) {
    EXPECT_EQ(withdrawalStateLabel("pending"), "Ожидает выплаты");
    EXPECT_EQ(withdrawalStateLabel("paid"), "Выплачено");
    EXPECT_EQ(withdrawalStateLabel("rejected"), "Отклонено");
    // A state without a label is shown as the server wrote it, so a new state stays visible.
    EXPECT_EQ(withdrawalStateLabel("approved"), "approved");
    EXPECT_EQ(withdrawalRequisiteLabel("correspondent_account"), "Корр. счёт");
    EXPECT_EQ(withdrawalRequisiteLabel("recipient"), "Получатель");
    EXPECT_EQ(withdrawalRequisiteLabel("swift"), "swift");
    PayoutReadiness readiness;
    // Known codes become phrases joined by "и" in the order received.
    readiness.blockers = {"partner_requisites_required", "partner_agreement_required"};
    EXPECT_EQ(withdrawalBlockedNotice(readiness),
              "Запросить выплату пока нельзя. Нужно заполнить реквизиты и подписать договор.");
    // A code without a phrase is quoted in brackets after a general wording, so the person can
    // still pass it on.
    readiness.blockers = {"partner_balance_frozen"};
    EXPECT_EQ(withdrawalBlockedNotice(readiness),
              "Запросить выплату пока нельзя. Нужно выполнить условие сервера (partner_balance_frozen).");
}

TEST(PartnerWithdrawalTextsTest, TheBlockedNoticeEndsOnceWhateverTheServerSends) {
    struct Case {
        std::vector<std::string> blockers;
        std::string notice;
    };
    // The notice adds its own full stop, so spaces and stops around a server text are cut first: "
    // Реквизиты не заполнены.. " loses both stops. A blocker of " . " comes out empty and is left
    // out, otherwise the sentence would end in a loose "и".
    const std::vector<Case> cases{
        {{"partner_agreement_required"}, "Запросить выплату пока нельзя. Нужно подписать договор."},
        // A server sentence in place of a code keeps its words, not its full stop.
        {{"Договор о партнёрском прокате не подписан."},
         "Запросить выплату пока нельзя. Нужно выполнить условие сервера (Договор о партнёрском прокате не "
         "подписан)."},
        {{"partner_requisites_required", " Реквизиты не заполнены.. "},
         "Запросить выплату пока нельзя. Нужно заполнить реквизиты и выполнить условие сервера (Реквизиты не "
         "заполнены)."},
        // Nothing but stops is no reason to show.
        {{"partner_agreement_required", " . "}, "Запросить выплату пока нельзя. Нужно подписать договор."},
    };
    for (const Case& c : cases) {
        PayoutReadiness readiness;
        readiness.blockers = c.blockers;
        // Printing the first blocker relies on each case having at least one.
        EXPECT_EQ(withdrawalBlockedNotice(readiness), c.notice) << c.blockers.front();
    }
}

TEST_F(PartnerWithdrawalsCardTest, ReadinessBlocksOnlyANewOwnRequest) {
    // Replaces the failing default route, so this card does receive a readiness that forbids new
    // requests.
    server.route("GET", "/api/partner-rentals/payout-readiness",
                 FakeResponse::json(200, Json{{"agreement", Json::object()},
                                              {"can_request_withdrawal", false},
                                              {"blockers", {"partner_requisites_required"}}}));
    auto own = card(false);
    run(loadPartnerWithdrawalRequests(own));
    ASSERT_TRUE(own->readiness.has_value());
    EXPECT_TRUE(withdrawalRequestBlocked(*own));
    // With a request already saved the button repeats it and makes no new one. Blocking it would
    // leave the person unable to learn what became of the first.
    own->pendingIntent = Json{{"amount", "10.00"}};
    EXPECT_FALSE(withdrawalRequestBlocked(*own));
    auto staff = card(true);
    // The operator's card is given the same refusing readiness and is still not blocked, since the
    // check applies to a partner's own request.
    staff->readiness = own->readiness;
    EXPECT_FALSE(withdrawalRequestBlocked(*staff));
}

TEST_F(PartnerWithdrawalsCardTest, NinetyNineRequestsAskForNoMoreAndRequisitesMustBeAnObject) {
    // One item short of the limit of 100 means the list has ended.
    server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(200, itemsPage(99)));
    auto staff = card(true);
    run(loadPartnerWithdrawalRequests(staff));
    EXPECT_EQ(staff->requests.size(), 99u);
    EXPECT_FALSE(staff->hasMore);
    Json page = itemsPage(1);
    // Requisites given as a text and not an object make the item unreadable. The whole load fails,
    // and the 99 requests loaded before remain.
    page["items"][0]["requisites"] = "Сбербанк";
    server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(200, page));
    run(loadPartnerWithdrawalRequests(staff));
    EXPECT_EQ(staff->error, "Не удалось загрузить заявки. Их статус нужно подтвердить через интернет.");
    EXPECT_EQ(staff->requests.size(), 99u);
}

}  // namespace
}  // namespace nurv::testing
