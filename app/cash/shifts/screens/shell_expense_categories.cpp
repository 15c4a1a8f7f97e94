/*
 * Lends the expense category save the parts of the runtime it works with, passing each call
 * straight on to the state, session, API or sync and keeping nothing of its own.
 */
#include "cash/shifts/screens/shell_expense_categories.h"

#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

const LoginRecord* ShellExpenseCategories::loginRecord() {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return login ? &*login : nullptr;
}

QCoro::Task<std::string> ShellExpenseCategories::sharedAccessToken() { return runtime_.session.sharedAccessToken(); }

ApiClient& ShellExpenseCategories::api() { return runtime_.services.mainApi.get(); }

void ShellExpenseCategories::applyExpenseCategories(const std::vector<std::string>& names) {
    runtime_.session.applyExpenseCategories(names);
}

void ShellExpenseCategories::markScopesDirty(const std::set<std::string>& scopes) {
    runtime_.sync.markScopesDirty(scopes);
}

// The adapter lives in this coroutine's frame, so the save is awaited here: the pointer to it
// stays good until the save ends.
QCoro::Task<void> saveShellExpenseCategories(AppShellRuntime* runtime, std::vector<std::string> categories) {
    ShellExpenseCategories shell(*runtime);
    co_await saveExpenseCategories(&shell, std::move(categories));
}

}  // namespace nurv
