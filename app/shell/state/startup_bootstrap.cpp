#include "shell/state/startup_bootstrap.h"

#include "cache/lists/settings_categories.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "session/signin/legacy_login.h"
#include "shell/search/catalog_search_learning_store.h"
#include "shell/state/api_health_probe.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_reload.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

std::string labelOf(const Json& answer, const char* key, const char* fallbackKey) {
    if (!answer.is_object()) return std::string();
    for (const char* name : {key, fallbackKey}) {
        if (!name) continue;
        const auto value = answer.find(name);
        if (value == answer.end() || value->is_null()) continue;
        const std::string text = trimText(value->is_string() ? value->get<std::string>() : value->dump());
        if (!text.empty()) return text;
    }
    return std::string();
}

QCoro::Task<void> bootstrapSteps(AppShellState* shell, StartupBootstrapSteps steps) {
    MainDatabase& database = *steps.database;
    database.open();
    shell->workspace.expenseCategories = loadExpenseCategories(database);
    shell->databaseReady = true;
    if (steps.catalogLearning) co_await steps.catalogLearning->loadCatalogSearchLearning();
    shell->legacyDeviceId = loadOrCreateLegacyDeviceId(database, shell->clock());
    if (shell->backend == BackendKind::legacy) forgetLegacyCurrentUser(database);
    std::optional<std::string> remembered;
    if (steps.loadRememberedLogin) remembered = co_await steps.loadRememberedLogin();
    if (remembered) {
        shell->loginInput = *remembered;
        shell->passwordInput.clear();
        shell->loginRemembered = true;
    }
    shell->session.loginRecord.reset();
    shell->appendDebugLog(std::string("initialize login_ready=") + (remembered ? "true" : "false") +
                          " hasApiKey=" + (trimText(steps.apiKey).empty() ? "false" : "true"));
    co_await reloadWorkspaceData(shell);
    shell->postStatus(remembered ? kLoginFilledNotice : kEnterLoginNotice);
}

}  // namespace

std::vector<std::string> defaultExpenseCategories() { return expenseCategoryOptions({}); }

std::vector<std::string> loadExpenseCategories(MainDatabase& database) {
    const std::optional<std::string> stored =
        readAppMetaValue(database, std::string("ui.") + kExpenseCategoriesPreference);
    const std::optional<Json> parsed = stored ? tryParseJson(*stored) : std::nullopt;
    if (!parsed || !parsed->is_array()) return defaultExpenseCategories();
    std::vector<std::string> names;
    for (const Json& entry : *parsed) names.push_back(jsonTextForm(entry));
    return expenseCategoryOptions(names);
}

QCoro::Task<void> runStartupBootstrap(AppShellState* shell, StartupBootstrapSteps steps) {
    if (!steps.database) throw ArgumentError("runStartupBootstrap needs the main database");
    std::function<QCoro::Task<void>()> action = [shell, steps]() { return bootstrapSteps(shell, steps); };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> checkApiConnection(AppShellState* shell, HealthRequest request) {
    shell->apiStatus = ApiConnectionStatus::checking;
    shell->apiStatusText = "Проверяем связь с сервером";
    shell->postStatus("Проверяем связь с сервером…");
    const bool legacy = shell->backend == BackendKind::legacy;
    const HealthOutcome outcome = co_await askServerHealth(std::move(request));
    const std::optional<Json>& answer = outcome.answer;
    const std::exception_ptr& failure = outcome.failure;
    if (!answer) {
        shell->apiStatus = ApiConnectionStatus::offline;
        shell->apiStatusText = kApiUnavailableText;
        shell->appendDebugLog("api check failed: " + failureText(failure));
        shell->postStatus(kApiUnavailableText);
        co_return;
    }
    const bool healthy = outcome.healthy(legacy);
    std::vector<std::string> parts;
    parts.push_back(healthy ? kNextHealthyText : kNextUnhealthyText);
    const std::string build = labelOf(*answer, "build", legacy ? nullptr : "version");
    if (!build.empty()) parts.push_back("сборка " + build);
    if (legacy) {
        // The server's storage is for the log, not for staff.
        const std::string storage = labelOf(*answer, "storage_driver", nullptr);
        if (!storage.empty()) shell->appendDebugLog("api storage driver: " + storage);
    }
    shell->apiStatus = healthy ? ApiConnectionStatus::online : ApiConnectionStatus::offline;
    shell->apiStatusText = joinTexts(parts, " · ");
    shell->postStatus(parts.front());
}

}  // namespace nurv
