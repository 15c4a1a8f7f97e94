#pragma once
// What the entries of the workspace's quick actions menu start over the
// shell: the sections and forms of the actions, the guarded API check and
// database load, the tasks, journal, knowledge base and passport notices
// dialogs, and a notice for an operation whose part of the program is not
// there yet.

#include "shell/home/quick_actions_menu.h"
#include "shell/screens/knowledge_base_dialog.h"
#include "shell/screens/operations_journal_dialog.h"
#include "shell/screens/passport_notices_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace nurv {

class AppShellRuntime;

// The views and loaders of other parts of the program that the dialogs
// show; an empty one is replaced by a placeholder.
struct QuickActionViews {
    KnowledgeBaseViewFactory knowledgeBase;
    OperationsJournalPanelFactory journalPanel;
    ActivityJournalPageLoader journalPages;
    std::function<void(RecordReference)> openRecord;
    // The forced refresh of the unread passport change notices.
    std::function<QCoro::Task<void>()> refreshPassportNotices;
    PassportNoticesShell passportNotices;
    // The pending partner payout requests the menu counts, and the opening
    // of the first one's partner; none: "later".
    std::function<int()> pendingPartnerWithdrawals;
    std::function<void()> openFirstWithdrawal;
};

// "«<label>» появится в следующих версиях программы."
std::string comingInLaterVersionNotice(const std::string& label);

// «Новый ремонт»: the repair section is selected first; once it is shown
// (a screen with unsaved input may keep its own), the editor of a new repair
// opens where the repair screens installed it.
QCoro::Task<void> openNewRepairInItsSection(AppShellRuntime* runtime);

// The dispatch's handlers over the runtime; the dialogs open over `context`.
QuickActionsMenuHandlers quickActionMenuHandlers(AppShellRuntime* runtime, QPointer<QWidget> context,
                                                 QuickActionViews views = {});

}  // namespace nurv
