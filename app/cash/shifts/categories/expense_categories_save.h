#pragma once
// The save of an edited expense category list: only a super-administrator
// may send it; the server's confirmed list becomes the workspace's.

#include "core/net/api_client.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kExpenseCategoriesSaveRefusedMessage =
    "Изменять категории расходов может только суперадминистратор";
inline constexpr const char* kExpenseCategoriesNotConfirmedMessage = "Сервер не подтвердил категории расходов";

// What the save needs of the shell.
class ExpenseCategoriesSaveShell {
public:
    virtual ~ExpenseCategoriesSaveShell() = default;
    // None when nobody is signed in.
    virtual const LoginRecord* loginRecord() = 0;
    virtual QCoro::Task<std::string> sharedAccessToken() = 0;
    virtual ApiClient& api() = 0;
    // Normalises, stores the local copy and updates the workspace.
    virtual void applyExpenseCategories(const std::vector<std::string>& names) = 0;
    virtual void markScopesDirty(const std::set<std::string>& scopes) = 0;
};

// PUT /api/cash/expense-categories {"categories": list}; the confirmed list
// (each item by its text form). An answer without the array is a
// FormatError.
QCoro::Task<std::vector<std::string>> putExpenseCategories(ApiClient* api, std::string accessToken,
                                                           std::vector<std::string> categories);

// Refuses (StateError) anyone but a super-administrator before anything is
// sent; then sends the normalised list, applies the confirmed one and marks
// the cached global settings for a refresh. A failure changes nothing.
QCoro::Task<void> saveExpenseCategories(ExpenseCategoriesSaveShell* shell, std::vector<std::string> categories);

}  // namespace nurv
