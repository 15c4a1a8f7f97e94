#pragma once
// The screen states of two list pages of the administration area: the
// device support page (the points' computers, refreshed every 20 s) and the
// remote session history (the sessions with the details of the selected
// one). Each loads through a loader its page gives, shows progress and a
// failure text, keeps what the user selected, and changes only through its
// repaint while its page is still shown.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"

#include <QCoroTask>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr std::chrono::seconds kPointComputersRefreshInterval{20};

// Whether the page is still shown, and its repaint around a change.
struct ListScreenHooks {
    std::function<bool()> shown;
    std::function<void()> repaint;
    // Where a shown failure's own text is written; none: nowhere.
    FailureLogLine log;

    bool isShown() const { return !shown || shown(); }
    void change(const std::function<void()>& apply) const {
        apply();
        if (repaint) repaint();
    }
};

// Newest first; both absent 0, an absent time after a present one.
int compareNullableTimesNewestFirst(const std::optional<Instant>& a, const std::optional<Instant>& b);

// --- device support ---

template <typename Device>
struct SupportDeviceSplitOf {
    std::vector<Device> visible;
    std::vector<Device> hiddenDuplicates;
};

template <typename Device>
struct DeviceSupportScreenState {
    std::vector<Device> visibleDevices;
    std::vector<Device> hiddenDuplicates;
    bool loading = true;
    std::optional<std::string> failure;
    bool refreshing = false;
    // The page's inputs: its device loader and the split of an answer into
    // shown devices and hidden duplicates.
    std::function<QCoro::Task<std::vector<Device>>()> loadDevices;
    std::function<SupportDeviceSplitOf<Device>(std::vector<Device>)> dedupe;
    ListScreenHooks hooks;
    // The page's 20 s timer, cancelled with the state.
    ScheduledCall timer;
};

// Reloads the devices: on the page's refresh control, its 20 s tick and
// after its device actions; nothing while a refresh runs. `state` must
// outlive the task.
template <typename Device>
QCoro::Task<void> refreshPointComputersList(DeviceSupportScreenState<Device>* state) {
    if (state->refreshing) co_return;
    state->refreshing = true;
    std::exception_ptr failure;
    try {
        std::vector<Device> devices = co_await state->loadDevices();
        SupportDeviceSplitOf<Device> split = state->dedupe(std::move(devices));
        if (state->hooks.isShown()) {
            state->hooks.change([state, &split] {
                state->visibleDevices = std::move(split.visible);
                state->hiddenDuplicates = std::move(split.hiddenDuplicates);
                state->loading = false;
                state->failure.reset();
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && state->hooks.isShown()) {
        const std::string text = personRefusalShown(failure, "list:load failed:", state->hooks.log);
        state->hooks.change([state, &text] {
            state->loading = false;
            state->failure = text;
        });
    }
    state->refreshing = false;
}

// --- remote session history ---

struct RemoteSessionSummary {
    std::string id;
    std::optional<Instant> time;
    // The rest of the session as the loader read it.
    Json fields = Json::object();
};

struct RemoteSessionEvent {
    std::optional<Instant> time;
    std::int64_t sequence = 0;
    Json fields = Json::object();
};

// Sessions newest first (without a time last); events likewise, equal
// times by the higher sequence number first. A page with records of its
// own gives the same two orderings for them, found by their types.
void orderRemoteSessions(std::vector<RemoteSessionSummary>& sessions);
void orderRemoteSessionEvents(std::vector<RemoteSessionEvent>& events);

// The details loader's answer: the refreshed session, its events and the
// request value (the cursor of the next older events).
template <typename Session, typename Event, typename Request>
struct RemoteSessionDetailsOf {
    Session session;
    std::vector<Event> events;
    std::optional<Request> request;
};

// The history over the page's own session and event records; each record
// has an `id`.
template <typename Session, typename Event, typename Request>
struct RemoteSessionHistoryStateOf {
    using Details = RemoteSessionDetailsOf<Session, Event, Request>;

    std::vector<Session> sessions;
    std::optional<Session> selected;
    std::vector<Event> events;
    std::optional<Request> request;
    bool listLoading = true;
    bool detailsLoading = false;
    // An older page of the selected session's events is loading (the
    // page's own load); a new selection clears it.
    bool olderLoading = false;
    std::optional<std::string> listFailure;
    std::optional<std::string> detailsFailure;
    // The page's loaders.
    std::function<QCoro::Task<std::vector<Session>>()> loadSessions;
    std::function<QCoro::Task<Details>(std::string)> loadDetails;
    ListScreenHooks hooks;
};

using RemoteSessionDetails = RemoteSessionDetailsOf<RemoteSessionSummary, RemoteSessionEvent, Json>;
using RemoteSessionHistoryState = RemoteSessionHistoryStateOf<RemoteSessionSummary, RemoteSessionEvent, Json>;

// A tapped session: selected at once, its details loaded; a late answer
// for a session no longer selected is dropped. `state` must outlive the
// task.
template <typename Session, typename Event, typename Request>
QCoro::Task<void> selectSessionAndLoadDetails(RemoteSessionHistoryStateOf<Session, Event, Request>* state,
                                              std::type_identity_t<Session> session) {
    const std::string id = session.id;
    state->hooks.change([state, &session] {
        state->selected = session;
        state->events.clear();
        state->request.reset();
        state->detailsFailure.reset();
        state->detailsLoading = true;
        state->olderLoading = false;
    });
    const auto stillSelected = [state, &id] {
        return state->hooks.isShown() && state->selected && state->selected->id == id;
    };
    std::exception_ptr failure;
    try {
        RemoteSessionDetailsOf<Session, Event, Request> details = co_await state->loadDetails(id);
        if (stillSelected()) {
            orderRemoteSessionEvents(details.events);
            state->hooks.change([state, &details] {
                state->selected = std::move(details.session);
                state->events = std::move(details.events);
                state->request = std::move(details.request);
                state->detailsLoading = false;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillSelected()) {
        const std::string text = personRefusalShown(failure, "list:details failed:", state->hooks.log);
        state->hooks.change([state, &text] {
            state->detailsLoading = false;
            state->detailsFailure = text;
        });
    }
}

// On opening and on the refresh control: reloads the sessions, keeps the
// selected one by id (none when it left the list) and, with nothing
// selected, selects the first. `state` must outlive the task.
template <typename Session, typename Event, typename Request>
QCoro::Task<void> loadListAndSelectFirst(RemoteSessionHistoryStateOf<Session, Event, Request>* state) {
    if (state->hooks.isShown()) {
        state->hooks.change([state] {
            state->listLoading = true;
            state->listFailure.reset();
        });
    }
    std::exception_ptr failure;
    std::optional<Session> first;
    try {
        std::vector<Session> sessions = co_await state->loadSessions();
        orderRemoteSessions(sessions);
        if (!state->hooks.isShown()) co_return;
        state->hooks.change([state, &sessions] {
            state->sessions = std::move(sessions);
            state->listLoading = false;
            if (state->selected) {
                const std::string id = state->selected->id;
                const auto kept = std::find_if(state->sessions.begin(), state->sessions.end(),
                                               [&id](const Session& s) { return s.id == id; });
                state->selected.reset();
                if (kept != state->sessions.end()) state->selected = *kept;
            }
        });
        if (!state->selected && !state->sessions.empty()) first = state->sessions.front();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (state->hooks.isShown()) {
            const std::string text = personRefusalShown(failure, "list:sessions failed:", state->hooks.log);
            state->hooks.change([state, &text] {
                state->listLoading = false;
                state->listFailure = text;
            });
        }
        co_return;
    }
    if (!first) co_return;
    Session chosen = std::move(*first);
    co_await selectSessionAndLoadDetails(state, std::move(chosen));
}

}  // namespace nurv
