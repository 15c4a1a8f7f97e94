// The new-rental form as a window: "Выдать" with the missing responsible
// employee, the close question on Escape, the attempt ids after a failed
// submit, the tariff notice in place of the form, and screenshots of the
// form and the dialogs of the road in both colour sets.

#include "category_registry_fixture.h"
#include "local_time.h"
#include "rentals/screens/form/new_rental_form.h"
#include "rentals/screens/form/rental_terms_panel.h"
#include "rentals/screens/form/rental_terms_texts.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "ui/dialogs/confirm_discard_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "core/async/async_completion.h"
#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"
#include "support/typed_money_cases.h"
#include "ui/controls/wheel_stepper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::localAt;

// These coroutines are free functions, and the form's callbacks only forward to them. A
// coroutine's parameters live in its own frame, while a lambda's captures stay in the closure, so
// forwarding keeps the data alive across a suspension. The pointers lead back to the test's own
// recorders, which have to outlive the task.
QCoro::Task<bool> formViewSubmit(std::vector<NewRentalSubmission>* seen, bool answer, NewRentalSubmission submission) {
    seen->push_back(std::move(submission));
    co_return answer;
}

// Title and text are joined with "|" so that one string comparison in a test checks both at once.
QCoro::Task<void> formViewNotice(std::vector<std::string>* seen, std::string title, std::string text) {
    seen->push_back(title + "|" + text);
    co_return;
}

// Notes the id before it waits, so a test can see that the code was asked for while the answer is
// still open. The task stays suspended until the test calls setValue on its own copy of the
// completion, which lets the test act on the form in between.
QCoro::Task<std::string> formViewClientCode(std::vector<std::string>* asked, Completion<std::string> answer,
                                            std::string clientId) {
    asked->push_back(std::move(clientId));
    co_return co_await answer;
}

// Answers without suspending: the point id is noted, then the prepared client, or nullopt for a
// road that was closed, goes back.
QCoro::Task<std::optional<CreatedFormClient>> formViewAddClient(std::vector<std::string>* points,
                                                                std::optional<CreatedFormClient> answer,
                                                                std::string pointId) {
    points->push_back(std::move(pointId));
    co_return answer;
}

QCoro::Task<std::optional<QImage>> formViewPhoto(std::vector<std::string>* files, std::optional<std::string> file) {
    files->push_back(file.value_or("<none>"));
    co_return std::nullopt;
}

// Counts the openings and answers nullopt, as when the picker is closed without a choice.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> formViewPickEquipment(int* asked) {
    ++*asked;
    co_return std::nullopt;
}

QCoro::Task<bool> formViewDiscard(int* asked, bool answer) {
    ++*asked;
    co_return answer;
}

// GoogleTest builds a new fixture object for each test, so the recorders and switches below start
// from their defaults each time. The form callbacks capture this object; the forms are locals of
// the test bodies and are gone before it is.
class NewRentalFormViewTest : public ::testing::Test {
protected:
    // The colour mode belongs to the whole application, not to one form. Resetting it here also
    // covers a test that a failed ASSERT leaves early, so dark colours do not leak into the next
    // test.
    void TearDown() override { setAppDarkMode(false); }

    // The lists of clients, bikes and the point are the same in both variants; "filled" only
    // decides whether a client and a bike are already chosen. The start is 10:00 on June 1 for 2
    // hours, and the tests count from that: one half-hour step gives 150 minutes.
    NewRentalFormInitialState initial(bool filled) {
        NewRentalFormInputs in;
        ClientRecord client;
        client.id = 1;
        client.last_name = "Кузнецов";
        client.first_name = "Алексей";
        client.phone_normalized = "+79991234567";
        // Client 2 is in the list but never preselected here. The test of the added client uses
        // the same id to check that a listed person does not appear twice.
        ClientRecord blocked;
        blocked.id = 2;
        blocked.last_name = "Орлов";
        blocked.first_name = "Денис";
        blocked.phone_normalized = "+79990000002";
        blocked.is_blacklisted = true;
        in.clients = {client, blocked};
        InventoryItemRecord bike;
        bike.id = 12;
        bike.name = "Stels Navigator 500";
        bike.category = "Городской";
        bike.status = "free";
        bike.point_name = "Центр";
        bike.inventory_number = 12;
        in.bikes = {bike};
        in.point = RentalPoint{3, "Центр"};
        in.start = localAt(2026, 6, 1, 10, 0);
        in.hours = 2;
        if (filled) {
            in.client = client;
            in.preselectedBikes = {bike};
        }
        return newRentalFormInitialState(in, clock);
    }
    // Only submit, showNotice and confirmDiscard get a default, and only when the test left them
    // empty. The other operations stay empty, which matters because the form hides controls whose
    // operation is missing.
    std::unique_ptr<NewRentalForm> makeForm(bool filled, NewRentalFormCallbacks callbacks = {}, bool busy = false) {
        // The lambda reads submitAnswer at the moment of the call, so a test may change it after
        // the form exists. The same holds for discardAnswer below.
        if (!callbacks.submit)
            callbacks.submit = [this](NewRentalSubmission s) { return formViewSubmit(&submitted, submitAnswer, s); };
        // The parent widget and the last string are dropped; only the title and the text are
        // recorded.
        if (!callbacks.showNotice)
            callbacks.showNotice = [this](QWidget*, std::string title, std::string text, std::string) {
                return formViewNotice(&notices, title, text);
            };
        if (!callbacks.confirmDiscard)
            callbacks.confirmDiscard = [this](QWidget*) { return formViewDiscard(&discardAsked, discardAnswer); };
        // The context is filled from the fixture's switches here, so promotionsOn and
        // mayManageCards have to be set before makeForm is called; a later change does not reach
        // this context.
        NewRentalFormContext context;
        // Anna belongs to point 3, the point of the initial state. She is only offered: no
        // responsible employee is chosen yet, and tests that submit set employeeId to 5
        // themselves.
        EmployeeRecord anna;
        anna.id = 5;
        anna.name = "Анна Смирнова";
        anna.point_id = 3;
        context.employees = {anna};
        context.promotionsEnabled = promotionsOn;
        context.mayManageClubCards = mayManageCards;
        context.busy = busy;
        auto form = std::make_unique<NewRentalForm>(initial(filled), context, std::move(callbacks), clock,
                                                    WheelStepping::Tick{});
        // The size is part of what some tests check: with a deposit taken, the dark mode test
        // needs the body to scroll at exactly this height.
        form->resize(1100, 860);
        return form;
    }
    // Handling one event can post further ones, such as a redraw or a resumed coroutine, so the
    // queue is worked through several times. No fake time passes here; a test that needs time to
    // move advances the clock first and then spins.
    static void spin() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // A failed ASSERT_TRUE returns from this helper only, so the calling test goes on to its next
    // picture. The window has to be exposed and its events handled before the repaint, or the
    // picture could show an unfinished layout.
    static void shoot(QWidget& widget, const QString& name) {
        widget.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&widget));
        spin();
        widget.repaint();
        EXPECT_TRUE(testing::saveScreenshot(widget, name));
        widget.hide();
    }

    // Time stands still at this instant until a test advances it, so wheel steps and the toast's
    // expiry depend on the test and not on the speed of the machine.
    testing::FakeClock clock{*Instant::parseIso8601("2026-06-01T07:00:00Z")};
    std::vector<NewRentalSubmission> submitted;
    std::vector<std::string> notices;
    // What the default submit answers: true closes the form as accepted, false leaves it open as
    // after a failed submit.
    bool submitAnswer = true;
    int discardAsked = 0;
    // The default answer to the close question is false, which keeps the form open.
    bool discardAnswer = false;
    bool promotionsOn = false;
    bool mayManageCards = false;
};

// A fast flick holds at most 48 pending steps on the duration wheel, the
// time wheels 96.
TEST_F(NewRentalFormViewTest, TheDurationWheelHoldsAtMost48PendingSteps) {
    auto form = makeForm(true);
    form->show();
    spin();
    // Ten events of -2000 make 20000 units, about 166 notches at Qt's usual 120 per notch, far
    // beyond both limits. They are sent one after another with no event processing in between, so
    // the steps pile up and the cap has to act.
    const auto flick = [](WheelStepper* wheel, int times) {
        for (int i = 0; i < times; ++i) {
            QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -2000), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(wheel, &event);
        }
    };
    auto* duration = form->findChild<WheelStepper*>(QStringLiteral("rental-duration-wheel"));
    auto* minutes = form->findChild<WheelStepper*>(QStringLiteral("rental-start-minutes"));
    ASSERT_NE(duration, nullptr);
    ASSERT_NE(minutes, nullptr);
    flick(duration, 10);
    // The absolute value is compared because the sign of the pending steps only tells the
    // direction of the turn.
    EXPECT_EQ(std::abs(duration->pendingSteps()), kDurationWheelStepLimit);
    flick(minutes, 10);
    EXPECT_EQ(std::abs(minutes->pendingSteps()), kWheelStepLimit);
}

// Four notches on the duration wheel move the ride four half-hours on; the
// wheel rolls four positions forward, never more than 1.8 at once.
TEST_F(NewRentalFormViewTest, TheDurationWheelRollsForwardAsFarAsItMovedAndNeverMoreThan1Point8AtOnce) {
    // Two kinds of time are moved by hand in this test: the fake clock, by which the wheel works
    // off its pending steps, and this driver, which advances the rolling animation.
    testing::SteppedAnimationDriver driver;
    auto form = makeForm(true);
    form->show();
    spin();
    auto* wheel = form->findChild<WheelStepper*>(QStringLiteral("rental-duration-wheel"));
    ASSERT_NE(wheel, nullptr);
    // The target is noted before the event because only the difference counts: -480 is four
    // notches of 120, so the target has to end exactly 4.0 higher.
    const double start = wheel->roll().target();
    QWheelEvent notches(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -480), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wheel, &notches);
    // The offset is sampled after the event, after the steps are taken and after the animation
    // moves, since a jump beyond the limit could show up at any of these points and be gone at the
    // next.
    double most = std::abs(wheel->roll().offset());
    for (int i = 0; i < 6; ++i) {
        clock.advance(std::chrono::milliseconds(16));
        spin();
        most = std::max(most, std::abs(wheel->roll().offset()));
        driver.advanceMs(16);
        most = std::max(most, std::abs(wheel->roll().offset()));
    }
    EXPECT_EQ(wheel->roll().target() - start, 4.0);
    // The small tolerance absorbs floating-point rounding, so an offset that sits right on the
    // limit still passes.
    EXPECT_LE(most, kWheelRollMaxTravel + 1e-9);
    // Without this check a wheel that never moved would also satisfy the upper limit.
    EXPECT_GT(most, 0.0);
    // Once the full roll time and a little more have passed, the offset has to be exactly zero, so
    // the wheel does not rest between two positions.
    driver.advanceMs(kWheelRollMs + 32);
    EXPECT_EQ(wheel->roll().offset(), 0.0);
}

// Each row chooses a client while the code's answer is held back, changes something in the
// meantime or not, then releases the answer and looks at the field. The code may land only if the
// field is still empty and the same client is still chosen.
TEST_F(NewRentalFormViewTest, TheChosenClientsCodeFillsOnlyAStillEmptyPromoField) {
    struct Row {
        const char* name;
        bool promotions;
        std::optional<std::string> localId;
        std::string typedMeanwhile;
        bool otherClientMeanwhile;
        std::vector<std::string> asked;
        std::string field;
    };
    // The first row has spaces around the id and expects "c-77", so the id is trimmed before it is
    // asked for. In the third row only spaces remain, which counts as no id, and nothing is asked.
    const Row rows[] = {
        {"filled", true, std::string(" c-77 "), "", false, {"c-77"}, "SPRING24"},
        {"promotions off", false, std::string("c-77"), "", false, {}, ""},
        {"no local id", true, std::string("  "), "", false, {}, ""},
        {"typed before the answer", true, std::string("c-77"), "MAY", false, {"c-77"}, "MAY"},
        {"another client chosen meanwhile", true, std::string("c-77"), "", true, {"c-77"}, ""},
    };
    for (const Row& row : rows) {
        promotionsOn = row.promotions;
        // Each row needs a completion of its own, because the answer of the previous row has
        // already been given.
        Completion<std::string> answer;
        std::vector<std::string> asked;
        NewRentalFormCallbacks callbacks;
        callbacks.fetchClientCode = [&asked, answer](std::string id) {
            return formViewClientCode(&asked, answer, std::move(id));
        };
        auto form = makeForm(false, std::move(callbacks));
        form->show();
        spin();
        ClientRecord chosen;
        chosen.id = 77;
        chosen.last_name = "Соколова";
        chosen.first_name = "Мария";
        chosen.local_client_id = row.localId;
        form->selectRentalClient(chosen);
        spin();
        auto* field = form->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
        // With promotions off the field is not made at all. The assertion also protects the typing
        // below, which uses the pointer without another check; the row that types has promotions
        // on.
        ASSERT_EQ(field != nullptr, row.promotions) << row.name;
        if (!row.typedMeanwhile.empty()) {
            QTest::keyClicks(field, QString::fromStdString(row.typedMeanwhile));
            spin();
        }
        // Choosing a second client makes the pending answer stale: it arrives later for client 77
        // while 78 is chosen, and must be dropped. The new client is given no local id, so the
        // list of requests stays at one.
        if (row.otherClientMeanwhile) {
            ClientRecord other;
            other.id = 78;
            other.last_name = "Орлова";
            form->selectRentalClient(other);
            spin();
        }
        // The answer is given in every row, even where nothing was asked. In those rows nobody
        // waits for it.
        answer.setValue("SPRING24");
        spin();
        EXPECT_EQ(asked, row.asked) << row.name;
        // A redraw may have made the field again.
        field = form->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
        // The pointer is null only in the row with promotions off, where there is no text to
        // compare.
        if (field != nullptr) {
            EXPECT_EQ(field->text().toStdString(), row.field) << row.name;
        }
        form->hide();
    }
}

// The promo code field's caption and hint, not typed into while saving; the
// deposit amount is captioned "Сумма залога" with its rouble sign.
TEST_F(NewRentalFormViewTest, PromoAndDepositFieldsSayWhatTheyTake) {
    promotionsOn = true;
    for (const bool busy : {false, true}) {
        auto form = makeForm(true, {}, busy);
        form->show();
        spin();
        auto* promo = form->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
        ASSERT_NE(promo, nullptr);
        EXPECT_EQ(promo->placeholderText(), QStringLiteral("Итог со скидкой будет показан перед оформлением."));
        EXPECT_EQ(promo->isEnabled(), !busy);
        QStringList captions;
        for (const QLabel* label : form->findChildren<QLabel*>()) captions << label->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("Промокод на прокат"))) << captions.join('|').toStdString();
        // The deposit is set through the state and not by a click, so the same steps also work in
        // the busy round.
        form->applyChange([](NewRentalFormState& s) { s.depositTaken = true; });
        spin();
        auto* row = form->findChild<QWidget*>(QStringLiteral("new-rental-deposit-amount-row"));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible());
        // The captions are gathered afresh because taking the deposit brings up a row that was not
        // visible at the first reading.
        captions.clear();
        for (const QLabel* label : form->findChildren<QLabel*>()) captions << label->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("Сумма залога")));
        // The row holds exactly one label, the rouble sign, so the caption "Сумма залога" has to
        // stand outside it.
        EXPECT_EQ(row->findChildren<QLabel*>().size(), 1);
        EXPECT_EQ(row->findChildren<QLabel*>().front()->text(), QStringLiteral("₽"));
        form->hide();
    }
}

// Every value a person tries in the deposit's amount, typed key by key:
// what the form cannot take is refused right under the field in the amount
// reader's words, the footer sends the person there and «Выдать» stays
// disabled; the amount typed again correctly clears the refusal.
TEST_F(NewRentalFormViewTest, TheDepositRefusesWhatItCannotReadUnderItsField) {
    auto form = makeForm(true);
    // A payment is chosen first so that the issue button can be enabled at all points where the
    // deposit is in order; its state then follows the deposit amount alone.
    form->applyChange([](NewRentalFormState& s) { applyRentalPaymentChoice(s, "Наличные"); });
    form->show();
    spin();
    auto* taken = form->findChild<QCheckBox*>(QStringLiteral("new-rental-deposit-taken"));
    ASSERT_NE(taken, nullptr);
    taken->click();
    spin();
    auto* amount = form->findChild<QLineEdit*>(QStringLiteral("new-rental-deposit-amount"));
    auto* line = form->findChild<QLabel*>(QStringLiteral("new-rental-deposit-amount-error"));
    auto* issue = form->findChild<QPushButton*>(QStringLiteral("new-rental-issue"));
    auto* footer = form->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"));
    ASSERT_TRUE(amount && line && issue && footer);
    // Types a valid amount after each refusal. This shows that the refusal goes away again, and it
    // lets the next case start from an accepted field instead of from the previous error.
    const auto fixed = [&] {
        testing::typeAmount(amount, QStringLiteral("1 500"));
        spin();
        EXPECT_TRUE(line->isHidden());
        EXPECT_TRUE(issue->isEnabled());
    };
    for (const testing::TypedMoneyCase& c : testing::typedMoneyEdgeCases()) {
        testing::typeAmount(amount, c.typed);
        spin();
        // Three outcomes are told apart: a positive amount is accepted, a readable zero is refused
        // for its size, and an empty kopecks value means the text could not be read at all.
        if (c.kopecks && *c.kopecks > 0) {
            EXPECT_TRUE(line->isHidden()) << c.label();
            EXPECT_TRUE(issue->isEnabled()) << c.label();
            continue;
        }
        EXPECT_TRUE(line->isVisible()) << c.label();
        // A readable amount that reaches this point is not positive, so it gets the form's own
        // sentence; an unreadable one gets the reader's words from the case.
        EXPECT_EQ(line->text().toStdString(),
                  c.kopecks ? std::string("Укажите сумму денежного залога больше нуля.") : c.refusal())
            << c.label();
        // Both edges are mapped into the form's coordinates, since the two widgets may have
        // different parents. The line has to start at or below the field's lower edge and less
        // than 24 pixels from it; a line starting 30 pixels down would fail.
        const int fieldBottom = amount->mapTo(form.get(), QPoint(0, amount->height())).y();
        const int lineTop = line->mapTo(form.get(), QPoint(0, 0)).y();
        EXPECT_TRUE(lineTop >= fieldBottom && lineTop - fieldBottom < 24)
            << c.label() << ": the line at " << lineTop << ", the field ends at " << fieldBottom;
        EXPECT_EQ(footer->text(), QStringLiteral("Исправьте сумму денежного залога")) << c.label();
        EXPECT_FALSE(issue->isEnabled()) << c.label();
        fixed();
    }
    EXPECT_TRUE(submitted.empty());
}

// The missing employee is reported on the press and not by a disabled button. The same button is
// pressed twice: first only the notice appears and nothing is submitted, then, with employee 5
// set, one submission goes out and the dialog closes as accepted.
TEST_F(NewRentalFormViewTest, IssuingWithoutAResponsibleAsksForIt) {
    auto form = makeForm(true);
    form->show();
    form->applyChange([](NewRentalFormState& s) { applyRentalPaymentChoice(s, "Наличные"); });
    spin();
    auto* issue = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(issue->isEnabled()) << "the responsible is not part of the enabling";
    QTest::mouseClick(issue, Qt::LeftButton);
    spin();
    EXPECT_TRUE(submitted.empty());
    EXPECT_EQ(notices, std::vector<std::string>{
                           "Не все данные заполнены|Для оформления проката заполните: ответственный сотрудник."});
    EXPECT_TRUE(form->isVisible());

    form->applyChange([](NewRentalFormState& s) { s.employeeId = 5; });
    spin();
    QTest::mouseClick(issue, Qt::LeftButton);
    spin();
    ASSERT_EQ(submitted.size(), 1u);
    // The payment was chosen by its Russian caption, but the submission carries the key "cash".
    EXPECT_EQ(submitted.front().payment_method, "cash");
    EXPECT_EQ(submitted.front().hours, 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// First Escape is answered with "stay", then two submits fail. They differ only in whether the
// promo reservation counts as released, and that alone decides whether the attempt keeps its id.
TEST_F(NewRentalFormViewTest, EscapeAsksBeforeClosingAndFailedSubmitsKeepTheAttempt) {
    bool released = false;
    NewRentalFormCallbacks callbacks;
    // The flag is captured by reference, so the test can switch the answer between the two failed
    // submits without building a new form.
    callbacks.promoReservationReleased = [&released](const std::string&) { return released; };
    submitAnswer = false;
    auto form = makeForm(true, std::move(callbacks));
    form->show();
    form->applyChange([](NewRentalFormState& s) {
        applyRentalPaymentChoice(s, kUnpaidPaymentKey);
        s.employeeId = 5;
    });
    spin();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    spin();
    EXPECT_EQ(discardAsked, 1);
    EXPECT_TRUE(form->isVisible()) << "\"Вернуться\" keeps the form";
    EXPECT_EQ(form->state().paymentStatus, "unpaid");

    // The id is copied, since the state it comes from changes with the second failure and the
    // comparison needs the old value.
    const std::string attempt = form->state().attemptId;
    auto* issue = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    QTest::mouseClick(issue, Qt::LeftButton);
    spin();
    EXPECT_EQ(form->state().attemptId, attempt) << "no release mark: the ids stay";
    // The saving mark has to be cleared after a failure, so that the person can press the button
    // again.
    EXPECT_FALSE(form->state().saving);
    released = true;
    QTest::mouseClick(issue, Qt::LeftButton);
    spin();
    EXPECT_NE(form->state().attemptId, attempt);
    EXPECT_EQ(submitted.size(), 2u);
    EXPECT_TRUE(form->isVisible());
}

// Back from the bike picker, with the bikes scrolled into view: a notch on
// the duration wheel redraws the bikes, and the page stays where it was, so
// the next click lands on what the person sees.
TEST_F(NewRentalFormViewTest, AWheelNotchLeavesThePageWhereItWas) {
    NewRentalFormCallbacks callbacks;
    callbacks.pickItems =
        [](QWidget*, InventoryMultiPickerInput) -> QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> {
        co_return std::nullopt;
    };
    auto form = makeForm(true, std::move(callbacks));
    // The window is made smaller than usual so that the body has something to scroll. The check of
    // the bar's maximum makes sure of it; without a scroll range the final comparison would hold
    // whatever the form did.
    form->resize(700, 520);
    form->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(form.get()));
    spin();
    auto* body = form->findChild<QScrollArea*>(QStringLiteral("new-rental-body"));
    ASSERT_NE(body, nullptr);
    QScrollBar* bar = body->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto* choose = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-items-choose"));
    ASSERT_NE(choose, nullptr);
    body->ensureWidgetVisible(choose);
    // The press also gives the choose button the keyboard focus, which the end of the test looks
    // for again. The picker answers nullopt, so the chosen bikes stay as they are.
    QTest::mouseClick(choose, Qt::LeftButton);
    spin();
    auto* wheel = form->findChild<WheelStepper*>(QStringLiteral("rental-duration-wheel"));
    ASSERT_NE(wheel, nullptr);
    body->ensureWidgetVisible(wheel, 0, 0);
    spin();
    // The position is read only after the wheel was scrolled into view, so that this deliberate
    // move is not counted.
    const int before = bar->value();
    const QPoint at = wheel->rect().center();
    QWheelEvent notch(at, wheel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wheel, &notch);
    // An ignored wheel event would be passed on to the parents and could scroll the page, so the
    // duration wheel has to accept it.
    ASSERT_TRUE(notch.isAccepted());
    // Four frames of 16 ms let the pending step be carried out on the fake clock. The ride then
    // goes from 120 to 150 minutes, one half-hour step.
    for (int i = 0; i < 4; ++i) {
        clock.advance(std::chrono::milliseconds(16));
        spin();
    }
    EXPECT_EQ(newRentalDurationMinutes(form->state()), 150);
    EXPECT_EQ(bar->value(), before);
    // The keyboard stays on the redrawn button.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The name is compared and not the pointer, since the redraw may have replaced the button with
    // a new object.
    EXPECT_EQ(focused->objectName(), QStringLiteral("new-rental-items-choose"));
}

// The form's picker shows each unit's tariff line (the terms summary).
TEST_F(NewRentalFormViewTest, ThePickerIsGivenEachUnitsTariffLine) {
    std::optional<InventoryMultiPickerInput> asked;
    NewRentalFormCallbacks callbacks;
    callbacks.pickItems =
        [&asked](QWidget*,
                 InventoryMultiPickerInput input) -> QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> {
        // The whole input is kept so that its tariffLine function can be called after the picker
        // has closed.
        asked = input;
        co_return std::nullopt;
    };
    auto form = makeForm(true, std::move(callbacks));
    form->show();
    spin();
    QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("new-rental-items-choose")), Qt::LeftButton);
    spin();
    ASSERT_TRUE(asked.has_value());
    ASSERT_FALSE(asked->units.empty());
    // An empty std::function would throw when called, so it is checked before use.
    ASSERT_TRUE(static_cast<bool>(asked->tariffLine));
    EXPECT_EQ(asked->tariffLine(asked->units.front()), itemTariffSummary(asked->units.front()));
    // Two empty lines would also be equal, so the text itself has to be non-empty.
    EXPECT_FALSE(asked->tariffLine(asked->units.front()).empty());
}

TEST_F(NewRentalFormViewTest, TheClubCardChipWithoutAClientShowsItsToast) {
    NewRentalFormCallbacks callbacks;
    callbacks.issueClubCard = [](ClientRecord) -> QCoro::Task<std::optional<ClientRecord>> { co_return std::nullopt; };
    auto form = makeForm(false, std::move(callbacks));
    form->show();
    // The action is called directly and its task dropped. The toast is checked with no event
    // processing in between, so it has to be set before the action waits for anything.
    static_cast<void>(form->runClubCardChipAction());
    EXPECT_EQ(form->toastText(), QStringLiteral("Сначала выберите или добавьте клиента"));
    // Advancing the clock alone does not change the label; the spin that follows lets the form
    // notice that the toast's time is over.
    clock.advance(std::chrono::seconds(5));
    spin();
    EXPECT_EQ(form->toastText(), QString());
}

// Every control of the form runs an operation it was given; a control whose
// operation the opener did not give is not offered, and the controls whose
// operation this program does not have yet never show.
TEST_F(NewRentalFormViewTest, AControlWithoutItsOperationIsNotOffered) {
    // Both operations capture nothing, so the same two lambdas can be handed to the form in each
    // case.
    const auto pick = [](QWidget*,
                         InventoryMultiPickerInput) -> QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> {
        co_return std::nullopt;
    };
    const auto card = [](ClientRecord) -> QCoro::Task<std::optional<ClientRecord>> { co_return std::nullopt; };
    const struct {
        const char* name;
        bool picker;
        bool clubCard;
    } cases[] = {{"nothing optional given", false, false}, {"picker and club card given", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewRentalFormCallbacks callbacks;
        if (c.picker) callbacks.pickItems = pick;
        if (c.clubCard) callbacks.issueClubCard = card;
        auto form = makeForm(true, std::move(callbacks));
        form->show();
        spin();
        // A control that was never made and one that is only hidden look the same to the person,
        // so both count as not offered.
        const auto offered = [&form](const char* name) {
            auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
            return widget != nullptr && widget->isVisible();
        };
        EXPECT_EQ(offered("new-rental-items-choose"), c.picker);
        EXPECT_EQ(offered("new-rental-footer-choose"), c.picker);
        EXPECT_EQ(offered("new-rental-club-card"), c.clubCard);
        EXPECT_TRUE(offered("new-rental-issue"));
        EXPECT_TRUE(offered("new-rental-cancel"));
        // Neither case passes addClient or pickEquipment, so no visible button may carry their
        // captions.
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
            if (!button->isVisible()) continue;
            EXPECT_NE(button->text(), QStringLiteral("Добавить клиента"));
            EXPECT_NE(button->text(), QStringLiteral("Допоборудование"));
        }
        for (QLineEdit* field : form->findChildren<QLineEdit*>())
            EXPECT_FALSE(field->isVisible() && field->placeholderText().contains(QStringLiteral("Промокод")));
    }
    // Without the shell's submit "Выдать" is not offered either.
    NewRentalFormContext context;
    // The form is built directly here because makeForm would put in its own submit, and the
    // missing submit is the point of this check.
    auto bare =
        std::make_unique<NewRentalForm>(initial(true), context, NewRentalFormCallbacks{}, clock, WheelStepping::Tick{});
    bare->show();
    spin();
    // The button object still exists and is only hidden, which is why it can be looked up and
    // asked without a null check.
    EXPECT_FALSE(bare->findChild<QWidget*>(QStringLiteral("new-rental-issue"))->isVisible());
}

// In dark mode the body is dark throughout: the gap between the two columns
// and the body's scroll bar take the dark page, not the light default.
TEST_F(NewRentalFormViewTest, TheGapBetweenTheColumnsAndTheScrollBarFollowTheDarkMode) {
    setAppDarkMode(true);
    auto form = makeForm(true);
    // Taking the deposit adds a row to the form, and the scroll bar checked below has to be
    // visible.
    form->applyChange([](NewRentalFormState& s) {
        s.depositTaken = true;
        s.depositAmountText = "3000";
    });
    form->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(form.get()));
    spin();
    const QImage shot = form->grab().toImage();
    auto* clients = form->findChild<QWidget*>(QStringLiteral("new-rental-client-section"));
    ASSERT_NE(clients, nullptr);
    const QRect section(clients->mapTo(form.get(), QPoint(0, 0)), clients->size());
    // QRect::right() is the section's last own column, so six pixels further lies outside it, in
    // the space between the columns. The middle of the height keeps clear of the rounded or framed
    // corners.
    const QPoint gap(section.right() + 6, section.center().y());
    // Lightness runs from 0 to 255; a light default background would be far above 80.
    EXPECT_LT(shot.pixelColor(gap).lightness(), 80) << "gap " << shot.pixelColor(gap).name().toStdString();
    auto* body = form->findChild<QScrollArea*>(QStringLiteral("new-rental-body"));
    ASSERT_NE(body, nullptr);
    QScrollBar* bar = body->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the filled form scrolls at this size";
    const QRect track(bar->mapTo(form.get(), QPoint(0, 0)), bar->size());
    int lightest = 0;
    // Every fourth pixel down the middle of the bar is sampled and the lightest one kept, so that
    // the handle and the track both have to be dark; an average could hide a light part.
    for (int y = track.top(); y <= track.bottom(); y += 4)
        lightest = std::max(lightest, shot.pixelColor(track.center().x(), y).lightness());
    EXPECT_LT(lightest, 128) << "the scroll bar's lightest point";
}

// The pictures are taken in both colour sets, and the mode is set before each window is built. A
// few checks on the way make sure that the picture shows the intended state.
TEST_F(NewRentalFormViewTest, ScreenshotsOfTheFormAndItsDialogs) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        auto empty = makeForm(false);
        shoot(*empty, QStringLiteral("new_rental_form_empty") + mode);
        auto filled = makeForm(true);
        filled->applyChange([](NewRentalFormState& s) {
            applyRentalPaymentChoice(s, "Наличные");
            s.depositTaken = true;
            s.depositAmountText = "3000";
        });
        spin();
        // The amount is written with a no-break space before the rouble sign, so an ordinary space
        // would not match. The deposit of 3000 is not added to the 800.
        EXPECT_EQ(filled->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text(),
                  QStringLiteral("800\u00a0₽"));
        shoot(*filled, QStringLiteral("new_rental_form_filled") + mode);

        // A category item without a loaded tariff: the notice stands in
        // place of the form.
        auto problem = makeForm(true);
        // No tariff is loaded for this category, so changing the chosen bike's category is enough
        // to bring up the notice.
        problem->applyChange([](NewRentalFormState& s) { s.form.selectedItems.front().category = "adult"; });
        spin();
        // The form has not been shown yet, so isVisible() would be false for each of its children.
        // isVisibleTo() asks whether the notice would be seen once the form is shown.
        EXPECT_TRUE(
            problem->findChild<QWidget*>(QStringLiteral("new-rental-tariff-problem"))->isVisibleTo(problem.get()));
        shoot(*problem, QStringLiteral("new_rental_form_tariff_dialog") + mode);

        std::unique_ptr<QDialog> missing =
            buildFormNoticeDialog("Не все данные заполнены",
                                  "Для оформления проката заполните: ответственный сотрудник, оплату.", "ОК", nullptr);
        shoot(*missing, QStringLiteral("new_rental_form_missing_fields") + mode);
        std::unique_ptr<QDialog> close = buildConfirmDiscardDialog(
            QStringLiteral("Прокат не будет создан, введённые данные и выбор велосипедов не сохранятся."),
            QStringLiteral("Закрыть оформление проката?"));
        shoot(*close, QStringLiteral("new_rental_form_close_dialog") + mode);

        EmployeeRecord anna;
        anna.id = 5;
        anna.name = "Анна Смирнова";
        EmployeeRecord boris;
        boris.id = 6;
        boris.name = "Борис Волков";
        // The dialog gets a pointer to this variable, so it is declared first and outlives the
        // dialog. The same goes for the answer of the two-choice dialogs below.
        std::optional<EmployeeRecord> picked;
        std::unique_ptr<QDialog> picker = buildResponsibleEmployeePicker(
            "Ответственный за прокат", RentalPoint{3, "Центр"}, {anna, boris}, &picked, nullptr);
        shoot(*picker, QStringLiteral("responsible_picker") + mode);
        std::optional<bool> answer;
        // The sums fit together as in a real answer: 1200.00 less the discount of 240.00 leaves
        // 960.00.
        PromoConfirmationContent promo = promoConfirmationDialog(Json{{"code", "SUMMER25"},
                                                                      {"gross_amount", "1200.00"},
                                                                      {"discount_amount", "240.00"},
                                                                      {"net_amount", "960.00"}});
        std::unique_ptr<QDialog> confirmation =
            buildTwoChoiceDialog(promo.title, promo.text, promo.cancelLabel, promo.confirmLabel, &answer, nullptr);
        shoot(*confirmation, QStringLiteral("promo_confirmation") + mode);
        std::unique_ptr<QDialog> offer = buildTwoChoiceDialog(
            "Клиент уже подписал договор",
            "Договор подписан (01.06 10:05 · 1 200 ₽), а прокат по нему ещё не "
            "оформлен.\n\nОформить "
            "прокат "
            "по "
            "подписанному договору? Его условия клиент уже принял, повторно подписывать не нужно.\n\nЕсли выбрать "
            "новый договор, подписанный будет отменён, и клиенту придётся подписать новый.",
            "Новый договор", "Оформить по подписанному", &answer, nullptr);
        shoot(*offer, QStringLiteral("signed_contract_offer") + mode);
    }
}

TEST_F(NewRentalFormViewTest, TheResponsiblePickerAnswersTheTappedEmployee) {
    EmployeeRecord anna;
    anna.id = 5;
    // A name made only of a space counts as no name, so the row has to fall back on the id:
    // "Сотрудник #5".
    anna.name = " ";
    std::optional<EmployeeRecord> picked;
    std::unique_ptr<QDialog> picker =
        buildResponsibleEmployeePicker("Ответственный за прокат", RentalPoint{3, "Центр"}, {anna}, &picked, nullptr);
    picker->show();
    auto* row = picker->findChild<QAbstractButton*>(QStringLiteral("responsible-employee-5"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text().startsWith(QStringLiteral("Сотрудник #5"))) << row->text().toStdString();
    QTest::mouseClick(row, Qt::LeftButton);
    // No events are processed after the click, so the picked employee has to be stored by the
    // click itself.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->id, 5);
    // With no employees the dialog can still be built, and it explains the empty list in a
    // sentence of its own.
    std::optional<EmployeeRecord> none;
    std::unique_ptr<QDialog> empty =
        buildResponsibleEmployeePicker("Ответственный за прокат", RentalPoint{3, "Центр"}, {}, &none, nullptr);
    bool saysNone = false;
    for (QLabel* label : empty->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("На этой точке нет синхронизированных сотрудников.")) saysNone = true;
    EXPECT_TRUE(saysNone);
}

// The start's day picker names months and days in Russian and chooses with
// "Выбрать"; the chosen day keeps the field's time.
TEST_F(NewRentalFormViewTest, TheDatePickerIsRussianAndKeepsTheTime) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        // The field is tested on its own, without the form around it, and reports a change through
        // the callback given to setValue.
        DateTimeField field(QStringLiteral("Старт"), QStringLiteral("rental-start"), clock, WheelStepping::Tick{});
        std::optional<Instant> changed;
        field.setValue(clock.now(), true, [&](Instant at) { changed = at; });
        field.show();
        std::vector<QString> seen;
        // pickDateKeepingTime() returns only after the dialog has closed, so the steps inside the
        // dialog are queued beforehand. The timer fires in the event loop that runs while the
        // dialog is open.
        QTimer::singleShot(0, &field, [&] {
            QDialog* picker = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("date-picker") && top->isVisible())
                    picker = qobject_cast<QDialog*>(top);
            if (picker == nullptr) return;
            auto* calendar = picker->findChild<QCalendarWidget*>();
            // The grid and the month button are inner parts of QCalendarWidget and can be reached
            // only by the object names Qt gives them.
            auto* heads = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
            // Row 0 of the calendar's model holds the weekday names and column 0 the week numbers,
            // so column 1 is the first day of the week. "пн" therefore checks both the language
            // and that the week starts on Monday.
            seen.push_back(heads->model()->data(heads->model()->index(0, 1)).toString());
            seen.push_back(calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))->text());
            seen.push_back(picker->findChild<QPushButton*>(QStringLiteral("date-picker-cancel"))->text());
            EXPECT_TRUE(testing::saveScreenshot(*picker, dark ? QStringLiteral("new_rental_date_picker_dark")
                                                              : QStringLiteral("new_rental_date_picker_light")));
            calendar->setSelectedDate(QDate(2026, 6, 5));
            QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("date-picker-choose")), Qt::LeftButton);
        });
        field.pickDateKeepingTime();
        // Three texts also prove that the queued steps found the dialog; had they not, the list
        // would be empty.
        EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("пн"), QStringLiteral("июнь"), QStringLiteral("Отмена")}));
        ASSERT_TRUE(changed.has_value());
        // From June 1 to June 5 are four days, so the new value is exactly 96 hours later; a lost
        // time of day would change the difference.
        EXPECT_EQ(*changed, clock.now() + std::chrono::hours(24 * 4));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// «Добавить клиента»: the client the road made comes first in the list (one
// entry even when it was listed), is chosen with its card and the promo code
// the new client form took, the chosen bikes stay, and its passport scan is
// what the photo check shows; a closed road changes nothing.
TEST_F(NewRentalFormViewTest, AnAddedClientIsChosenFirstWithItsPromoCodeAndPassportPhoto) {
    // Without promotions there would be no promo field, and the code brought along by the new
    // client could not be checked on screen.
    promotionsOn = true;
    ClientRecord made;
    made.id = 90;
    made.last_name = "Новикова";
    made.first_name = "Ольга";
    made.phone_normalized = "+79995550090";
    made.has_card = true;
    ClientRecord listed;
    listed.id = 2;
    listed.last_name = "Орлов";
    listed.first_name = "Денис";
    listed.phone_normalized = "+79990000002";
    // The columns after the answer are what is expected: the id of the chosen client, the promo
    // text and the files asked for by the photo check. In the last case id 1 is the client chosen
    // from the start.
    const struct {
        const char* name;
        std::optional<CreatedFormClient> answer;
        std::int64_t chosen;
        std::string promo;
        std::vector<std::string> photoFiles;
    } cases[] = {
        {"a new client",
         CreatedFormClient{made, "LETO25", std::string("/tmp/passport-90.jpg")},
         90,
         "LETO25",
         {"/tmp/passport-90.jpg"}},
        {"a listed client found by its phone", CreatedFormClient{listed, "", std::nullopt}, 2, "", {"<none>"}},
        {"the road closed", std::nullopt, 1, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> points;
        std::vector<std::string> photoFiles;
        NewRentalFormCallbacks callbacks;
        const std::optional<CreatedFormClient> answer = c.answer;
        callbacks.addClient = [&points, answer](QWidget*, std::string pointId) {
            return formViewAddClient(&points, answer, std::move(pointId));
        };
        callbacks.clientPhotoImage = [&photoFiles](ClientRecord, std::optional<std::string> file) {
            return formViewPhoto(&photoFiles, std::move(file));
        };
        auto form = makeForm(true, std::move(callbacks));
        form->show();
        spin();
        // Opening the form with a chosen client may already ask for a photo. The record is cleared
        // so that only requests after the press are compared.
        photoFiles.clear();
        auto* add = form->findChild<QPushButton*>(QStringLiteral("new-rental-add-client"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isVisible() && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        spin();
        // One entry shows that a single press opens the road exactly once.
        EXPECT_EQ(points, std::vector<std::string>{""});
        const NewRentalFormState& s = form->state();
        ASSERT_TRUE(s.client);
        EXPECT_EQ(s.client->id, c.chosen);
        EXPECT_EQ(s.clients.front().id, c.chosen);
        // Client 2 was already in the list, so the entry has to be moved to the front and not
        // added a second time.
        EXPECT_EQ(
            std::count_if(s.clients.begin(), s.clients.end(), [&c](const ClientRecord& r) { return r.id == c.chosen; }),
            1);
        // Only the made client, id 90, has a card, so the discount has to be on in that case and
        // off in the other two.
        EXPECT_EQ(s.clubCardDiscount, c.chosen == 90);
        EXPECT_EQ(s.promoCodeText, c.promo);
        ASSERT_EQ(s.form.selectedItems.size(), 1u) << "no automatic pick: the chosen bike stays";
        EXPECT_EQ(s.form.selectedItems.front().id, 12);
        EXPECT_EQ(photoFiles, c.photoFiles);
        auto* promo = form->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
        ASSERT_NE(promo, nullptr);
        // The text is checked in the state above and again in the field, because the redraw has to
        // carry the code over to the widget.
        EXPECT_EQ(promo->text().toStdString(), c.promo);
        form->hide();
    }
    // While the form is busy the button is there but cannot be pressed.
    NewRentalFormCallbacks busyCallbacks;
    std::vector<std::string> points;
    busyCallbacks.addClient = [&points](QWidget*, std::string pointId) {
        return formViewAddClient(&points, std::nullopt, std::move(pointId));
    };
    // addClient is given here as well; without it the button would not be offered and its disabled
    // state would show nothing.
    auto busy = makeForm(true, std::move(busyCallbacks), true);
    busy->show();
    spin();
    auto* add = busy->findChild<QPushButton*>(QStringLiteral("new-rental-add-client"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
}

// «Допоборудование» is offered once a chosen bike's category has an enabled
// sub-category, and opens the extras picker.
TEST_F(NewRentalFormViewTest, TheExtrasButtonFollowsTheChosenBikesCategory) {
    const struct {
        const char* name;
        std::string category;
        bool helmetsEnabled;
        bool offered;
    } cases[] = {
        {"adults with helmets", "adult", true, true},
        {"helmets switched off", "adult", false, false},
        {"a category without extras", "Городской", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryCategoryCatalog catalog = testing::sampleRegistry();
        catalog.categories[1].enabled = c.helmetsEnabled;
        // The registry has to be in place before the form is built and drawn. Declared earlier
        // than the form, it is also destroyed later, so the form never outlives the catalogue it
        // was drawn from.
        testing::ScopedCategoryRegistry scoped(catalog);
        int asked = 0;
        NewRentalFormCallbacks callbacks;
        callbacks.pickEquipment = [&asked](QWidget*, EquipmentPickerInput) { return formViewPickEquipment(&asked); };
        auto form = makeForm(true, std::move(callbacks));
        const std::string category = c.category;
        form->applyChange([&category](NewRentalFormState& s) { s.form.selectedItems.front().category = category; });
        form->show();
        spin();
        auto* extras = form->findChild<QPushButton*>(QStringLiteral("new-rental-items-equipment"));
        // The button may be absent or merely hidden when it is not offered; the test accepts both.
        ASSERT_EQ(extras != nullptr && extras->isVisible(), c.offered);
        if (!c.offered) continue;
        QTest::mouseClick(extras, Qt::LeftButton);
        spin();
        EXPECT_EQ(asked, 1);
        form->hide();
    }
}

}  // namespace
// The club card chip for a chosen client: a role that may not issue cards
// sees it locked; a super-administrator's chip is pressable.
TEST_F(NewRentalFormViewTest, TheClubCardChipIsLockedForARoleThatMayNotIssueCards) {
    // The operation is given in both rounds, so the locked chip comes from the role and not from a
    // missing callback.
    const auto card = [](ClientRecord) -> QCoro::Task<std::optional<ClientRecord>> { co_return std::nullopt; };
    for (const bool may : {false, true}) {
        SCOPED_TRACE(may ? "super-administrator" : "cashier");
        mayManageCards = may;
        NewRentalFormCallbacks callbacks;
        callbacks.issueClubCard = card;
        auto form = makeForm(true, std::move(callbacks));
        form->show();
        spin();
        auto* chip = form->findChild<QPushButton*>(QStringLiteral("new-rental-club-card"));
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(chip->isVisible());
        // Unlike a control without its operation, the locked chip stays visible: it is disabled
        // and its icon changes from "card" to "lock".
        EXPECT_EQ(chip->isEnabled(), may);
        EXPECT_EQ(chip->property("iconName").toString(), may ? QStringLiteral("card") : QStringLiteral("lock"));
        // The property holds only the name of the icon; this makes sure that a picture was really
        // loaded for it.
        EXPECT_FALSE(chip->icon().isNull());
    }
}

}  // namespace nurv
