// The booking form's actions against a recording form: "Создать бронь" with
// missing fields and complete, the close with and without its question,
// "Добавить клиента" through referral, dialog and save (and its failure),
// the bike picker, answers dropped once the form went away; then the real
// dialogs of this library driven through their widgets and a booking's card
// opened from the list.

#include "rentals/screens/booking_form/booking_form_actions.h"

#include "core/base/errors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "booking_form_fixture.h"
#include "category_registry_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::bookingBike;
using testing::bookingClient;
using testing::runTask;

// Stands in for a dialog that gives an answer. A QCoro task starts running when it is called, so
// `during` has already run before the caller can await the result: whatever it changes, such as
// closing the form, is in place when the action under test resumes. `value` is copied at the call,
// so later changes to the fixture's field do not alter an answer already given.
template <typename T>
QCoro::Task<T> answer(std::function<void()> during, T value) {
    if (during) during();
    co_return value;
}

// The same for dialogs that only show something. It is separate because `answer` needs a value to
// return.
QCoro::Task<void> shown(std::function<void()> during) {
    if (during) during();
    co_return;
}

// Throwing inside a coroutine stores the exception in the task, so it surfaces where the action
// awaits the save. The `co_return` is never reached, but it is what makes this function a
// coroutine; without it the throw would leave the callback at the call itself.
QCoro::Task<std::optional<ClientRecord>> failingSave(std::string message) {
    throw StateError(message);
    co_return std::nullopt;
}

// A form without widgets: it serves state, context and dialogs from plain fields that tests edit
// directly, and counts redraws and closes. The dialogs start out empty and have to be filled
// before an action calls them.
class RecordingBookingForm final : public BookingFormHost {
public:
    RecordingBookingForm() {
        testing::OpenedBookingForm opened = testing::openedBookingForm();
        state = opened.state;
        context = opened.context;
    }
    BookingFormState& bookingFormState() override { return state; }
    const BookingFormContext& bookingFormContext() const override { return context; }
    const BookingFormDialogs& bookingFormDialogs() const override { return dialogs; }
    bool bookingFormOpen() const override { return open; }
    void redrawBookingForm() override { ++redraws; }
    // An empty `result` means the form closed without a booking. Clearing `open` makes later
    // checks of bookingFormOpen() see a closed form, while `closes` rises only here, so a test
    // that sets `open` to false itself still reads 0 closes.
    void closeNewBookingForm(std::optional<BookingFormResult> result) override {
        ++closes;
        closedWith = std::move(result);
        open = false;
    }

    BookingFormState state;
    BookingFormContext context;
    BookingFormDialogs dialogs;
    bool open = true;
    int redraws = 0;
    int closes = 0;
    std::optional<BookingFormResult> closedWith;
};

// Replaces each dialog with a lambda that records what it was given and returns a scripted answer.
// The lambdas read the fixture's fields when they are called, so a test can change an answer after
// SetUp() and before running the action.
class BookingFormActionsTest : public ::testing::Test {
public:
    // Tests with several cases also call this by hand to get a fresh form with its dialogs bound.
    // It resets neither the recorded calls nor the scripted answers; those loops have to restore
    // the ones they depend on.
    void SetUp() override {
        form = std::make_shared<RecordingBookingForm>();
        BookingFormDialogs& d = form->dialogs;
        d.showMissingBookingFields = [this](std::string text) {
            missingTexts.push_back(text);
            return shown(during);
        };
        // Failure messages pass nullptr instead of `during`, so showing one never closes the form.
        d.showSubmitFailure = [this](std::string message) {
            failures.push_back(message);
            return shown(nullptr);
        };
        d.askClose = [this] {
            ++questions;
            return answer<bool>(during, closeAnswer);
        };
        d.pickItems = [this](InventoryMultiPickerInput input) {
            pickerInputs.push_back(input);
            return answer<std::optional<std::vector<InventoryItemRecord>>>(during, picked);
        };
        d.pickReferralSource = [this] {
            ++referralAsks;
            return answer<std::optional<std::string>>(during, referral);
        };
        d.openNewClientDialog = [this](NewBookingClientRequest request) {
            clientRequests.push_back(request);
            return answer<std::optional<Json>>(during, card);
        };
        // The card is recorded before the failure is chosen, so a failed save still counts as one
        // call in `savedCards`.
        d.saveClientAndActivateClubCard = [this](Json typed) {
            savedCards.push_back(typed);
            if (saveFailure) return failingSave(*saveFailure);
            return answer<std::optional<ClientRecord>>(during, savedClient);
        };
        d.showClientCreateError = [this](std::string message) {
            errors.push_back(message);
            return shown(nullptr);
        };
    }
    // Closes the form while a dialog is open.
    void closeFormDuringDialogs() {
        // Stays in force for later dialogs until `during` is cleared. It looks up `form` when it
        // runs, so it also acts on a form created after this call.
        during = [this] { form->open = false; };
    }

    std::shared_ptr<RecordingBookingForm> form;
    std::function<void()> during;
    std::vector<std::string> missingTexts;
    std::vector<std::string> failures;
    int questions = 0;
    bool closeAnswer = false;
    std::vector<InventoryMultiPickerInput> pickerInputs;
    // Empty stands for a picker dismissed without a choice; an empty vector would be a different
    // answer.
    std::optional<std::vector<InventoryItemRecord>> picked;
    int referralAsks = 0;
    std::optional<std::string> referral = std::string("Инстаграм");
    std::vector<NewBookingClientRequest> clientRequests;
    std::optional<Json> card = Json{{"last_name", "Смирнов"}, {"phone", "+7 911 000-00-00"}};
    std::vector<Json> savedCards;
    std::optional<std::string> saveFailure;
    // Id 9 is not among the opened form's clients, 5 and 6, so its arrival in the list can be told
    // apart.
    std::optional<ClientRecord> savedClient = bookingClient(9, "Смирнов", "79110000000");
    std::vector<std::string> errors;
};

TEST_F(BookingFormActionsTest, SubmitListsTheMissingFieldsAndStaysOrClosesWithTheResult) {
    // Without the adults' tariffs the price cannot be computed: the failure
    // is shown and the form stays.
    runTask(submitBookingForm(form));
    EXPECT_EQ(failures, std::vector<std::string>{"Для adult сначала загрузи действующий тариф."});
    EXPECT_EQ(form->closes, 0);

    // Stays registered until the test ends, which is why the submit without tariffs has to come
    // first.
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    form->state.employeeId.reset();
    runTask(submitBookingForm(form));
    EXPECT_EQ(missingTexts, std::vector<std::string>{"Для создания брони заполните: ответственный сотрудник."});
    EXPECT_EQ(form->closes, 0);
    EXPECT_TRUE(form->open);

    // While the form is busy a submit does nothing, even with every field filled in: no close
    // here, and no second notice, as the count of `missingTexts` shows below.
    form->context.busy = true;
    form->state.employeeId = 7;
    runTask(submitBookingForm(form));
    EXPECT_EQ(form->closes, 0);

    form->context.busy = false;
    runTask(submitBookingForm(form));
    EXPECT_EQ(missingTexts.size(), 1u);
    // The form runs from 10:00 to 11:00, so 60 minutes become 1 hour, and one adult bike costs 600
    // roubles under the sample registry.
    ASSERT_EQ(form->closes, 1);
    ASSERT_TRUE(form->closedWith);
    EXPECT_EQ(form->closedWith->client.id, 5);
    EXPECT_EQ(form->closedWith->employeeId, 7);
    EXPECT_EQ(form->closedWith->hours, 1);
    EXPECT_EQ(form->closedWith->price, Money::fromRoubles(600.0));
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(BookingFormActionsTest, CloseAsksOnlyAfterAChangeAndDropsAnAnswerOnceTheFormWentAway) {
    // An untouched form closes at once, with no question and no result.
    runTask(confirmCloseBookingForm(form));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(form->closes, 1);
    EXPECT_FALSE(form->closedWith);

    struct Case {
        const char* name;
        bool answer;
        bool formGoesAway;
        int closes;
    };
    // The third case answers "close", yet expects 0 closes: the form is gone by the time the
    // answer arrives, so the action must not close it again.
    for (const Case& c : {Case{"Вернуться", false, false, 0}, Case{"Закрыть", true, false, 1},
                          Case{"Закрыть after the form went away", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        form = std::make_shared<RecordingBookingForm>();
        SetUp();
        // Any difference from the opened form brings up the question; this has to follow SetUp(),
        // which replaces the state.
        form->state.commentText = "позвонить за час";
        closeAnswer = c.answer;
        questions = 0;
        if (c.formGoesAway) closeFormDuringDialogs();
        runTask(confirmCloseBookingForm(form));
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(form->closes, c.closes);
        during = nullptr;
    }
}

TEST_F(BookingFormActionsTest, ANewClientIsSavedPutFirstAndChosen) {
    form->context.rentalPromotionsEnabled = true;
    form->context.workflowSettings.passportScanRequired = true;
    runTask(addClientFromBookingForm(form));
    ASSERT_EQ(clientRequests.size(), 1u);
    EXPECT_EQ(clientRequests[0].referralSource, "Инстаграм");
    // The request carries the two clients known before the save; the third appears only once the
    // save has succeeded.
    EXPECT_EQ(clientRequests[0].clients.size(), 2u);
    EXPECT_TRUE(clientRequests[0].rentalPromotionsEnabled);
    EXPECT_TRUE(clientRequests[0].workflowSettings.passportScanRequired);
    ASSERT_EQ(savedCards.size(), 1u);
    EXPECT_EQ(savedCards[0], *card);
    ASSERT_EQ(form->state.clients.size(), 3u);
    EXPECT_EQ(form->state.clients[0].id, 9);
    EXPECT_EQ(form->state.client->id, 9);
    // The search text comes from the saved record's normalized phone, not from the phone as typed
    // in the card.
    EXPECT_EQ(form->state.clientSearchText, "79110000000");
    EXPECT_EQ(form->redraws, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BookingFormActionsTest, NoAnswerAFailedSaveOrAClosedFormLeavesTheFormAsItWas) {
    struct Case {
        const char* name;
        // Receives the fixture when the case runs, so it acts on that case's fresh form rather
        // than the one present when the table was built.
        std::function<void(BookingFormActionsTest&)> arrange;
        std::size_t saves;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"no referral source", [](BookingFormActionsTest& t) { t.referral.reset(); }, 0, {}},
        {"the client dialog closed", [](BookingFormActionsTest& t) { t.card.reset(); }, 0, {}},
        {"the save failed",
         [](BookingFormActionsTest& t) { t.saveFailure = "Телефон уже есть у другого клиента"; },
         1,
         {"Телефон уже есть у другого клиента"}},
        {"the form went away during the referral question",
         [](BookingFormActionsTest& t) { t.closeFormDuringDialogs(); },
         0,
         {}},
        {"the save failed after the form went away",
         [](BookingFormActionsTest& t) {
             t.saveFailure = "нет связи";
             // Closes the form only as the client dialog answers, letting the referral question
             // pass with the form still open. The card is then dropped before any save, so neither
             // a save nor an error is expected.
             t.form->dialogs.openNewClientDialog = [&t](NewBookingClientRequest) {
                 return answer<std::optional<Json>>([&t] { t.form->open = false; }, t.card);
             };
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form = std::make_shared<RecordingBookingForm>();
        during = nullptr;
        saveFailure.reset();
        referral = std::string("Инстаграм");
        card = Json{{"last_name", "Смирнов"}};
        savedCards.clear();
        errors.clear();
        // Has to run before `arrange`, since a case may replace one of the dialogs bound here.
        SetUp();
        c.arrange(*this);
        // A copy, taken after `arrange`, to compare with the state the action leaves behind.
        const BookingFormState before = form->state;
        runTask(addClientFromBookingForm(form));
        EXPECT_EQ(savedCards.size(), c.saves);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(form->state.clients.size(), before.clients.size());
        EXPECT_EQ(form->state.client->id, before.client->id);
        EXPECT_EQ(form->state.clientSearchText, before.clientSearchText);
        EXPECT_EQ(form->redraws, 0);
    }
}

TEST_F(BookingFormActionsTest, ThePickerKeepsTheAvailableUnitsAndNoAnswerChangesNothing) {
    // Of the two units picked, 13 is rented and gets dropped, leaving only 12.
    picked = std::vector<InventoryItemRecord>{bookingBike(12), bookingBike(13, "rented")};
    runTask(openBookingItemPicker(form));
    ASSERT_EQ(pickerInputs.size(), 1u);
    ASSERT_EQ(pickerInputs[0].initialSelection.size(), 1u);
    EXPECT_EQ(pickerInputs[0].initialSelection[0].id, 11);
    ASSERT_EQ(form->state.items.size(), 1u);
    EXPECT_EQ(form->state.items[0].id, 12);
    EXPECT_EQ(form->redraws, 1);

    picked.reset();
    runTask(openBookingItemPicker(form));
    EXPECT_EQ(form->state.items[0].id, 12);
    EXPECT_EQ(form->redraws, 1);

    // Unit 11 is available and differs from the current 12, so it would show up in the items if
    // the late answer were used.
    picked = std::vector<InventoryItemRecord>{bookingBike(11)};
    closeFormDuringDialogs();
    runTask(openBookingItemPicker(form));
    EXPECT_EQ(form->state.items[0].id, 12);
    EXPECT_EQ(form->redraws, 1);
}

// The dialog named `name` once it is shown.
QWidget* shownDialog(const QString& name) {
    // Stays null if the wait ends without a match, so callers assert on it before use. Checking
    // visibility keeps a closed dialog of the same name from being taken for the new one.
    QWidget* found = nullptr;
    testing::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible()) found = top;
        return found != nullptr;
    });
    return found;
}

// A missing title label gives an empty string, so the comparison fails instead of crashing the
// test.
QString titleOf(QWidget* dialog) {
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("branded-dialog-title"));
    return title == nullptr ? QString() : title->text();
}

// Matches a label's whole text, not a part of it.
bool showsText(QWidget* dialog, const QString& text) {
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

TEST(BookingFormDialogsTest, TheMissingFieldsNoticeAndTheCloseQuestionAnswerThroughTheirButtons) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    BookingFormDialogs dialogs;
    useBookingFormWidgetDialogs(dialogs, QPointer<QWidget>(&window));

    // The task is held while it is still running, because the test itself has to press the button
    // that lets it finish.
    testing::StartedTask<void> notice(dialogs.showMissingBookingFields("Для создания брони заполните: клиент."));
    QWidget* shownNotice = shownDialog(QStringLiteral("form-notice"));
    ASSERT_NE(shownNotice, nullptr);
    EXPECT_EQ(titleOf(shownNotice), QStringLiteral("Не все данные заполнены"));
    EXPECT_TRUE(showsText(shownNotice, QStringLiteral("Для создания брони заполните: клиент.")));
    shownNotice->findChild<QPushButton*>(QStringLiteral("form-notice-ok"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return notice.done(); }));

    // Each round opens a new question and presses the other button, checking that the button's
    // caption and the returned value agree.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close);
        testing::StartedTask<bool> question(dialogs.askClose());
        QWidget* shownQuestion = shownDialog(QStringLiteral("booking-form-close-question"));
        ASSERT_NE(shownQuestion, nullptr);
        EXPECT_EQ(titleOf(shownQuestion), QStringLiteral("Закрыть оформление?"));
        EXPECT_TRUE(showsText(shownQuestion, QStringLiteral("Бронь не будет создана, введенные данные и выбор "
                                                            "велосипеда не сохранятся.")));
        auto* button = shownQuestion->findChild<QPushButton*>(close ? QStringLiteral("two-choice-true")
                                                                    : QStringLiteral("two-choice-false"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), close ? QStringLiteral("Закрыть") : QStringLiteral("Вернуться"));
        button->click();
        ASSERT_TRUE(testing::spinUntil([&] { return question.done(); }));
        EXPECT_EQ(question.result(), close);
    }
}

TEST(BookingFormDialogsTest, OpeningABookingsCardSelectsItTwiceAndEndsWhenTheCardCloses) {
    QWidget window;
    window.resize(1000, 800);
    window.show();
    BookingRecord booking;
    booking.id = 17;
    booking.customer_name = "Орлова Анна";
    booking.inventory_name = "Stels Navigator 11";
    std::vector<std::string> selections;
    BookingCardOpening opening;
    opening.selectListBooking = [&selections](const BookingRecord& b) {
        selections.push_back("list " + std::to_string(b.id));
    };
    opening.selectWorkspaceBooking = [&selections](const BookingRecord& b) {
        selections.push_back("workspace " + std::to_string(b.id));
    };
    opening.now = testing::localAt(2026, 5, 1, 9, 0);
    opening.parent = &window;
    testing::StartedTask<void> opened(openBookingCard(opening, booking));
    // Checked before any events are processed: both selections happen as soon as the task starts,
    // the list first and the workspace second.
    EXPECT_EQ(selections, (std::vector<std::string>{"list 17", "workspace 17"}));
    QWidget* card = shownDialog(QStringLiteral("booking-card-dialog"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Карточка брони #17"));
    // The task lasts as long as the card is open; it finishes only after the close button is
    // pressed and events have run.
    EXPECT_FALSE(opened.done());
    card->findChild<QPushButton*>(QStringLiteral("booking-card-close"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return opened.done(); }));
}

}  // namespace
}  // namespace nurv
