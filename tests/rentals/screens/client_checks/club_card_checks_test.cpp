/*
 * Tests two coroutines around the club card: the access check made for a rental and the profile
 * check made when a client is selected. Each runs against its own fake, whose std::function
 * members supply the answer or throw, and whose lists record the calls made back to it. The first
 * group shows which card states lead to activation, which continue with the same client and which
 * errors reach the caller. The second shows that a client is checked once per form, that late
 * answers are dropped and that the busy mark is released on failure as well.
 */
#include "core/base/errors.h"
#include "rentals/screens/client_checks/check_club_card_access_for_rental.h"
#include "rentals/screens/client_checks/check_club_card_profile_on_select.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

ClientRecord cardClient(std::int64_t id, bool hasCard = true) {
    ClientRecord client;
    client.id = id;
    client.last_name = "Смирнова";
    client.first_name = "Ольга";
    client.phone_normalized = "+79990000000";
    client.has_card = hasCard;
    return client;
}

class FakeClubCardAccessShell : public ClubCardRentalAccessShell {
public:
    bool next = true;
    // A function and not a plain value, so a row can throw from it. The exception is raised inside
    // the coroutine and reaches whoever awaits the read, as a failed request would.
    std::function<Json()> state = [] { return Json{{"status", "active"}}; };
    // Empty by default, which stands for an activation that ended without a client.
    std::optional<ClientRecord> activated;
    int reads = 0;
    std::vector<Json> activations;
    std::vector<std::string> log;

    bool isNextBackend() override { return next; }
    QCoro::Task<Json> readClubCardAccessState(ClientRecord client) override {
        static_cast<void>(client);
        ++reads;
        co_return state();
    }
    QCoro::Task<std::optional<ClientRecord>> activateClubCardWithConfirmation(ClientRecord client,
                                                                              Json initialState) override {
        static_cast<void>(client);
        // Keeps the state passed in, so a test can verify that activation starts from the state
        // already read.
        activations.push_back(initialState);
        co_return activated;
    }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
};

TEST(CheckClubCardAccessForRental, StatusTable) {
    ClientRecord updated = cardClient(5);
    // The balance marks which record comes back: 120 means the activated client was returned, 0
    // means the original one was.
    updated.bonus_balance = Money::fromRoubles(120);
    struct Row {
        const char* what;
        std::function<Json()> state;
        bool activates;
        std::vector<std::string> log;
        double bonus;  // of the answer
    };
    // " Active " shows that the status is compared without regard to case or surrounding spaces.
    // Missing, pending and blocked go to activation; expired continues without it and leaves a log
    // line. Being offline also lets the rental continue with the original client, and the log line
    // carries the error's text.
    const Row rows[] = {
        {"active",
         [] {
             return Json{{"status", " Active "}};
         },
         false,
         {},
         0},
        {"missing",
         [] {
             return Json{{"status", "missing"}};
         },
         true,
         {},
         120},
        {"pending",
         [] {
             return Json{{"status", "pending_activation"}};
         },
         true,
         {},
         120},
        {"blocked",
         [] {
             return Json{{"status", "blocked"}};
         },
         true,
         {},
         120},
        {"expired",
         [] {
             return Json{{"status", "expired"}};
         },
         false,
         {"club_card:rental_activation_skipped client_id=local-5 status=expired"},
         0},
        {"offline",
         []() -> Json { throw ApiOfflineError(); },
         false,
         {std::string("club_card:rental_offline_continue client_id=local-5 ") + ApiOfflineError().what()},
         0},
    };
    for (const Row& row : rows) {
        FakeClubCardAccessShell shell;
        shell.state = row.state;
        shell.activated = updated;
        ClientRecord client = cardClient(5);
        // The log lines expected above name this id and not the numeric 5.
        client.local_client_id = "local-5";
        const ClientRecord answer = testing::runTask(checkClubCardAccessForRental(&shell, client));
        EXPECT_EQ(shell.activations.size(), row.activates ? 1u : 0u) << row.what;
        // The guard is needed because `activations` is empty in the other rows, and calling
        // `state` again in the offline row would throw.
        if (row.activates) {
            EXPECT_EQ(shell.activations.front(), row.state()) << row.what;
        }
        EXPECT_EQ(shell.log, row.log) << row.what;
        EXPECT_EQ(answer.bonus_balance.roubles(), row.bonus) << row.what;
    }
}

TEST(CheckClubCardAccessForRental, SkipsWithoutCardOrNextBackendAndPassesOtherFailures) {
    FakeClubCardAccessShell noCard;
    EXPECT_EQ(testing::runTask(checkClubCardAccessForRental(&noCard, cardClient(5, false))).id, 5);
    FakeClubCardAccessShell legacy;
    legacy.next = false;
    EXPECT_EQ(testing::runTask(checkClubCardAccessForRental(&legacy, cardClient(5))).id, 5);
    // Neither skip may even read the card state; both counters start at zero, so a zero sum proves
    // that for the two shells together.
    EXPECT_EQ(noCard.reads + legacy.reads, 0);

    FakeClubCardAccessShell refused;
    // Only the offline error is absorbed. Another exception, such as this refusal, passes through
    // to the caller and leaves no log line.
    refused.state = []() -> Json { throw StateError("Карта заблокирована администратором"); };
    EXPECT_THROW(testing::runTask(checkClubCardAccessForRental(&refused, cardClient(5))), StateError);
    EXPECT_TRUE(refused.log.empty());

    // An activation that ends without an answer keeps the client.
    FakeClubCardAccessShell dismissed;
    dismissed.state = [] { return Json{{"status", "missing"}}; };
    EXPECT_EQ(testing::runTask(checkClubCardAccessForRental(&dismissed, cardClient(5))).bonus_balance.roubles(), 0);
}

// Records what the profile check does to its form. The replacement client is only stored in a list
// and `chosen` stays as it was, so a repeated call sees the same selection.
class FakeProfileCheckForm : public ClubCardProfileCheckForm {
public:
    bool open = true;
    std::optional<ClientRecord> chosen;
    std::set<std::int64_t> seen;
    std::vector<bool> busyMarks;
    std::vector<ClientRecord> replaced;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> toasts;
    // By default the check succeeds and returns the client with a balance of 50, which identifies
    // the checked record later.
    std::function<ClientRecord(ClientRecord)> check = [](ClientRecord client) {
        client.bonus_balance = Money::fromRoubles(50);
        return client;
    };
    // Runs while the check is "in flight": a later choice or a closed form.
    std::function<void()> during;
    int checks = 0;

    bool formOpen() override { return open; }
    std::optional<ClientRecord> chosenClient() override { return chosen; }
    // Returned by reference, so the check writes ids straight into this fake's set and finds them
    // there on the next call.
    std::set<std::int64_t>& cardProfileSeenClientIds() override { return seen; }
    void setClubCardBusy(bool busy) override { busyMarks.push_back(busy); }
    QCoro::Task<ClientRecord> checkClubCardAccess(ClientRecord client) override {
        ++checks;
        // Runs before the answer is produced, so whatever it changes is already in place when the
        // awaiting code resumes.
        if (during) during();
        co_return check(std::move(client));
    }
    void replaceChosenClient(ClientRecord client) override { replaced.push_back(std::move(client)); }
    void showToast(std::string text, std::chrono::milliseconds duration) override {
        toasts.emplace_back(std::move(text), duration);
    }
    FailureLogLine failureLog() override {
        // The returned function captures this form, so it must not be called after the form is
        // gone.
        return [this](const std::string& line) { log.push_back(line); };
    }
    std::vector<std::string> log;
};

TEST(CheckClubCardProfileOnSelect, OncePerClientAndOpening) {
    FakeProfileCheckForm form;
    form.chosen = cardClient(5);
    testing::runTask(checkClubCardProfileOnSelect(&form, cardClient(5)));
    ASSERT_EQ(form.replaced.size(), 1u);
    EXPECT_EQ(form.replaced.front().bonus_balance.roubles(), 50);
    EXPECT_EQ(form.seen, (std::set<std::int64_t>{5}));
    // The order matters: busy is switched on before the check and off after it, exactly once each.
    EXPECT_EQ(form.busyMarks, (std::vector<bool>{true, false}));
    // The second call finds 5 in the seen set and returns without asking again, so the counter
    // stays at 1.
    testing::runTask(checkClubCardProfileOnSelect(&form, cardClient(5)));
    EXPECT_EQ(form.checks, 1);

    FakeProfileCheckForm noCard;
    // A client without a card is left before any busy mark is set, so the form does not flicker
    // for it.
    noCard.chosen = cardClient(6, false);
    testing::runTask(checkClubCardProfileOnSelect(&noCard, cardClient(6, false)));
    EXPECT_EQ(noCard.checks, 0);
    EXPECT_TRUE(noCard.busyMarks.empty());
}

TEST(CheckClubCardProfileOnSelect, LateAnswersAndFailures) {
    FakeProfileCheckForm other;
    other.chosen = cardClient(5);
    // The choice moves to client 7 while client 5 is being checked. The answer for 5 must not
    // overwrite the new choice, yet 5 still counts as seen because its check succeeded.
    other.during = [&other] { other.chosen = cardClient(7); };
    testing::runTask(checkClubCardProfileOnSelect(&other, cardClient(5)));
    EXPECT_TRUE(other.replaced.empty());
    EXPECT_EQ(other.seen, (std::set<std::int64_t>{5}));

    FakeProfileCheckForm closed;
    closed.chosen = cardClient(5);
    // Closing the form and then failing covers both at once: no toast goes to a closed form, but
    // the busy mark is still cleared.
    closed.during = [&closed] { closed.open = false; };
    closed.check = [](ClientRecord) -> ClientRecord { throw StateError("Сервер не ответил"); };
    testing::runTask(checkClubCardProfileOnSelect(&closed, cardClient(5)));
    EXPECT_TRUE(closed.toasts.empty());
    EXPECT_EQ(closed.busyMarks.back(), false);

    FakeProfileCheckForm failing;
    failing.chosen = cardClient(5);
    failing.check = [](ClientRecord) -> ClientRecord { throw StateError("Bad state: Сервер не ответил"); };
    testing::runTask(checkClubCardProfileOnSelect(&failing, cardClient(5)));
    ASSERT_EQ(failing.toasts.size(), 1u);
    // The "Bad state: " prefix of the error is cut off, so the person reads only the sentence
    // after it.
    EXPECT_EQ(failing.toasts.front().first, "Не удалось проверить профиль карты: Сервер не ответил");
    EXPECT_EQ(failing.toasts.front().second, std::chrono::milliseconds(4000));
    EXPECT_TRUE(failing.replaced.empty());
    // A failed check is not recorded: the next choice of the client tries again.
    EXPECT_TRUE(failing.seen.empty());
    EXPECT_EQ(failing.busyMarks, (std::vector<bool>{true, false}));

    // The program's own English refusal reads as the general sentence; its
    // text goes to the form's log.
    FakeProfileCheckForm english;
    english.chosen = cardClient(5);
    english.check = [](ClientRecord) -> ClientRecord { throw StateError("club card profile cursor missing"); };
    testing::runTask(checkClubCardProfileOnSelect(&english, cardClient(5)));
    ASSERT_EQ(english.toasts.size(), 1u);
    // The expected text is computed with the shared helper, so rewording the general sentence
    // there does not break this case.
    EXPECT_EQ(english.toasts.front().first,
              "Не удалось проверить профиль карты: " +
                  personRefusalShown(StateError("club card profile cursor missing"), "unused", nullptr));
    EXPECT_EQ(english.log, std::vector<std::string>{"club_card:profile_check_failed club card profile cursor missing"});
}

}  // namespace
}  // namespace nurv
