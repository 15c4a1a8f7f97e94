// The partner money dialogs driven by their keys: the settlements journal
// pages and its balance line, the payout dialog (one point chosen at once,
// the amount of a request read-only, a lost answer locking the fields for an
// unchanged resend, a refusal unlocking them), the payout requests in the
// partner's own view (a blocked request, a refused one recorded and closed
// into the archive) and in the operator's view; screenshots light and dark.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "partners/screens/partner_payout_dialog.h"
#include "partners/screens/partner_settlements_journal.h"
#include "partners/screens/partner_withdrawal_alert_dialog.h"
#include "partners/screens/partner_withdrawal_requests_view.h"
#include "partners/states/partner_agreement_editor.h"
#include "partners/stores/partner_payout_intents.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/queued_before_direct.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "dialog_screenshots.h"
#include "partner_fixture.h"
#include "support/partner_routes.h"
#include "support/sqlite3_cli.h"
#include "support/typed_money_cases.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <deque>
#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// Types at the cursor and does not clear the field, so repeated calls build one text: "за"
// followed by " декабрь" leaves "за декабрь". The letter travels as the event's text and the key
// code stays unknown, which lets Cyrillic through. Focus is set first, as a user's click into the
// field would do.
void typeInto(QWidget* widget, const QString& text) {
    widget->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Presses the centre of the widget through real mouse events, so the widget's own handling runs.
// The enabled check makes a press on a locked button fail here with the button's name instead of
// later as a missing result. A failed ASSERT leaves just this helper, and the calling test goes
// on.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Finds a shown widget by object name in any visible window, for dialogs that a test did not open
// itself and has no pointer to. It returns null until such a widget is up, so callers poll it
// inside spinUntil and take the pointer from the condition.
template <typename T = QWidget>
T* shownChild(const QString& name) {
    // Windows are tried in turn. findChild gives one match per window, and if that match is hidden
    // the search goes on to the next window and does not look for a second match in the same one.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        // The window itself is compared first, because findChild looks at descendants and would
        // miss a dialog that carries the name itself.
        if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
        if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
    }
    return nullptr;
}

// The dialog rendered on the page background, as name_light/_dark.png.
void renderDialog(QDialog& dialog, const QString& name) {
    // Pending events run first, so that layout and text changes made just before the call are in
    // the picture.
    spinPending();
    // The image is 40 pixels larger than the dialog both ways and the dialog is drawn at (20, 20),
    // which leaves an even margin of 20 pixels on every side.
    QImage image(dialog.size() + QSize(40, 40), QImage::Format_ARGB32);
    image.fill(currentAppColors().pageBackground);
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground keeps the dialog's own window background from
    // being painted over the page colour filled in above.
    dialog.render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    // The painter has to let go of the image before it is saved, so that the drawing is complete
    // in the file.
    painter.end();
    EXPECT_TRUE(image.save(screenshotPath(name)));
}

// Makes operation number n with values derived from n, so that pages are repeatable and mixed. The
// remainders keep the date well formed: the day runs from 01 to 09 and the hour from 10 to 19. For
// n = 3 this gives a payout at 2026-12-04T13:30:00 of -1500.00; for n = 102 it gives an annulment
// at 2026-12-04T12:30:00.
Json settlementOperation(int n) {
    static const char* kinds[] = {"rental_payment", "rental_refund", "rental_annulment", "payout", "manual_fix"};
    Json operation{{"kind", kinds[n % 5]},
                   {"occurred_at", "2026-12-0" + std::to_string(1 + n % 9) + "T1" + std::to_string(n % 10) + ":30:00"},
                   {"amount", n % 5 == 3 ? "-1500.00" : "1200.00"},
                   {"partner_amount", n % 5 == 3 ? "-1500.00" : "600.00"},
                   {"share_bps", 5000},
                   {"terms_version", 2}};
    // The annulment block goes with the annulment kind, which is index 2 of the kinds; the other
    // four kinds are left without the key.
    if (n % 5 == 2) operation["annulment"] = {{"reason_label", "Ошибка при оформлении"}};
    return operation;
}

// Builds a page of count operations numbered from first: 37 from 100 gives numbers 100 to 136. The
// two balances are fixed and not summed from the items, and total and complete are set
// independently of count, so a test can combine a short page with a larger total or with an
// unconfirmed balance.
PartnerSettlementPage settlementPage(int count, std::optional<std::int64_t> total, bool complete, int first = 0) {
    PartnerSettlementPage page;
    page.opening_outstanding = "4300.00";
    page.closing_outstanding = "2500.00";
    page.complete = complete;
    page.total = total;
    for (int i = 0; i < count; ++i) page.items.push_back(settlementOperation(first + i));
    return page;
}

// Hands out the queued pages in order, whatever offset was asked for. The queue must not be empty,
// since front() on an empty deque is undefined. The shared pointer is taken by value, so the
// coroutine holds its own reference to the queue and does not depend on the captures of the lambda
// that started it.
QCoro::Task<PartnerSettlementPage> pageFrom(std::shared_ptr<std::deque<PartnerSettlementPage>> pages,
                                            std::int64_t /*offset*/) {
    PartnerSettlementPage page = pages->front();
    pages->pop_front();
    co_return page;
}

// Gives the tests a shown parent window and ready-made forms and cards over the client, server,
// database and clock of the base fixture. The forms and cards capture this fixture in their
// callbacks, so they must not be used after the test has ended.
class PartnerMoneyDialogsTest : public PartnerClientTest {
protected:
    void SetUp() override {
        PartnerClientTest::SetUp();
        window.resize(1280, 860);
        registerAppPalette(&window, false);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    }
    // A failed ASSERT leaves the test early with its dialog still open, so visible dialogs are
    // rejected here. The events this causes are run while the client and server of the base still
    // exist, which is why the base's TearDown comes last. The colour set is shared by the whole
    // process and would otherwise stay dark for the next test.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        setAppDarkMode(false);
        PartnerClientTest::TearDown();
    }
    PartnerProfile partner() const {
        PartnerProfile made;
        made.id = kPartnerId;
        made.name = "ИП Кузнецов";
        return made;
    }
    // Builds the form the way an opening of the payout screen would: it first looks in the store
    // for an unconfirmed payout of this actor and partner and passes the first one on. A second
    // call after an unanswered payout therefore gives a form that starts pending, while after a
    // confirmed or refused one it starts empty.
    std::shared_ptr<PartnerPayoutFormState> payoutForm(std::vector<PartnerPayoutPoint> points,
                                                       std::optional<Json> request = std::nullopt) {
        std::optional<PartnerPayoutIntent> saved;
        const std::vector<PartnerPayoutIntent> intents =
            PartnerPayoutIntentStore(*database).listUnconfirmedPayoutIntents(actor, kPartnerId);
        if (!intents.empty()) saved = intents.front();
        // The sender posts through the real client to the fake server, so the tests can compare
        // the bodies that were actually sent.
        auto form = makePartnerPayoutForm(
            "ИП Кузнецов", std::move(points), saved, std::move(request),
            [this](Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); });
        // The test's clock replaces real time, so the moment written into a payout changes when a
        // test advances it and not between two quick steps.
        form->clock = &clock;
        // The counter belongs to the fixture and is also used by requestsCard, so it goes on
        // rising across the forms of one test and two operations get different ids. The first
        // payout id ends in 1.
        form->newId = [this] { return "7c0d5f9e-2222-4a2b-8c3d-00000000000" + std::to_string(++ids); };
        return form;
    }
    // With staff false this is the partner's own card, with an amount to request; with staff true
    // it is the operator's, with pay and reject buttons. The last argument is the opposite of
    // staff, so the two cannot be set apart from each other here.
    std::shared_ptr<PartnerWithdrawalsCard> requestsCard(bool staff) {
        auto card = makePartnerWithdrawalsCard(client.get(), partner(), staff, {{kPointId, "Набережная"}}, !staff);
        card->clock = &clock;
        card->newId = [this] { return "9a1d5f9e-3333-4a2b-8c3d-00000000000" + std::to_string(++ids); };
        return card;
    }
    // Reads the database by its file path. A row comes back as one line of text with its columns
    // joined by "|", and several statements in one string give their lines one after another, so
    // counts are compared as strings such as "1".
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Counts exact matches of method and path since the start of the test. The path has no query
    // string; that is found in the request's target. Tests with several rounds have to compare
    // with a count taken beforehand.
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path == path) ++n;
        return n;
    }

    QWidget window;
    // Last number given out by newId; it is raised before use, so the first id takes 1.
    int ids = 0;
    std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
};

// Follows one journal from a first page of 100 operations to its end. Neither page states a total,
// so the button for more has to be decided without one: it is shown after the first 100 and gone
// after the 37 that follow, which makes 137.
TEST_F(PartnerMoneyDialogsTest, TheJournalPagesOnAndShowsBalancesOnlyWhenComplete) {
    auto pages = std::make_shared<std::deque<PartnerSettlementPage>>();
    // The continuation starts at number 100, right after the 0 to 99 of the first page.
    pages->push_back(settlementPage(37, std::nullopt, true, 100));
    auto state = makePartnerSettlementsJournalState("ИП Кузнецов", settlementPage(100, std::nullopt, true),
                                                    [pages](std::int64_t offset) { return pageFrom(pages, offset); });
    state->periodText = "01.03.2026 — 15.03.2026";
    auto* journal = new PartnerSettlementsJournal(state, &window);
    journal->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(journal));
    EXPECT_EQ(journal->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text(),
              QStringLiteral("Расчёты · ИП Кузнецов"));
    EXPECT_EQ(journal->findChild<QLabel*>(QStringLiteral("settlements-period"))->text(),
              QStringLiteral("Период: 01.03.2026 — 15.03.2026"));
    EXPECT_EQ(journal->findChild<QLabel*>(QStringLiteral("settlements-balance-0"))->text(),
              QStringLiteral("Сальдо на начало периода: 4\u00a0300\u00a0₽"));
    EXPECT_EQ(journal->findChild<QLabel*>(QStringLiteral("settlements-balance-1"))->text(),
              QStringLiteral("Сальдо на конец периода: 2\u00a0500\u00a0₽"));
    // The operations are built as they come into view, not all at once.
    EXPECT_LT(journal->builtOperations(), 100);
    auto* more = journal->findChild<QPushButton*>(QStringLiteral("settlements-more"));
    ASSERT_TRUE(more->isVisible());
    click(more);
    // The page arrives through the event loop, so the count is read after loading has ended and
    // not right after the click.
    ASSERT_TRUE(spinUntil([&] { return !state->loading; }));
    EXPECT_EQ(state->operations.size(), 137u);
    EXPECT_FALSE(more->isVisible());
    journal->reject();
    spinPending();

    // A page marked incomplete has the same two balances in its data, yet the journal must show
    // neither: the first line turns into the reconciliation notice and the second is not built.
    // The page queue is already used up, so this journal must not ask for more.
    auto incomplete = makePartnerSettlementsJournalState(
        "ИП Кузнецов", settlementPage(3, 3, false), [pages](std::int64_t offset) { return pageFrom(pages, offset); });
    // This journal is not shown, because its labels exist once it is built and just their text and
    // presence are checked.
    PartnerSettlementsJournal unreconciled(incomplete, &window);
    EXPECT_EQ(unreconciled.findChild<QLabel*>(QStringLiteral("settlements-balance-0"))->text(),
              QStringLiteral("Требуется сверка. Итоговое сальдо не подтверждено."));
    EXPECT_EQ(unreconciled.findChild<QLabel*>(QStringLiteral("settlements-balance-1")), nullptr);
}

// Four pictures: balances confirmed and not, light and dark. Both pages state a total of 12 but
// hold 6 or 4 operations. The loader stands on an empty queue and works just because nothing here
// presses the button for more.
TEST_F(PartnerMoneyDialogsTest, JournalScreenshots) {
    for (const bool complete : {true, false}) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            auto state = makePartnerSettlementsJournalState(
                "ИП Кузнецов", settlementPage(complete ? 6 : 4, 12, complete),
                [](std::int64_t) { return pageFrom(std::make_shared<std::deque<PartnerSettlementPage>>(), 0); });
            PartnerSettlementsJournal journal(state, &window);
            journal.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&journal));
            renderDialog(journal, QStringLiteral("partner_settlements_journal") +
                                      (complete ? QString() : QStringLiteral("_unreconciled")) +
                                      (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
}

// Takes a payout through its whole course: nothing filled in, a comment too short, a lost answer,
// then a resend that must be the same operation. A changed id, moment or amount on the resend
// could be booked as a second payout.
TEST_F(PartnerMoneyDialogsTest, APayoutWithALostAnswerIsResentUnchanged) {
    // The first payout reaches the server and is recorded but its answer is lost; the second is
    // answered.
    routePartnerPayouts(server, kPartnerId, /*lostAnswers=*/1);
    auto form = payoutForm({{kPointId, "Набережная"}, {"7c0d5f9e-1111-4a2b-8c3d-000000000002", "Парк"}});
    auto* dialog = new PartnerPayoutDialog(form, defaultPaymentMethodCatalog(), &window);
    dialog->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
    const PartnerPayoutDialogWidgets& w = dialog->widgets();
    // Two points: none is chosen, and confirming asks for one.
    EXPECT_EQ(w.point->currentIndex(), -1);
    EXPECT_EQ(w.method->count(), 3);
    EXPECT_EQ(w.method->currentText(), QStringLiteral("Наличные"));
    // Confirming an empty form reports the three missing fields together, and the request count
    // shows that the check comes before any sending.
    click(w.confirm);
    EXPECT_EQ(w.pointError->text(), QStringLiteral("Выбери точку"));
    EXPECT_EQ(w.amountError->text(), QStringLiteral("Укажи сумму больше нуля, максимум 2 знака после запятой"));
    EXPECT_EQ(w.commentError->text(), QStringLiteral("Укажи основание выплаты"));
    EXPECT_EQ(server.requestCount(), 0u);

    w.point->setCurrentIndex(0);
    // The comma is read as the decimal sign and the amount is sent with two decimals: "12,5"
    // becomes "12.50".
    typeInto(w.amount, QStringLiteral("12,5"));
    // Two characters are refused as a basis, with the same words as an empty field.
    typeInto(w.comment, QStringLiteral("за"));
    click(w.confirm);
    EXPECT_EQ(w.commentError->text(), QStringLiteral("Укажи основание выплаты"));
    typeInto(w.comment, QStringLiteral(" декабрь"));
    click(w.confirm);
    // While the payout is on its way the button shows the drawn refresh mark.
    ASSERT_TRUE(form->busy);
    EXPECT_TRUE(showsDrawnIcon(w.confirm));
    ASSERT_TRUE(spinUntil([&] { return !form->busy; }));
    EXPECT_EQ(w.message->text(), QStringLiteral("Сервер не подтвердил выплату. Заявка сохранена. Проверь соединение и "
                                                "повтори: сумма и номер операции останутся прежними."));
    EXPECT_EQ(w.confirm->text(), QStringLiteral("Проверить и повторить"));
    EXPECT_TRUE(w.pendingNotice->isVisible());
    // The locked fields keep the screen in agreement with the stored payout, which is what the
    // next confirm sends.
    EXPECT_TRUE(w.amount->isReadOnly());
    EXPECT_FALSE(w.point->isEnabled());
    EXPECT_TRUE(w.comment->isReadOnly());
    // Time moves on before the resend, so a body built anew would carry another moment and the
    // comparison of the two bodies below would fail.
    clock.advance(std::chrono::minutes(3));
    click(w.confirm);
    ASSERT_TRUE(spinUntil([&] { return dialog->isHidden(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(requestsTo("POST", payoutPath), 2u);
    // The bodies are compared as sent and not field by field, so a changed id, moment or key order
    // would show.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    const Json sent = server.requests()[0].json();
    EXPECT_EQ(sent.value("amount", ""), "12.50");
    EXPECT_EQ(sent.value("comment", ""), "за декабрь");
    EXPECT_EQ(sent.value("point_id", ""), kPointId);
    EXPECT_EQ(sent.value("payment_method", ""), "cash");
    // at() throws if the key is absent, so this checks that the shift is sent as an explicit null
    // and not left out.
    EXPECT_TRUE(sent.at("shift_id").is_null());
    // The confirmed payout stays in the table with its receipt, and a receipt is what sets it
    // apart from an unconfirmed one.
    EXPECT_EQ(rows("select count(*) from next_partner_payout_intents where receipt_json is not null"),
              (std::vector<std::string>{"1"}));
}

// A cash operation of the point still queued: the payout is refused in
// place with what to do, nothing is stored or sent, and the fields stay open.
TEST_F(PartnerMoneyDialogsTest, APayoutBehindTheDesksQueuedCashIsRefusedInPlaceAndNothingIsSent) {
    // The server would accept the payout, so a refusal can come just from the check on this side.
    routePartnerPayouts(server, kPartnerId, /*lostAnswers=*/0);
    OutboxRepository outbox(
        *database, [] { return std::optional<std::string>("u-admin"); }, clock);
    const std::shared_ptr<SqliteDatabase> db = database->open();
    // The queued expense names the same point as the payout below, and that is what puts the
    // payout behind it.
    db->transaction([&] {
        return outbox.enqueueOutboxEvent(
            *db, "close-1", "cash_operations", "ev-close",
            Json{{"type", "expense"}, {"category", "Хозяйственные"}, {"amount", 100}, {"point_id", kPointId}}, 1, {});
    });
    auto form = payoutForm({{kPointId, "Набережная"}});
    form->amount = "300";
    form->comment = "Выплата за сезон";
    // The form is submitted without a dialog; runTask returns when the submission has ended, so
    // its outcome can be read at once.
    runTask(submitPayoutForm(form));
    ASSERT_TRUE(form->error.has_value());
    EXPECT_EQ(*form->error, kQueuedCashBeforeDirectText);
    // A retry body is what locks the fields and makes the next confirm a resend, so it has to stay
    // empty when nothing was stored.
    EXPECT_FALSE(form->retryBody.has_value()) << "locked for a resend of what never went out";
    EXPECT_EQ(requestsTo("POST", payoutPath), 0u);
    EXPECT_EQ(rows("select count(*) from next_partner_payout_intents"), (std::vector<std::string>{"0"}));
}

TEST_F(PartnerMoneyDialogsTest, APayoutRefusedBeforeItIsSavedSaysWhyAndNeverThatItWasSaved) {
    // An answer of 500 leaves the outcome open, so the first payout stays in the store as
    // unconfirmed and stands in the way of the next.
    server.route("POST", payoutPath, FakeResponse::json(500, Json::object()));
    auto first = payoutForm({{kPointId, "Набережная"}});
    first->amount = "1500";
    first->comment = "Аванс партнёру";
    runTask(submitPayoutForm(first));
    ASSERT_EQ(requestsTo("POST", payoutPath), 1u);
    // Another form that does not start from the saved payout: the store
    // refuses a second unconfirmed one before anything is written or sent.
    auto other = makePartnerPayoutForm(
        "ИП Кузнецов", {{kPointId, "Набережная"}}, std::nullopt, std::nullopt,
        [this](Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); });
    other->clock = &clock;
    // An id of its own makes sure that the refusal is due to the unconfirmed payout and not to a
    // repeated operation id.
    other->newId = [] { return std::string("7c0d5f9e-2222-4a2b-8c3d-000000000099"); };
    other->amount = "300";
    other->comment = "Выплата за сезон";
    runTask(submitPayoutForm(other));
    ASSERT_TRUE(other->error.has_value());
    EXPECT_EQ(*other->error, "Сначала проверь ранее отправленную выплату партнёру.");
    // Both counts stay at one: the second payout was neither sent nor stored, and the first was
    // left in place.
    EXPECT_EQ(requestsTo("POST", payoutPath), 1u);
    EXPECT_EQ(rows("select count(*) from next_partner_payout_intents"), (std::vector<std::string>{"1"}));
}

TEST_F(PartnerMoneyDialogsTest, ARefusalUnlocksTheFieldsAndASavedPayoutStartsPending) {
    // A server error counts as unconfirmed, not as a refusal, so the payout below is kept for a
    // resend.
    server.route("POST", payoutPath, FakeResponse::json(500, Json::object()));
    // A saved payout of an earlier opening: the dialog starts pending and
    // resends it unchanged, even though its point is no longer offered.
    {
        auto first = payoutForm({{"gone-point", "Старая точка"}});
        first->amount = "1500";
        first->comment = "Аванс партнёру";
        runTask(submitPayoutForm(first));
        ASSERT_EQ(requestsTo("POST", payoutPath), 1u);
    }
    // From here the server gives a definite refusal. The form built next finds the saved payout
    // through payoutForm and starts pending.
    server.route("POST", payoutPath, partnerRefusal(409, "partner_payout_shift_required"));
    auto form = payoutForm({{kPointId, "Набережная"}});
    PartnerPayoutDialog dialog(form, defaultPaymentMethodCatalog(), &window);
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    const PartnerPayoutDialogWidgets& w = dialog.widgets();
    EXPECT_TRUE(w.pendingNotice->isVisible());
    // The saved point "gone-point" is not among the offered ones, so nothing is selected. Even the
    // one offered point must not be chosen in its place, since the resend goes to the saved point.
    EXPECT_EQ(w.point->currentIndex(), -1);
    // The stored amount, as the screen writes amounts.
    EXPECT_EQ(w.amount->text(), QStringLiteral("1\u00a0500"));
    EXPECT_EQ(w.confirm->text(), QStringLiteral("Проверить и повторить"));
    // Confirming works without a selected point, because the stored body is sent and the fields
    // are not read again.
    click(w.confirm);
    ASSERT_TRUE(spinUntil([&] { return !form->busy; }));
    ASSERT_EQ(requestsTo("POST", payoutPath), 2u);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(w.message->text(),
              QStringLiteral("Выплата не проведена: Для выплаты нужна открытая смена на этой точке."));
    EXPECT_FALSE(w.pendingNotice->isVisible());
    EXPECT_FALSE(w.amount->isReadOnly());
    EXPECT_TRUE(w.point->isEnabled());
    EXPECT_EQ(w.confirm->text(), QStringLiteral("Подтвердить фактическую выплату"));
    // A refusal is final for this operation, so its row is removed. Were it kept, the next payout
    // would be held back by it.
    EXPECT_EQ(rows("select count(*) from next_partner_payout_intents"), (std::vector<std::string>{"0"}));
    // The next confirm is a new operation at the new moment.
    w.point->setCurrentIndex(0);
    routePartnerPayouts(server, kPartnerId);
    // The clock is moved so that a new moment can be told from the old one; the amount and comment
    // remain from the refused payout.
    clock.advance(std::chrono::minutes(5));
    click(w.confirm);
    ASSERT_TRUE(spinUntil([&] { return dialog.isHidden(); }));
    const Json last = server.requests().back().json();
    EXPECT_NE(last.value("operation_id", ""), server.requests()[0].json().value("operation_id", ""));
    EXPECT_NE(last.value("occurred_at", ""), server.requests()[0].json().value("occurred_at", ""));
}

// The server's refusal stands under the form until its cause goes: another
// point chosen, or the amount or the basis edited.
TEST_F(PartnerMoneyDialogsTest, AServerRefusalGoesWhenTheFormIsChanged) {
    server.route("POST", payoutPath, partnerRefusal(409, "partner_payout_shift_required"));
    const struct {
        const char* change;
        std::function<void(const PartnerPayoutDialogWidgets&)> apply;
    } cases[] = {
        {"point", [](const PartnerPayoutDialogWidgets& w) { w.point->setCurrentIndex(1); }},
        {"amount", [](const PartnerPayoutDialogWidgets& w) { typeInto(w.amount, QStringLiteral("0")); }},
        {"comment", [](const PartnerPayoutDialogWidgets& w) { typeInto(w.comment, QStringLiteral(" ещё")); }},
    };
    // A refused payout leaves nothing in the store, so each round gets an empty form from
    // payoutForm and starts from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        auto form = payoutForm({{kPointId, "Набережная"}, {"7c0d5f9e-1111-4a2b-8c3d-000000000002", "Парк"}});
        PartnerPayoutDialog dialog(form, defaultPaymentMethodCatalog(), &window);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        const PartnerPayoutDialogWidgets& w = dialog.widgets();
        w.point->setCurrentIndex(0);
        typeInto(w.amount, QStringLiteral("1500"));
        typeInto(w.comment, QStringLiteral("Выплата за декабрь"));
        click(w.confirm);
        // Both conditions are needed: the form is also not busy before the submission starts, and
        // the message shows that the answer has been worked in.
        ASSERT_TRUE(spinUntil([&] { return !form->busy && w.message->isVisible(); }));
        EXPECT_EQ(w.message->text(),
                  QStringLiteral("Выплата не проведена: Для выплаты нужна открытая смена на этой точке."));
        // No events are run between the change and the checks, so the message has to go as part of
        // the change itself, together with the error held in the form.
        c.apply(w);
        EXPECT_FALSE(w.message->isVisible()) << w.message->text().toStdString();
        EXPECT_FALSE(form->error.has_value());
    }
}

// The payout's amount against the shared table of typed texts: a read
// amount is sent to the kopeck, a refused one says why under the field and
// sends nothing.
// The repair approval threshold against the shared tables of typed texts:
// an amount above 0 is taken; one the reader cannot read is told in its
// words, an empty field and no amount above 0 as the missing amount.
TEST(AgreementFieldChecks, TheRepairThresholdReadsTheTypedAmount) {
    // The edge cases are joined with the shared table, and the expected answer is worked out from
    // each case's own data. No value means the field is accepted.
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    for (const TypedMoneyCase& c : cases) {
        std::optional<std::string> expected;
        // Emptiness is asked first, so an empty text gets the words for a missing field. A
        // readable amount of 0 or less gets the words for an amount above zero, and what is left
        // without kopecks gets the reader's own refusal.
        if (c.empty() || (c.kopecks && *c.kopecks <= 0))
            expected = c.empty() ? "Заполни поле" : "Укажи сумму больше нуля";
        else if (!c.kopecks)
            expected = c.refusal();
        EXPECT_EQ(validateAgreementField("repair_approval_threshold_rub", c.typed.toStdString()), expected)
            << c.label();
    }
}

TEST_F(PartnerMoneyDialogsTest, ThePayoutAmountReadsTheTypedAmount) {
    routePartnerPayouts(server, kPartnerId);
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // Requests add up over the whole loop, so each case is measured against the count before
        // it.
        const std::size_t before = requestsTo("POST", payoutPath);
        // With one point on offer it is preselected, which leaves the amount as the one field that
        // can be refused here.
        auto form = payoutForm({{kPointId, "Набережная"}});
        PartnerPayoutDialog dialog(form, defaultPaymentMethodCatalog(), &window);
        dialog.show();
        const PartnerPayoutDialogWidgets& w = dialog.widgets();
        w.comment->setPlainText(QStringLiteral("Выплата за май"));
        typeAmount(w.amount, c.typed);
        click(w.confirm);
        // Kopecks are present when the text can be read. The dialog then closes by itself, and
        // exactly one request must have gone out with the amount in two decimals.
        if (c.kopecks) {
            ASSERT_TRUE(spinUntil([&] { return dialog.isHidden(); }))
                << c.label() << " " << w.message->text().toStdString();
            ASSERT_EQ(requestsTo("POST", payoutPath), before + 1) << c.label();
            EXPECT_EQ(server.requests().back().json().value("amount", ""), formatMoneyTwoDecimals(c.money()))
                << c.label();
            continue;
        }
        // There is no event to wait for when nothing should happen, so pending work is run first
        // to give a wrongly started request the chance to show up.
        spinPending();
        EXPECT_EQ(requestsTo("POST", payoutPath), before) << c.label();
        EXPECT_TRUE(w.amountError->isVisible()) << c.label();
        // The payout dialog has one wording for every refused text, unlike the repair threshold,
        // which passes on the reader's reason.
        EXPECT_EQ(w.amountError->text(), QStringLiteral("Укажи сумму больше нуля, максимум 2 знака после запятой"))
            << c.label();
    }
}

// The payout form's fields stay where they are as a field's refusal comes
// and goes.
TEST_F(PartnerMoneyDialogsTest, ThePayoutFieldsKeepTheirPlacesAsARefusalComesAndGoes) {
    routePartnerPayouts(server, kPartnerId);
    auto form = payoutForm({{kPointId, "Набережная"}});
    PartnerPayoutDialog dialog(form, defaultPaymentMethodCatalog(), &window);
    dialog.show();
    const PartnerPayoutDialogWidgets& w = dialog.widgets();
    // The button's place is mapped to the dialog, because y() is relative to the direct parent and
    // would hide a shift of the container around it.
    const auto places = [&] {
        return std::vector<int>{w.amount->y(), w.method->y(), w.comment->y(), w.confirm->mapTo(&dialog, QPoint()).y()};
    };
    // The layout must have settled before the places are noted, or the first pass of it would look
    // like a jump.
    spinPending();
    const std::vector<int> before = places();
    // "12x" cannot be read as an amount, so confirming brings up the line under the field; the
    // readable 1200 takes it away again without another confirm.
    typeAmount(w.amount, QStringLiteral("12x"));
    click(w.confirm);
    spinPending();
    ASSERT_TRUE(w.amountError->isVisible());
    EXPECT_EQ(places(), before) << "the refusal came";
    typeAmount(w.amount, QStringLiteral("1200"));
    spinPending();
    EXPECT_EQ(places(), before) << "the refusal went";
    dialog.close();
}

TEST_F(PartnerMoneyDialogsTest, ARequestsAmountIsReadOnlyInThePayoutDialog) {
    // The amount comes from the request and must match it, so it is shown formatted and locked.
    // The point is not part of that: the one offered is chosen as usual.
    auto form =
        payoutForm({{kPointId, "Набережная"}}, Json{{"id", "w-1"}, {"amount", "2500.00"}, {"partner_id", kPartnerId}});
    PartnerPayoutDialog dialog(form, defaultPaymentMethodCatalog(), &window);
    EXPECT_EQ(dialog.widgets().amount->text(), QStringLiteral("2\u00a0500"));
    EXPECT_TRUE(dialog.widgets().amount->isReadOnly());
    EXPECT_EQ(dialog.widgets().point->currentIndex(), 0);
}

TEST_F(PartnerMoneyDialogsTest, PayoutDialogScreenshots) {
    saveDialogScreenshots(
        [this](QWidget* parent) -> std::unique_ptr<QDialog> {
            auto form = payoutForm({{kPointId, "Набережная"}, {"p2", "Парк Горького"}});
            return std::make_unique<PartnerPayoutDialog>(form, defaultPaymentMethodCatalog(), parent);
        },
        QStringLiteral("partner_payout_dialog_new"));
    saveDialogScreenshots(
        [this](QWidget* parent) -> std::unique_ptr<QDialog> {
            // The pending look is set up by hand, without a lost answer. The body is an empty
            // object because its presence alone locks the form, and the picture does not send it.
            auto form = payoutForm({{kPointId, "Набережная"}}, Json{{"id", "w-1"}, {"amount", "2500.00"}});
            form->comment = "Выплата по заявке партнёра";
            form->retryBody = Json::object();
            form->error =
                "Сервер не подтвердил выплату. Заявка сохранена. Проверь соединение и повтори: сумма и номер "
                "операции останутся прежними.";
            auto dialog = std::make_unique<PartnerPayoutDialog>(form, defaultPaymentMethodCatalog(), parent);
            return dialog;
        },
        QStringLiteral("partner_payout_dialog_pending"));
    saveDialogScreenshots(
        [this](QWidget* parent) -> std::unique_ptr<QDialog> {
            // The rejected look differs from the pending one: rejected is set and there is no
            // retry body, so the fields stay open under the message.
            auto form = payoutForm({{kPointId, "Набережная"}});
            form->amount = "1500";
            form->comment = "Выплата за декабрь";
            form->rejected = true;
            form->error =
                "Выплата не проведена: Сумма больше остатка к выплате партнёру. Укажи сумму не больше сальдо.";
            return std::make_unique<PartnerPayoutDialog>(form, defaultPaymentMethodCatalog(), parent);
        },
        QStringLiteral("partner_payout_dialog_rejected"));
}

// The readiness answer allows a request but the server then refuses it, so the test gets past the
// local check and sees how a refusal is recorded, shown and closed. Closing moves the attempt to
// the archive and leaves the form ready for a new one.
TEST_F(PartnerMoneyDialogsTest, APartnerRequestsAPayoutAndClosesTheRefusedAttempt) {
    auto requests = std::make_shared<std::map<std::string, std::vector<Json>>>();
    routePartnerWithdrawals(server, requests);
    server.route("GET", "/api/partner-rentals/payout-readiness",
                 FakeResponse::json(200, Json{{"agreement", {{"state", "none"}}},
                                              {"requisites_filled", true},
                                              {"can_request_withdrawal", true}}));
    server.route("POST", "/api/partner-rentals/withdrawal-requests", partnerRefusal(409, "partner_agreement_required"));
    auto card = requestsCard(false);
    auto* view = new PartnerWithdrawalRequestsView(card, defaultPaymentMethodCatalog(), &window);
    view->show();
    // The card loads after the view is shown; the empty-list label and the buttons are settled
    // once it is no longer busy.
    ASSERT_TRUE(spinUntil([&] { return !card->busy; }));
    EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("withdrawals-empty")), nullptr);
    auto* amount = view->findChild<QLineEdit*>(QStringLiteral("withdrawals-amount"));
    auto* request = view->findChild<QPushButton*>(QStringLiteral("withdrawals-request"));
    typeInto(amount, QStringLiteral("1500,5"));
    click(request);
    QPushButton* send = nullptr;
    // The confirmation opens as a window of its own after the click, so it is looked for while
    // events run. The assignment inside the condition keeps the button that was found.
    ASSERT_TRUE(spinUntil([&] { return (send = shownChild<QPushButton>(QStringLiteral("withdrawal-confirm-send"))); }));
    EXPECT_EQ(
        shownChild<QLabel>(QStringLiteral("withdrawal-confirm-text"))->text(),
        QStringLiteral(
            "Сумма: 1\u00a0500,50\u00a0₽. Заявка отправится оператору. Деньги "
            "ещё "
            "не "
            "считаются "
            "выплаченными."));
    click(send);
    // The request count alone would be reached while the answer is still on its way, so the card
    // must also be idle before the message is read.
    ASSERT_TRUE(
        spinUntil([&] { return requestsTo("POST", "/api/partner-rentals/withdrawal-requests") == 1 && !card->busy; }));
    EXPECT_EQ(server.requests().back().json().value("amount", ""), "1500.50");
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("withdrawals-message"))->text(),
              QStringLiteral("Сервер отклонил заявку: договор о партнёрском прокате не подписан. Подпиши договор и "
                             "отправь заявку заново. Отклонённую попытку можно закрыть."));
    // Refused for good: the saved request is not offered again, only closed.
    EXPECT_FALSE(request->isVisible());
    EXPECT_TRUE(amount->isReadOnly());
    // The refusal's code is stored in the database, so the closing below can carry it into the
    // archive.
    EXPECT_EQ(rows("select code from partner_withdrawal_rejections"),
              (std::vector<std::string>{"partner_agreement_required"}));
    auto* closeRejected = view->findChild<QPushButton*>(QStringLiteral("withdrawals-close-rejected"));
    ASSERT_TRUE(closeRejected->isVisible());
    click(closeRejected);
    ASSERT_TRUE(spinUntil([&] { return !card->busy && !card->pendingIntent; }));
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_FALSE(closeRejected->isVisible());
    EXPECT_TRUE(request->isVisible());
    EXPECT_EQ(request->text(), QStringLiteral("Запросить выплату"));
    // The archive keeps the code next to the body that was sent; "1500,5" as typed is found there
    // as 1500.50.
    EXPECT_EQ(rows("select code, json_extract(body, '$.amount') from partner_withdrawal_archives"),
              (std::vector<std::string>{"partner_agreement_required|1500.50"}));
    // The attempt must leave both working tables, otherwise it would still count as pending. The
    // two statements give two lines.
    EXPECT_EQ(
        rows("select count(*) from partner_withdrawal_intents; select count(*) from partner_withdrawal_rejections"),
        (std::vector<std::string>{"0", "0"}));
    view->reject();
}

// Shows the same two requests, one open and one paid, from both sides. The partner sees the
// reasons for the block and no pay button; the operator can pay or refuse the open one.
TEST_F(PartnerMoneyDialogsTest, ABlockedPartnerSeesWhyAndTheOperatorRefusesARequest) {
    auto requests = std::make_shared<std::map<std::string, std::vector<Json>>>();
    (*requests)[kPartnerId] = {partnerWithdrawalItem("w-1", kPartnerId, "2500.00"),
                               partnerWithdrawalItem("w-0", kPartnerId, "900.00", "paid")};
    (*requests)[kPartnerId][1]["resolution_comment"] = "Выдано наличными";
    routePartnerWithdrawals(server, requests);
    server.route(
        "GET", "/api/partner-rentals/payout-readiness",
        FakeResponse::json(200, Json{{"agreement", {{"state", "none"}}},
                                     {"can_request_withdrawal", false},
                                     {"blockers", {"partner_requisites_required", "partner_agreement_required"}}}));
    server.route("POST", "/api/partner-rentals/withdrawal-requests/w-1/reject",
                 FakeResponse::json(200, Json{{"state", "rejected"}}));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto own = requestsCard(false);
        PartnerWithdrawalRequestsView view(own, defaultPaymentMethodCatalog(), &window);
        view.show();
        ASSERT_TRUE(spinUntil([&] { return !own->busy; }));
        auto* blocked = view.findChild<QLabel*>(QStringLiteral("partner-withdrawal-blocked"));
        EXPECT_TRUE(blocked->isVisible());
        EXPECT_EQ(blocked->text(),
                  QStringLiteral("Запросить выплату пока нельзя. Нужно заполнить реквизиты и подписать договор."));
        // The block closes both ways in: the button is disabled and the amount cannot be typed.
        EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("withdrawals-request"))->isEnabled());
        EXPECT_TRUE(view.findChild<QLineEdit*>(QStringLiteral("withdrawals-amount"))->isReadOnly());
        EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("withdrawal-pay-0")), nullptr);
        // The request's moment in local time, as the partner pages write it.
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("withdrawal-request-time-0"))->text(),
                  QStringLiteral("28.12.2026 12:07"));
        renderDialog(view, QStringLiteral("partner_withdrawal_requests_own_blocked") +
                               (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        view.reject();
    }
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto staff = requestsCard(true);
        PartnerWithdrawalRequestsView view(staff, defaultPaymentMethodCatalog(), &window);
        view.show();
        ASSERT_TRUE(spinUntil([&] { return !staff->busy; }));
        EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("withdrawals-amount"))->isVisible());
        // Row 0 is the open request and has a pay button; row 1 is already paid and must not offer
        // one.
        ASSERT_NE(view.findChild<QPushButton*>(QStringLiteral("withdrawal-pay-0")), nullptr);
        EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("withdrawal-pay-1")), nullptr);
        // The requisites are opened before the picture is taken, so that it shows them. click() is
        // called directly, which needs no position on the screen.
        view.findChild<QAbstractButton*>(QStringLiteral("withdrawal-requisites-0"))->click();
        renderDialog(view, QStringLiteral("partner_withdrawal_requests_operator") +
                               (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        // The refusal is made in the last pass alone, after both pictures are taken, so the wait
        // below can count on exactly one request.
        if (dark) {
            click(view.findChild<QPushButton*>(QStringLiteral("withdrawal-reject-0")));
            QPlainTextEdit* reason = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] { return (reason = shownChild<QPlainTextEdit>(QStringLiteral("withdrawal-reject-reason"))); }));
            typeInto(reason, QStringLiteral("не"));
            click(shownChild<QPushButton>(QStringLiteral("withdrawal-reject-submit")));
            EXPECT_EQ(shownChild<QLabel>(QStringLiteral("withdrawal-reject-error"))->text(),
                      QStringLiteral("Укажи причину (не менее 3 символов)"));
            // The typing goes on from "не" and gives "нет реквизитов" with two spaces at the end,
            // which the sent comment must not have.
            typeInto(reason, QStringLiteral("т реквизитов  "));
            click(shownChild<QPushButton>(QStringLiteral("withdrawal-reject-submit")));
            ASSERT_TRUE(spinUntil([&] {
                return requestsTo("POST", "/api/partner-rentals/withdrawal-requests/w-1/reject") == 1 && !staff->busy;
            }));
            // After the refusal the list is loaded again, so the last request is the list with its
            // query. The first 42 characters are the 40 of the path and "?p".
            EXPECT_EQ(server.requests().back().target.substr(0, 42), "/api/partner-rentals/withdrawal-requests?p");
            Json rejectBody;
            // The last request is the reload and has no comment, so the loop keeps the body of the
            // latest POST instead.
            for (const RecordedRequest& r : server.requests())
                if (r.method == "POST") rejectBody = r.json();
            EXPECT_EQ(rejectBody, (Json{{"comment", "нет реквизитов"}}));
        }
        view.reject();
    }
}

TEST_F(PartnerMoneyDialogsTest, AlertScreenshots) {
    // The items cover the less regular rows too: the second has no time and the third has "много"
    // in place of a readable amount, and the dialog has to be drawn with both.
    const std::vector<WithdrawalAlertItem> items{{"w-1", kPartnerId, "ИП Кузнецов", "1500.00", "2026-12-28T09:07:00Z"},
                                                 {"w-2", "p-2", "ООО Велосклад", "2500.50", ""},
                                                 {"w-3", "p-3", "Самокаты у моря", "много", "2026-12-27T18:45:00Z"}};
    saveDialogScreenshots([&](QWidget* parent) { return buildWithdrawalAlertDialog(items, parent); },
                          QStringLiteral("partner_withdrawal_alert"));
    // A single item gives the title in the singular, and its line is numbered from 0 although it
    // was second in the list. The amount 2500.50 is written with a grouped thousand and a comma.
    auto one = buildWithdrawalAlertDialog({items[1]}, &window);
    EXPECT_EQ(one->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text(),
              QStringLiteral("Новая заявка партнёра на выплату"));
    EXPECT_EQ(one->findChild<QLabel*>(QStringLiteral("partner-withdrawal-alert-line-0"))->text(),
              QStringLiteral("ООО Велосклад · 2\u00a0500,50\u00a0₽"));
}

}  // namespace
}  // namespace nurv::testing
