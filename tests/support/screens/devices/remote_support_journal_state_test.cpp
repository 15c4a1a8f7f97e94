// The journal's older audit pages: asked before the cursor, merged by id,
// the cursor moved on; nothing without a cursor or while one loads; a page
// for a session no longer selected dropped; a failure kept as the events
// error while the shown events stay.

#include "support/screens/devices/remote_support_journal_state.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::StartedTask;

// These tests drive the journal's selection and older-page tasks against a fake details loader
// that records what was asked and leaves each answer pending until the test gives it. Selecting a
// session sends its first request, and loading older events sends a further one carrying the
// cursor held in history.request. Each request adds one entry to asked and one to answers at the
// same index, so a test settles request n through answers[n]. Because answers are given by hand, a
// test can look at the state in mid-load or let a page arrive after the selection has changed.
RemoteSupportSession session(const std::string& id) {
    RemoteSupportSession s;
    s.id = id;
    s.status = "ended";
    return s;
}

// The minute places the event in time: event(10, 5) occurs at 5 * 60000 = 300000 ms after the
// epoch. It is widened to 64 bits before the multiplication, so the product is not computed in
// int.
RemoteSupportAuditEvent event(std::int64_t id, int minute, const char* type = "control_action") {
    RemoteSupportAuditEvent e;
    e.id = id;
    e.eventType = type;
    e.occurredAt = Instant::fromMillisSinceEpoch(std::int64_t{minute} * 60000);
    return e;
}

// The loader and the shown hook capture this, so a Journal has to stay where it was built.
struct Journal {
    RemoteSupportJournalState state;
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> asked;
    std::vector<Completion<RemoteSupportSessionDetail>> answers;
    bool shown = true;

    Journal() {
        initRemoteSupportJournalState(
            &state, [] { return noSessions(); },
            [this](std::string id, std::optional<std::int64_t> before) {
                // The cursor is recorded before the wait begins, so a test can check a request
                // that has no answer yet.
                asked.emplace_back(id, before);
                answers.emplace_back();
                return answers.back().wait();
            });
        state.history.hooks.shown = [this] { return shown; };
        // One request may still be waiting when the next is added. The reserved room keeps
        // emplace_back from moving the pending completions; the longest test here makes five
        // requests.
        answers.reserve(16);
    }
    static QCoro::Task<std::vector<RemoteSupportSession>> noSessions() { co_return {}; }
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> out;
        for (const RemoteSupportAuditEvent& e : state.history.events) out.push_back(e.id);
        return out;
    }
    void answer(std::size_t index, std::vector<RemoteSupportAuditEvent> audit, std::optional<std::int64_t> next,
                const std::string& id = "s1") {
        RemoteSupportSessionDetail detail;
        detail.session = session(id);
        detail.audit = std::move(audit);
        detail.nextBeforeId = next;
        // The index is not checked, so the request must already have been sent. The tests can
        // answer right after creating a StartedTask because the loader is called while the task
        // starts.
        answers[index].setValue(detail);
    }
};

TEST(RemoteSupportJournalStateTest, OlderPagesMergeByIdAndMoveTheCursor) {
    Journal j;
    StartedTask<void> first(selectRemoteSupportSession(&j.state, session("s1")));
    j.answer(0, {event(10, 5), event(12, 7)}, 10);
    ASSERT_TRUE(testing::spinUntil([&] { return first.done(); }));
    // The page came as 10, 12 and is held newest first.
    EXPECT_EQ(j.ids(), (std::vector<std::int64_t>{12, 10}));
    EXPECT_EQ(j.state.history.request, 10);

    StartedTask<void> older(loadOlderSupportAuditEvents(&j.state));
    EXPECT_TRUE(j.state.history.olderLoading);
    // A second press while the page loads asks nothing.
    StartedTask<void> twice(loadOlderSupportAuditEvents(&j.state));
    ASSERT_TRUE(testing::spinUntil([&] { return twice.done(); }));
    ASSERT_EQ(j.asked.size(), 2u);
    EXPECT_EQ(j.asked[1], (std::pair<std::string, std::optional<std::int64_t>>{"s1", 10}));
    // Event 10 comes again with another type. It must stay a single row, and the later copy
    // replaces the shown one, so the type at index 1 becomes "ended".
    RemoteSupportAuditEvent repeated = event(10, 5, "ended");
    j.answer(1, {repeated, event(4, 1)}, std::nullopt);
    ASSERT_TRUE(testing::spinUntil([&] { return older.done(); }));
    EXPECT_EQ(j.ids(), (std::vector<std::int64_t>{12, 10, 4}));
    EXPECT_EQ(j.state.history.events[1].eventType, "ended");
    // A page without a next id is the last one and clears the cursor.
    EXPECT_FALSE(j.state.history.request);
    EXPECT_FALSE(j.state.history.olderLoading);

    // Without a cursor nothing is asked.
    StartedTask<void> none(loadOlderSupportAuditEvents(&j.state));
    ASSERT_TRUE(testing::spinUntil([&] { return none.done(); }));
    EXPECT_EQ(j.asked.size(), 2u);
}

TEST(RemoteSupportJournalStateTest, ALatePageOrAFailureKeepsWhatIsShown) {
    Journal j;
    StartedTask<void> first(selectRemoteSupportSession(&j.state, session("s1")));
    j.answer(0, {event(10, 5)}, 10);
    ASSERT_TRUE(testing::spinUntil([&] { return first.done(); }));

    StartedTask<void> failing(loadOlderSupportAuditEvents(&j.state));
    j.answers[1].setError(std::make_exception_ptr(StateError("Сервер недоступен")));
    ASSERT_TRUE(testing::spinUntil([&] { return failing.done(); }));
    EXPECT_EQ(j.state.history.detailsFailure, "Сервер недоступен");
    EXPECT_EQ(j.ids(), (std::vector<std::int64_t>{10}));
    // The cursor stays at 10 after the failure, so another attempt asks for the same page.
    EXPECT_EQ(j.state.history.request, 10);
    EXPECT_FALSE(j.state.history.olderLoading);

    // The program's own English refusal reads as a Russian sentence; the log keeps it.
    std::vector<std::string> log;
    j.state.history.hooks.log = [&log](const std::string& line) { log.push_back(line); };
    StartedTask<void> english(loadOlderSupportAuditEvents(&j.state));
    j.answers[2].setError(std::make_exception_ptr(StateError("Audit page cursor did not advance")));
    ASSERT_TRUE(testing::spinUntil([&] { return english.done(); }));
    EXPECT_EQ(j.state.history.detailsFailure, stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_EQ(log, std::vector<std::string>{
                       "remote support journal: older events failed: Audit page cursor did not advance"});
    // The hook refers to the local log, which is destroyed before j.
    j.state.history.hooks.log = nullptr;

    // An older page of s1 arrives after s2 was chosen: dropped, and the new
    // selection is not left waiting for it.
    StartedTask<void> late(loadOlderSupportAuditEvents(&j.state));
    StartedTask<void> second(selectRemoteSupportSession(&j.state, session("s2")));
    EXPECT_FALSE(j.state.history.olderLoading);
    EXPECT_FALSE(j.state.history.detailsFailure);
    // Had this page been taken, event 3 would be listed and the cursor would be 2. Its task still
    // has to finish.
    j.answer(3, {event(3, 1)}, 2);
    ASSERT_TRUE(testing::spinUntil([&] { return late.done(); }));
    j.answer(4, {event(20, 9)}, std::nullopt, "s2");
    ASSERT_TRUE(testing::spinUntil([&] { return second.done(); }));
    EXPECT_EQ(j.state.history.selected->id, "s2");
    EXPECT_EQ(j.ids(), (std::vector<std::int64_t>{20}));
    EXPECT_FALSE(j.state.history.request);
}

}  // namespace
}  // namespace nurv
