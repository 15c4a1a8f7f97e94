/*
 * Drives the club card access panel through loading, issuing and polling with scripted answers,
 * and checks the state it shows, what it reports and when it asks to be closed. A test fills the
 * answer queues, calls open() to build and start the panel, then moves the fake clock so that
 * polls and the delayed close fall due. Counters and queues belong to the fixture, not to the
 * panel, so a test that opens several panels resets the counters it checks before each case.
 */
#include "shell/clubcard/club_card_access_poll.h"

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"

#include <gtest/gtest.h>
#include <QCoroTimer>
#include <QTimer>

#include <deque>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

// A club card service playing scripted answers; a "throw" answer fails.
class ClubCardAccessPollTest : public ::testing::Test {
protected:
    ClubCardAccessCallbacks callbacks(bool withLoad = true) {
        ClubCardAccessCallbacks c;
        auto answer = [](std::deque<Json>& queue) -> QCoro::Task<Json> {
            // An exhausted queue answers with an empty object, so an unplanned extra call shows up
            // in the counters and not as a failure.
            Json next = queue.empty() ? Json::object() : queue.front();
            // Popped before the throw below, so a scripted failure is used up by one call and the
            // next call gets the next answer.
            if (!queue.empty()) queue.pop_front();
            if (next.is_string()) throw StateError(next.get<std::string>());
            co_return next;
        };
        if (withLoad) {
            c.load = [this, answer]() -> QCoro::Task<Json> {
                ++loads;
                // The call is counted before this wait, so loads is already 1 while the answer is
                // held back. Without a gate the load answers at once.
                if (gate) co_await qCoro(*gate).waitForTimeout();
                co_return co_await answer(loadAnswers);
            };
        }
        c.refresh = [this, answer]() -> QCoro::Task<Json> {
            ++refreshes;
            co_return co_await answer(refreshAnswers);
        };
        c.issue = [this, answer]() -> QCoro::Task<Json> {
            ++issues;
            co_return co_await answer(issueAnswers);
        };
        c.changed = [this](const Json& state) { reported.push_back(state); };
        c.closeActivated = [this] { ++closes; };
        return c;
    }
    void open(bool withLoad = true) {
        panel = std::make_unique<ClubCardAccessPanelState>(callbacks(withLoad), clock);
        panel->start();
        nurv::testing::spinPending();
    }
    // Moves the clock by exactly one poll interval, then runs the event loop so that the answer of
    // that poll has been taken in before the test looks at the panel.
    void tick() {
        clock.advance(kClubCardPollInterval);
        nurv::testing::spinPending();
    }

    nurv::testing::FakeClock clock;
    std::deque<Json> loadAnswers, refreshAnswers, issueAnswers;
    std::unique_ptr<QTimer> gate;
    int loads = 0, refreshes = 0, issues = 0, closes = 0;
    std::vector<Json> reported;
    // Declared last so that it is destroyed first: its callbacks reach the queues, counters and
    // gate through the fixture, and it uses the clock.
    std::unique_ptr<ClubCardAccessPanelState> panel;
};

TEST_F(ClubCardAccessPollTest, FirstLoadIssuesOnlyWhenActionIsNeededWithoutAPin) {
    struct Case {
        Json load;
        int issues;
        std::string status;
        bool polling;
    };
    // The second case shows that a numeric pin counts as a pin, so nothing is issued, and that the
    // status is shown with its blanks and capital letter unchanged.
    const std::vector<Case> cases = {
        {Json{{"status", "pending_activation"}}, 1, "pending_activation", true},
        {Json{{"status", " Missing "}, {"pin", 1234}}, 0, " Missing ", true},
        {Json{{"status", "active"}}, 0, "active", false},
    };
    for (const Case& c : cases) {
        loadAnswers = {c.load};
        issueAnswers = {Json{{"status", "pending_activation"}, {"pin", "4821"}}};
        issues = 0;
        reported.clear();
        open();
        EXPECT_EQ(issues, c.issues);
        EXPECT_EQ(panel->clubCardAccessStatus(), c.status);
        EXPECT_EQ(panel->polling(), c.polling);
        // One report per opening, even in the first case, where the load is followed by an issue.
        EXPECT_EQ(reported.size(), 1u);
        EXPECT_FALSE(panel->busy());
    }
    // The active card closes the dialog 900 ms later, once.
    EXPECT_TRUE(panel->closeScheduled());
    // The panel of the last case is still alive here. 899 ms plus 1 ms lands exactly on the delay,
    // which pins the boundary from both sides.
    clock.advance(899ms);
    EXPECT_EQ(closes, 0);
    clock.advance(1ms);
    EXPECT_EQ(closes, 1);
}

TEST_F(ClubCardAccessPollTest, FailedLoadPollsAndIssuesOnceAfterTheServiceReturns) {
    loadAnswers = {Json("Сервис недоступен")};
    open();
    EXPECT_EQ(panel->state(),
              (Json{{"status", "service_unavailable"}, {"message", "Сервис недоступен"}, {"retryable", true}}));
    ASSERT_TRUE(panel->polling());
    // Neither answer carries a pin. The first makes the panel issue one; the second must not issue
    // again, because the pin from the issue is kept in the state.
    refreshAnswers = {Json{{"status", "pending_activation"}}, Json{{"status", "pending_activation"}}};
    issueAnswers = {Json{{"status", "pending_activation"}, {"pin", "4821"}}};
    tick();
    EXPECT_EQ(issues, 1);
    EXPECT_EQ(panel->state()["pin"], "4821");
    EXPECT_EQ(panel->state()["message"], "Сервис недоступен");  // kept: the answer lacks it
    tick();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(issues, 1);
}

TEST_F(ClubCardAccessPollTest, BlockedStopsWithoutClosingActiveStopsAndClosesExpiredStops) {
    struct Case {
        Json answer;
        bool closes;
    };
    const std::vector<Case> cases = {
        {Json{{"status", "blocked"}}, false},
        {Json{{"status", "active"}}, true},
        {Json{{"status", "pending_activation"}, {"expires_at", "1000"}}, false},
        {Json{{"status", "pending_activation"}, {"expired", true}}, false},
    };
    for (const Case& c : cases) {
        closes = 0;
        refreshes = 0;
        // The loaded pin keeps an issue out of the way, so the poll answer alone decides the
        // outcome.
        loadAnswers = {Json{{"status", "pending_activation"}, {"pin", "1"}}};
        refreshAnswers = {c.answer};
        open();
        tick();
        EXPECT_FALSE(panel->polling()) << c.answer.dump();
        // Ten seconds is well past the 900 ms close delay, so a scheduled close has happened by
        // now, and a refresh count still at 1 shows that polling really stopped.
        clock.advance(10s);
        nurv::testing::spinPending();
        EXPECT_EQ(refreshes, 1) << c.answer.dump();
        EXPECT_EQ(closes, c.closes ? 1 : 0) << c.answer.dump();
    }
}

TEST_F(ClubCardAccessPollTest, PollFailureShowsItsTextWithoutThePinAndKeepsPolling) {
    loadAnswers = {Json{{"status", "pending_activation"}, {"pin", "4821"}}};
    refreshAnswers = {Json("запрос отклонён: pin 4821 не принят"), Json{{"status", "pending_activation"}}};
    open();
    tick();
    ASSERT_TRUE(panel->errorText().has_value());
    // The pin is masked in the error text only; the state checked next still holds it for display.
    EXPECT_EQ(*panel->errorText(), "Не удалось проверить активацию: запрос отклонён: pin *** не принят");
    EXPECT_EQ(panel->state()["pin"], "4821");
    EXPECT_TRUE(panel->polling());
    // A successful poll clears the error left by the one before.
    tick();
    EXPECT_FALSE(panel->errorText().has_value());
}

TEST_F(ClubCardAccessPollTest, AServerRefusalShowsASentenceNotTheRawAnswer) {
    // The text form of a refusal as requestApiJson raises it: status and body.
    loadAnswers = {Json("API 404: {\"error\":\"club_card_not_found\",\"pin\":\"4821\"}")};
    open();
    const std::string message = panel->state().value("message", std::string());
    EXPECT_EQ(message, httpStatusSentence(404));
    EXPECT_EQ(message.find("API"), std::string::npos);
    EXPECT_EQ(message.find("club_card_not_found"), std::string::npos);

    // This body has a readable message under detail, so that text follows the prefix, whereas the
    // 404 body above has only a code and gets the sentence for its status.
    refreshAnswers = {Json("API 500: {\"detail\":{\"message\":\"Сервис карт недоступен\"}}")};
    tick();
    ASSERT_TRUE(panel->errorText().has_value());
    EXPECT_EQ(*panel->errorText(), "Не удалось проверить активацию: Сервис карт недоступен");
}

TEST_F(ClubCardAccessPollTest, ClosedPanelIsNotUpdatedAfterTheAnswerArrives) {
    gate = std::make_unique<QTimer>();
    gate->setSingleShot(true);
    gate->start(std::chrono::hours(1));  // held until released below
    // If this answer were applied it would report a state and schedule a close, so the checks at
    // the end would notice it.
    loadAnswers = {Json{{"status", "active"}}};
    open();
    EXPECT_TRUE(panel->busy());
    panel->dispose();
    gate->start(0);
    // loads is 1 before the release too; the inactive gate is what shows that the timer has fired.
    // The spin after it lets the resumed load run to its end.
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return loads == 1 && !gate->isActive(); }));
    nurv::testing::spinPending();
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(panel->closeScheduled());
    EXPECT_FALSE(panel->polling());
    EXPECT_EQ(panel->state(), (Json{{"status", "loading"}}));
}

}  // namespace
}  // namespace nurv
