#include "support/screens/devices/remote_support_journal_state.h"

#include "core/errors/state_refusal_text.h"

namespace nurv {
namespace remote_support_journal_state_parts {

QCoro::Task<RemoteSupportHistory::Details> firstDetailPage(RemoteSessionDetailLoader load, std::string sessionId) {
    RemoteSupportSessionDetail detail = co_await load(std::move(sessionId), std::nullopt);
    RemoteSupportHistory::Details details;
    details.session = std::move(detail.session);
    details.events = std::move(detail.audit);
    details.request = detail.nextBeforeId;
    co_return details;
}

}  // namespace remote_support_journal_state_parts

using namespace remote_support_journal_state_parts;

void initRemoteSupportJournalState(RemoteSupportJournalState* journal, RemoteSupportSessionsLoader sessions,
                                   RemoteSessionDetailLoader detail) {
    journal->loadDetail = detail;
    journal->history.loadSessions = std::move(sessions);
    journal->history.loadDetails = [detail](std::string sessionId) {
        return firstDetailPage(detail, std::move(sessionId));
    };
}

QCoro::Task<void> selectRemoteSupportSession(RemoteSupportJournalState* journal, RemoteSupportSession session) {
    co_await selectSessionAndLoadDetails(&journal->history, std::move(session));
}

QCoro::Task<void> loadOlderSupportAuditEvents(RemoteSupportJournalState* journal) {
    RemoteSupportHistory& history = journal->history;
    if (!history.selected || !history.request || history.olderLoading) co_return;
    const std::string id = history.selected->id;
    const std::int64_t before = *history.request;
    history.hooks.change([&history] {
        history.olderLoading = true;
        history.detailsFailure.reset();
    });
    const auto stillSelected = [&history, &id] {
        return history.hooks.isShown() && history.selected && history.selected->id == id;
    };
    std::exception_ptr failure;
    try {
        RemoteSupportSessionDetail page = co_await journal->loadDetail(id, before);
        if (stillSelected()) {
            history.hooks.change([&history, &page] {
                history.events = mergeSupportAuditEvents(history.events, page.audit);
                history.request = page.nextBeforeId;
                history.olderLoading = false;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillSelected()) {
        const std::string text =
            personRefusalShown(failure, "remote support journal: older events failed:", history.hooks.log);
        history.hooks.change([&history, &text] {
            history.olderLoading = false;
            history.detailsFailure = text;
        });
    }
}

}  // namespace nurv
