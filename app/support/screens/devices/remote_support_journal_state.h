#pragma once
// The remote support journal's state: the session history over the
// server's session and audit records, and the older pages of the selected
// session's audit.

#include "fiscal/companions/support_list_states.h"
#include "support/devices/remote_support_journal_texts.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

using RemoteSupportSessionsLoader = std::function<QCoro::Task<std::vector<RemoteSupportSession>>()>;
// The session's detail with a page of its audit, older than the cursor
// when one is given.
using RemoteSessionDetailLoader =
    std::function<QCoro::Task<RemoteSupportSessionDetail>(std::string sessionId, std::optional<std::int64_t> before)>;

using RemoteSupportHistory = RemoteSessionHistoryStateOf<RemoteSupportSession, RemoteSupportAuditEvent, std::int64_t>;

struct RemoteSupportJournalState {
    RemoteSupportHistory history;
    RemoteSessionDetailLoader loadDetail;
};

// Wires the history's loaders over the journal's two.
void initRemoteSupportJournalState(RemoteSupportJournalState* journal, RemoteSupportSessionsLoader sessions,
                                   RemoteSessionDetailLoader detail);
// A tapped session (and the retry of a first page): selected, its newest
// events loaded. `journal` must outlive the task.
QCoro::Task<void> selectRemoteSupportSession(RemoteSupportJournalState* journal, RemoteSupportSession session);
// «Загрузить более ранние события»: the page before the cursor, merged by
// event id; nothing without a cursor or while one loads. A page for a
// session no longer selected is dropped.
QCoro::Task<void> loadOlderSupportAuditEvents(RemoteSupportJournalState* journal);

}  // namespace nurv
