// The device support and remote session history states: the 20 s refresh
// that skips a tick while one runs, the failure text, the session list's
// order and kept selection, and the details of the session tapped last.

#include "fiscal/companions/support_list_states.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::StartedTask;

std::optional<Instant> at(const char* text) { return Instant::parseIso8601(text); }

TEST(SupportListStatesTest, NullableTimesOrderNewestFirstWithTheAbsentLast) {
    struct Case {
        std::optional<Instant> a, b;
        int expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0},
        {std::nullopt, at("2026-01-01T10:00:00Z"), 1},
        {at("2026-01-01T10:00:00Z"), std::nullopt, -1},
        {at("2026-01-01T11:00:00Z"), at("2026-01-01T10:00:00Z"), -1},
        {at("2026-01-01T10:00:00Z"), at("2026-01-01T11:00:00Z"), 1},
        {at("2026-01-01T10:00:00Z"), at("2026-01-01T13:00:00+03:00"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(compareNullableTimesNewestFirst(c.a, c.b), c.expected);
}

// Devices are plain names here; "b~" is a duplicate of "b".
struct DevicePage {
    DeviceSupportScreenState<std::string> state;
    std::vector<Completion<std::vector<std::string>>> answers;
    int repaints = 0;
    bool shown = true;

    DevicePage() {
        state.loadDevices = [this] {
            answers.emplace_back();
            return answers.back().wait();
        };
        state.dedupe = [](std::vector<std::string> devices) {
            SupportDeviceSplitOf<std::string> split;
            for (std::string& device : devices)
                (device.back() == '~' ? split.hiddenDuplicates : split.visible).push_back(std::move(device));
            return split;
        };
        state.hooks.shown = [this] { return shown; };
        state.hooks.repaint = [this] { ++repaints; };
    }
};

TEST(SupportListStatesTest, TheDeviceListRefreshSkipsWhileOneRunsAndKeepsTheListOnAFailure) {
    DevicePage page;
    static_cast<void>(refreshPointComputersList(&page.state));
    ASSERT_EQ(page.answers.size(), 1u);
    EXPECT_TRUE(page.state.loading);
    // A refresh asked while the first one still runs does nothing.
    static_cast<void>(refreshPointComputersList(&page.state));
    EXPECT_EQ(page.answers.size(), 1u);
    page.answers[0].setValue({"a", "b", "b~"});
    ASSERT_TRUE(testing::spinUntil([&] { return !page.state.refreshing; }));
    EXPECT_FALSE(page.state.loading);
    EXPECT_EQ(page.state.visibleDevices, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(page.state.hiddenDuplicates, (std::vector<std::string>{"b~"}));
    // A failure keeps the list and shows its text.
    static_cast<void>(refreshPointComputersList(&page.state));
    ASSERT_EQ(page.answers.size(), 2u);
    page.answers[1].setError(std::make_exception_ptr(StateError("Сервер не ответил")));
    ASSERT_TRUE(testing::spinUntil([&] { return !page.state.refreshing; }));
    EXPECT_EQ(page.state.failure, "Сервер не ответил");
    EXPECT_EQ(page.state.visibleDevices, (std::vector<std::string>{"a", "b"}));
    // A success clears it; a page gone by the answer is left alone.
    static_cast<void>(refreshPointComputersList(&page.state));
    ASSERT_EQ(page.answers.size(), 3u);
    page.answers[2].setValue({"c"});
    ASSERT_TRUE(testing::spinUntil([&] { return !page.state.refreshing; }));
    EXPECT_FALSE(page.state.failure.has_value());
    static_cast<void>(refreshPointComputersList(&page.state));
    ASSERT_EQ(page.answers.size(), 4u);
    page.shown = false;
    const int repaints = page.repaints;
    page.answers[3].setValue({"d"});
    ASSERT_TRUE(testing::spinUntil([&] { return !page.state.refreshing; }));
    EXPECT_EQ(page.state.visibleDevices, (std::vector<std::string>{"c"}));
    EXPECT_EQ(page.repaints, repaints);
}

RemoteSessionSummary session(const std::string& id, const char* time) {
    RemoteSessionSummary s;
    s.id = id;
    if (time != nullptr) s.time = at(time);
    return s;
}

struct HistoryPage {
    RemoteSessionHistoryState state;
    std::vector<RemoteSessionSummary> list;
    std::map<std::string, Completion<RemoteSessionDetails>> details;
    std::vector<std::string> asked;

    HistoryPage() {
        state.loadSessions = [this]() -> QCoro::Task<std::vector<RemoteSessionSummary>> { return answerList(this); };
        state.loadDetails = [this](std::string id) {
            asked.push_back(id);
            return details[id].wait();
        };
    }
    static QCoro::Task<std::vector<RemoteSessionSummary>> answerList(HistoryPage* page) { co_return page->list; }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const RemoteSessionSummary& s : state.sessions) out.push_back(s.id);
        return out;
    }
};

TEST(SupportListStatesTest, TheSessionListKeepsTheSelectionOrSelectsTheFirstWithTimelessOnesLast) {
    HistoryPage page;
    page.list = {session("old", "2026-01-01T08:00:00Z"), session("none", nullptr),
                 session("new", "2026-01-02T08:00:00Z")};
    StartedTask<void> opened(loadListAndSelectFirst(&page.state));
    EXPECT_EQ(page.ids(), (std::vector<std::string>{"new", "old", "none"}));
    ASSERT_TRUE(page.state.selected.has_value());
    EXPECT_EQ(page.state.selected->id, "new");
    EXPECT_TRUE(page.state.detailsLoading);
    RemoteSessionDetails answer;
    answer.session = session("new", "2026-01-02T08:00:00Z");
    RemoteSessionEvent e1{at("2026-01-02T08:00:00Z"), 1, Json::object()};
    RemoteSessionEvent e2{at("2026-01-02T08:00:00Z"), 2, Json::object()};
    RemoteSessionEvent e3{std::nullopt, 3, Json::object()};
    RemoteSessionEvent e4{at("2026-01-02T09:00:00Z"), 0, Json::object()};
    answer.events = {e1, e3, e2, e4};
    answer.request = Json{{"kind", "screen"}};
    page.details["new"].setValue(answer);
    ASSERT_TRUE(testing::spinUntil([&] { return opened.done(); }));
    std::vector<std::int64_t> order;
    for (const RemoteSessionEvent& e : page.state.events) order.push_back(e.sequence);
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, 2, 1, 3}));
    EXPECT_EQ(page.state.request, (Json{{"kind", "screen"}}));
    EXPECT_FALSE(page.state.detailsLoading);

    // A reload that still holds "new" keeps it and loads nothing more.
    runTask(loadListAndSelectFirst(&page.state));
    EXPECT_EQ(page.state.selected->id, "new");
    EXPECT_EQ(page.asked, (std::vector<std::string>{"new"}));
    // A reload without it selects the first of the new list.
    page.list = {session("old", "2026-01-01T08:00:00Z"), session("none", nullptr)};
    StartedTask<void> reloaded(loadListAndSelectFirst(&page.state));
    ASSERT_TRUE(page.state.selected.has_value());
    EXPECT_EQ(page.state.selected->id, "old");
    EXPECT_EQ(page.asked, (std::vector<std::string>{"new", "old"}));
    page.details["old"].setError(std::make_exception_ptr(StateError("Нет доступа")));
    ASSERT_TRUE(testing::spinUntil([&] { return reloaded.done(); }));
    EXPECT_EQ(page.state.detailsFailure, "Нет доступа");
    EXPECT_FALSE(page.state.detailsLoading);
}

TEST(SupportListStatesTest, SessionBTappedWhileTheDetailsOfALoadShowsB) {
    HistoryPage page;
    StartedTask<void> a(selectSessionAndLoadDetails(&page.state, session("A", "2026-01-01T08:00:00Z")));
    StartedTask<void> b(selectSessionAndLoadDetails(&page.state, session("B", "2026-01-01T09:00:00Z")));
    RemoteSessionDetails forB;
    forB.session = session("B", "2026-01-01T09:00:00Z");
    forB.session.fields = Json{{"refreshed", true}};
    forB.events = {RemoteSessionEvent{std::nullopt, 7, Json::object()}};
    page.details["B"].setValue(forB);
    ASSERT_TRUE(testing::spinUntil([&] { return b.done(); }));
    RemoteSessionDetails forA;
    forA.session = session("A", "2026-01-01T08:00:00Z");
    forA.events = {RemoteSessionEvent{std::nullopt, 1, Json::object()}};
    page.details["A"].setError(std::make_exception_ptr(std::runtime_error("late")));
    ASSERT_TRUE(testing::spinUntil([&] { return a.done(); }));
    ASSERT_TRUE(page.state.selected.has_value());
    EXPECT_EQ(page.state.selected->id, "B");
    EXPECT_EQ(page.state.selected->fields, (Json{{"refreshed", true}}));
    ASSERT_EQ(page.state.events.size(), 1u);
    EXPECT_EQ(page.state.events[0].sequence, 7);
    EXPECT_FALSE(page.state.detailsFailure.has_value());
    EXPECT_FALSE(page.state.detailsLoading);
}

QCoro::Task<std::vector<RemoteSessionSummary>> failList() {
    throw StateError("Сервер недоступен");
    co_return {};
}

TEST(SupportListStatesTest, AFailedSessionListShowsItsText) {
    HistoryPage page;
    page.state.loadSessions = []() -> QCoro::Task<std::vector<RemoteSessionSummary>> { return failList(); };
    runTask(loadListAndSelectFirst(&page.state));
    EXPECT_FALSE(page.state.listLoading);
    EXPECT_EQ(page.state.listFailure, "Сервер недоступен");
    EXPECT_FALSE(page.state.selected.has_value());
}

}  // namespace
}  // namespace nurv
