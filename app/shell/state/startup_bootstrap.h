#pragma once
// The shell's start: one guarded action that opens the main database,
// loads the expense categories, the learned catalogue matches and the
// legacy device id, prepares the login view and reloads the workspace; and
// the user's API check with its status texts.

#include "core/base/json.h"
#include "shell/state/api_health_probe.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellState;
class CatalogSearchLearningStore;
class MainDatabase;

inline constexpr const char* kExpenseCategoriesPreference = "cash.expense_categories.v1";
inline constexpr const char* kLoginFilledNotice = "Логин подставлен. Введите пароль";
inline constexpr const char* kEnterLoginNotice = "Введите логин и пароль";

// "Расходы", "Аванс", "Аренда места", "Реклама", "Хоз", "Ремонт",
// "Велосипед", "Закупка", "Прочее".
std::vector<std::string> defaultExpenseCategories();
// The stored preference's list (its items by their text forms) through
// expenseCategoryOptions; the defaults when it is absent or no JSON list.
std::vector<std::string> loadExpenseCategories(MainDatabase& database);

// What the start needs of services of other subsystems.
struct StartupBootstrapSteps {
    MainDatabase* database = nullptr;
    CatalogSearchLearningStore* catalogLearning = nullptr;
    std::string apiKey;  // trimmed; empty when none
    // The remembered login name, none when nothing is remembered.
    std::function<QCoro::Task<std::optional<std::string>>()> loadRememberedLogin;
};

// Runs inside the busy guard; never fails (failures reach the status line).
QCoro::Task<void> runStartupBootstrap(AppShellState* shell, StartupBootstrapSteps steps);

// The user's API check: "checking", then online or offline with the
// server's build (and, on the legacy backend, storage) labels.
QCoro::Task<void> checkApiConnection(AppShellState* shell, HealthRequest request);

}  // namespace nurv
