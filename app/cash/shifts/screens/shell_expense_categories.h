#pragma once
// The shell's side of the expense category save: the signed-in login, the
// shared token, the main API, the workspace's category list and the scopes
// the sync refreshes.

#include "cash/shifts/categories/expense_categories_save.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;

class ShellExpenseCategories final : public ExpenseCategoriesSaveShell {
public:
    explicit ShellExpenseCategories(AppShellRuntime& runtime) : runtime_(runtime) {}
    const LoginRecord* loginRecord() override;
    QCoro::Task<std::string> sharedAccessToken() override;
    ApiClient& api() override;
    void applyExpenseCategories(const std::vector<std::string>& names) override;
    void markScopesDirty(const std::set<std::string>& scopes) override;

private:
    AppShellRuntime& runtime_;
};

// saveExpenseCategories over the runtime's shell (which outlives the save).
QCoro::Task<void> saveShellExpenseCategories(AppShellRuntime* runtime, std::vector<std::string> categories);

}  // namespace nurv
