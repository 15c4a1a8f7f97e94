#include "fiscal/companions/support_list_states.h"

#include <algorithm>

namespace nurv {

int compareNullableTimesNewestFirst(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    if (*a == *b) return 0;
    return *a > *b ? -1 : 1;
}

void orderRemoteSessions(std::vector<RemoteSessionSummary>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const RemoteSessionSummary& a, const RemoteSessionSummary& b) {
                         return compareNullableTimesNewestFirst(a.time, b.time) < 0;
                     });
}

void orderRemoteSessionEvents(std::vector<RemoteSessionEvent>& events) {
    std::stable_sort(events.begin(), events.end(), [](const RemoteSessionEvent& a, const RemoteSessionEvent& b) {
        const int byTime = compareNullableTimesNewestFirst(a.time, b.time);
        if (byTime != 0) return byTime < 0;
        return a.sequence > b.sequence;
    });
}

QCoro::Task<void> loadListAndSelectFirst(RemoteSessionHistoryState* state) {
    if (state->hooks.isShown()) {
        state->hooks.change([state] {
            state->listLoading = true;
            state->listFailure.reset();
        });
    }
    std::exception_ptr failure;
    std::optional<RemoteSessionSummary> first;
    try {
        std::vector<RemoteSessionSummary> sessions = co_await state->loadSessions();
        orderRemoteSessions(sessions);
        if (!state->hooks.isShown()) co_return;
        state->hooks.change([state, &sessions] {
            state->sessions = std::move(sessions);
            state->listLoading = false;
            if (state->selected) {
                const std::string id = state->selected->id;
                const auto kept = std::find_if(state->sessions.begin(), state->sessions.end(),
                                               [&id](const RemoteSessionSummary& s) { return s.id == id; });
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
            const std::string text = personErrorText(failure);
            state->hooks.change([state, &text] {
                state->listLoading = false;
                state->listFailure = text;
            });
        }
        co_return;
    }
    if (!first) co_return;
    RemoteSessionSummary chosen = std::move(*first);
    co_await selectSessionAndLoadDetails(state, std::move(chosen));
}

QCoro::Task<void> selectSessionAndLoadDetails(RemoteSessionHistoryState* state, RemoteSessionSummary session) {
    const std::string id = session.id;
    state->hooks.change([state, &session] {
        state->selected = session;
        state->events.clear();
        state->request.reset();
        state->detailsFailure.reset();
        state->detailsLoading = true;
    });
    const auto stillSelected = [state, &id] {
        return state->hooks.isShown() && state->selected && state->selected->id == id;
    };
    std::exception_ptr failure;
    try {
        RemoteSessionDetails details = co_await state->loadDetails(id);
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
        const std::string text = personErrorText(failure);
        state->hooks.change([state, &text] {
            state->detailsLoading = false;
            state->detailsFailure = text;
        });
    }
}

}  // namespace nurv
