/*
 * Sends the edited expense categories and takes over the list the server answers with. The save
 * checks the role, normalises the names, waits for a token, sends, and only then touches the
 * workspace. Both coroutines keep raw pointers across their waits, so the shell and its client
 * must outlive them.
 */
#include "cash/shifts/categories/expense_categories_save.h"

#include "cache/lists/settings_categories.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "session/records/role_words.h"

#include <utility>

namespace nurv {

QCoro::Task<std::vector<std::string>> putExpenseCategories(ApiClient* api, std::string accessToken,
                                                           std::vector<std::string> categories) {
    Json list = Json::array();
    for (const std::string& name : categories) list.push_back(name);
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    options.body = Json{{"categories", list}};
    const Json answer = co_await api->requestApiJson("PUT", "/api/cash/expense-categories", std::move(options));
    // The array's presence is tested before it is read; an empty array passes and confirms an
    // empty list.
    if (!answer.is_object() || !answer.contains("categories") || !answer.at("categories").is_array()) {
        throw FormatError(kExpenseCategoriesNotConfirmedMessage);
    }
    std::vector<std::string> confirmed;
    for (const Json& item : answer.at("categories")) confirmed.push_back(jsonTextForm(item));
    co_return confirmed;
}

QCoro::Task<void> saveExpenseCategories(ExpenseCategoriesSaveShell* shell, std::vector<std::string> categories) {
    const LoginRecord* login = shell->loginRecord();
    if (login == nullptr || !isSuperAdminRoleWord(login->role)) throw StateError(kExpenseCategoriesSaveRefusedMessage);
    const std::vector<std::string> normalised = expenseCategoryOptions(categories);
    const std::string token = co_await shell->sharedAccessToken();
    const std::vector<std::string> confirmed = co_await putExpenseCategories(&shell->api(), token, normalised);
    // Reached only with a confirmed answer: an exception from the token or the request skips both
    // this and the marking below.
    shell->applyExpenseCategories(confirmed);
    shell->markScopesDirty({"global_settings"});
}

}  // namespace nurv
