// The checks that follow the choice of a client in the new-rental form:
// "Сверка клиента" on choice and before issuing (as the workflow settings
// ask), then the club card profile check, each only for the client still
// chosen in an open form.

#include "core/base/errors.h"
#include "local_time.h"
#include "rentals/screens/form/new_rental_form.h"

#include "support/fake_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv {
namespace {

using testing::localAt;

// Counts a submission through the fixture's pointer and answers false. The issuing test presses
// the button again on the same form after that answer and expects another submission, so false
// must leave the form open and ready.
QCoro::Task<bool> clientChecksSubmit(int* submits, NewRentalSubmission) {
    ++*submits;
    co_return false;
}

// The client is taken by value, so the coroutine frame owns its copy for as long as the task
// lives. The id is noted before anything can fail, so a failed request is recorded as well. A
// throw here does not reach the caller directly: the task stores it and rethrows it where the
// result is awaited. With both flags set, the connection failure wins.
QCoro::Task<std::optional<QImage>> clientChecksPhoto(std::vector<std::int64_t>* asked, bool fail, bool english,
                                                     ClientRecord client, std::optional<std::string>) {
    asked->push_back(client.id);
    if (fail) throw std::runtime_error("нет связи");
    if (english) throw StateError("photo store key is unknown");
    if (!client.photo_url) co_return std::nullopt;
    QImage photo(40, 50, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    co_return photo;
}

// Changes the first name so that a test can tell the record returned by the check from the one the
// form was given: "Алексей" before, "Проверен" after.
QCoro::Task<ClientRecord> clientChecksCard(std::vector<std::int64_t>* checked, ClientRecord client) {
    checked->push_back(client.id);
    client.first_name = "Проверен";
    co_return client;
}

class NewRentalClientChecksTest : public ::testing::Test {
protected:
    // The id becomes the last digit of the phone number, so ids 1 to 3 give distinct numbers of
    // equal length, such as +79991234561 for client 1.
    static ClientRecord client(std::int64_t id, const char* lastName, bool photo, bool card) {
        ClientRecord c;
        c.id = id;
        c.last_name = lastName;
        c.first_name = "Алексей";
        c.phone_normalized = "+7999123456" + std::to_string(id);
        if (photo) c.photo_url = "/media/clients/" + std::to_string(id) + ".jpg";
        c.has_card = card;
        return c;
    }
    // Builds a shown form that already has a point, a period and a free bike at that point, so a
    // test that wants to issue adds just a client, a payment and an employee. The callbacks
    // capture the fixture, so the form must not outlive it; the tests keep the form in a local
    // variable, which is destroyed first.
    std::unique_ptr<NewRentalForm> makeForm(bool onChoice, bool beforeIssue) {
        NewRentalFormInputs in;
        in.clients = {client(1, "Кузнецов", true, true), client(2, "Орлов", true, false),
                      client(3, "Белов", false, true)};
        InventoryItemRecord bike;
        bike.id = 12;
        bike.name = "Stels Navigator 500";
        bike.category = "Городской";
        bike.status = "free";
        bike.point_name = "Центр";
        in.bikes = {bike};
        in.preselectedBikes = {bike};
        in.point = RentalPoint{3, "Центр"};
        in.start = localAt(2026, 6, 1, 10, 0);
        in.hours = 1;
        NewRentalFormContext context;
        context.photoCheckOnChoice = onChoice;
        context.photoCheckBeforeIssue = beforeIssue;
        NewRentalFormCallbacks callbacks;
        callbacks.submit = [this](NewRentalSubmission s) { return clientChecksSubmit(&submits, std::move(s)); };
        callbacks.showNotice = [](QWidget*, std::string, std::string, std::string) -> QCoro::Task<void> { co_return; };
        // The two failure flags are read when the photo is asked for, not when the form is built,
        // so a test can switch them on a form that is already open.
        callbacks.clientPhotoImage = [this](ClientRecord c, std::optional<std::string> file) {
            return clientChecksPhoto(&photosAsked, photoFails, photoRefusedInEnglish, std::move(c), std::move(file));
        };
        callbacks.checkClubCardAccess = [this](ClientRecord c) { return clientChecksCard(&cardsChecked, c); };
        callbacks.log = [this](const std::string& line) { logged.push_back(line); };
        auto form = std::make_unique<NewRentalForm>(newRentalFormInitialState(in, clock), context, std::move(callbacks),
                                                    clock, WheelStepping::Tick{});
        form->resize(1100, 860);
        form->show();
        return form;
    }
    // One pass may post events that need another, for example when a finished task resumes its
    // waiter, hence several passes. None of them waits for events still to come.
    static void spin() {
        for (int i = 0; i < 8; ++i) QApplication::processEvents();
    }
    // The visibility test matters because a closed dialog can stay among the top-level widgets
    // until it is deleted. Without it, a dialog already answered could be taken for a new one.
    static QDialog* identityDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("clientIdentityDialog"))
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }
    // Answers the shown "Сверка клиента"; false when none shows.
    static bool answerIdentity(bool confirm) {
        // The first spin lets a pending check open its dialog; the one after the click lets the
        // code waiting for the answer run on. Tests may therefore look at the form's state
        // straight after this returns.
        spin();
        QDialog* dialog = identityDialog();
        if (dialog == nullptr) return false;
        auto* button = dialog->findChild<QAbstractButton*>(confirm ? QStringLiteral("clientIdentityConfirm")
                                                                   : QStringLiteral("clientIdentityBack"));
        if (button == nullptr) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        spin();
        return true;
    }
    // The index follows the order in makeForm: 0 has a photo and a card, 1 a photo without a card,
    // 2 a card without a photo.
    static void choose(NewRentalForm& form, std::size_t index) {
        form.selectRentalClient(form.state().clients[index]);
        spin();
    }
    static std::optional<std::string> confirmedKey(const NewRentalForm& form) {
        return form.state().photoConfirmedClientKey;
    }

    testing::FakeClock clock{*Instant::parseIso8601("2026-06-01T07:00:00Z")};
    int submits = 0;
    bool photoFails = false;
    // The program's own English refusal in place of the photo.
    bool photoRefusedInEnglish = false;
    std::vector<std::string> logged;
    std::vector<std::int64_t> photosAsked;
    std::vector<std::int64_t> cardsChecked;
};

TEST_F(NewRentalClientChecksTest, ChoosingAClientRunsThePhotoCheckThenTheClubCardCheck) {
    // The photo answer and the card check are independent. In the first row client 0 has id 1, so
    // confirming gives the key "1" and a card check for 1; «Назад» in the second row leaves the
    // key empty, yet the card is still checked. The last row shows that a client without a photo
    // gets no dialog even with the check switched on.
    const struct {
        const char* name;
        bool onChoice;
        std::size_t client;
        std::optional<bool> answer;  // none: no dialog expected
        std::optional<std::string> key;
        std::vector<std::int64_t> cards;
    } cases[] = {
        {"confirmed photo, card checked", true, 0, true, "1", {1}},
        {"photo refused with «Назад», card still checked", true, 0, false, std::nullopt, {1}},
        {"no photo check on choice", false, 0, std::nullopt, std::nullopt, {1}},
        {"client without a card", true, 1, true, "2", {}},
        {"client without a photo", true, 2, std::nullopt, std::nullopt, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        photosAsked.clear();
        cardsChecked.clear();
        auto form = makeForm(c.onChoice, false);
        choose(*form, c.client);
        if (c.answer) {
            ASSERT_TRUE(answerIdentity(*c.answer));
        } else {
            EXPECT_EQ(identityDialog(), nullptr);
        }
        EXPECT_EQ(confirmedKey(*form), c.key);
        EXPECT_EQ(cardsChecked, c.cards);
        if (!c.cards.empty()) {
            // The check's answer replaces the chosen client and its entry.
            EXPECT_EQ(form->state().client->first_name, "Проверен");
            EXPECT_EQ(form->state().clients[c.client].first_name, "Проверен");
            EXPECT_TRUE(form->state().cardProfileSeenClientIds.contains(c.cards.front()));
            EXPECT_FALSE(form->state().clubCardBusy);
        }
    }
}

TEST_F(NewRentalClientChecksTest, AConfirmationForAClientNoLongerChosenIsDropped) {
    auto form = makeForm(true, false);
    choose(*form, 0);
    ASSERT_NE(identityDialog(), nullptr);
    // Another client is chosen while the first one's photo is shown.
    form->applyChange([](NewRentalFormState& s) { s.client = s.clients[2]; });
    // The change above writes the client straight into the state and bypasses selectRentalClient,
    // so no checks start for client 3. Any card check seen below could come only from the first
    // client's chain.
    ASSERT_TRUE(answerIdentity(true));
    EXPECT_EQ(confirmedKey(*form), std::nullopt);
    EXPECT_TRUE(cardsChecked.empty()) << "the first client's chain stops";

    // The card profile is checked once per client and opening.
    choose(*form, 2);
    // Client 3 has no photo, so its card check ran without a dialog. Client 1 is asked about its
    // photo at both choices, even after a confirmation, but its card is checked at the first one
    // alone, which gives {3, 1}.
    choose(*form, 0);
    ASSERT_TRUE(answerIdentity(true));
    choose(*form, 0);
    ASSERT_TRUE(answerIdentity(true));
    EXPECT_EQ(cardsChecked, (std::vector<std::int64_t>{3, 1}));
}

TEST_F(NewRentalClientChecksTest, IssuingAsksForThePhotoUnlessThisClientWasConfirmed) {
    // The check on choice is off here, so choosing the client leaves no confirmed key and the
    // question is left to the issue button.
    auto form = makeForm(false, true);
    form->applyChange([](NewRentalFormState& s) {
        applyRentalPaymentChoice(s, "Наличные");
        s.employeeId = 5;
    });
    choose(*form, 0);
    EXPECT_EQ(identityDialog(), nullptr);
    auto* issue = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(issue->isEnabled());

    // «Назад»: nothing is handed over, every input stays.
    QTest::mouseClick(issue, Qt::LeftButton);
    ASSERT_TRUE(answerIdentity(false));
    EXPECT_EQ(submits, 0);
    EXPECT_EQ(form->state().client->id, 1);
    EXPECT_EQ(form->state().paymentMethod, "Наличные");

    // «Сверено»: the submission goes; the next attempt does not ask again.
    QTest::mouseClick(issue, Qt::LeftButton);
    ASSERT_TRUE(answerIdentity(true));
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(confirmedKey(*form), std::optional<std::string>("1"));
    // The key "1" still matches the chosen client, so this press goes straight to the submission.
    // Choosing client 2 below makes the stored key stale, and the dialog returns.
    QTest::mouseClick(issue, Qt::LeftButton);
    spin();
    EXPECT_EQ(identityDialog(), nullptr);
    EXPECT_EQ(submits, 2);

    // Another client asks again.
    choose(*form, 1);
    QTest::mouseClick(issue, Qt::LeftButton);
    ASSERT_TRUE(answerIdentity(true));
    EXPECT_EQ(submits, 3);
}

TEST_F(NewRentalClientChecksTest, APhotoThatCannotBeLoadedStopsTheIssueWithANotice) {
    auto form = makeForm(false, true);
    form->applyChange([](NewRentalFormState& s) {
        applyRentalPaymentChoice(s, "Наличные");
        s.employeeId = 5;
    });
    choose(*form, 0);
    photoFails = true;
    QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")), Qt::LeftButton);
    spin();
    EXPECT_EQ(submits, 0);
    EXPECT_EQ(form->toastText(), QStringLiteral("Не удалось загрузить фото клиента: нет связи"));
    // The saving mark must be cleared after the failure, or the form would stay locked and the
    // second press below could not start another attempt.
    EXPECT_FALSE(form->state().saving);

    // An English refusal reads as a Russian sentence; its text is in the log.
    photoFails = false;
    photoRefusedInEnglish = true;
    QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")), Qt::LeftButton);
    spin();
    EXPECT_EQ(submits, 0);
    // The expected sentence is built from an error with a different text, so the two can be equal
    // only if the toast leaves out the wording of the error that was thrown.
    EXPECT_EQ(form->toastText().toStdString(),
              "Не удалось загрузить фото клиента: " + stateRefusalForPerson(StateError("x"), "x"));
    // Each shown failure leaves its own text in the log.
    EXPECT_EQ(logged, (std::vector<std::string>{"new rental: client photo not loaded: нет связи",
                                                "new rental: client photo not loaded: photo store key is unknown"}));
}

}  // namespace
}  // namespace nurv
