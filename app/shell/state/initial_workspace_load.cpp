#include "shell/state/initial_workspace_load.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_point_switch.h"
#include "shell/state/workspace_reload.h"
#include "sync/bootstrap/logged_load.h"
#include "sync/bootstrap/workspace_bootstrap.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace nurv {

namespace {

const char* const kSummaryLabels[] = {"точки",  "клиенты", "брони",      "прокат",       "ремонт",
                                      "услуги", "склад",   "сотрудники", "пользователи", "касса"};

}  // namespace

std::string formatLoadCount(int count) { return count < 0 ? std::string("ошибка") : std::to_string(count); }

std::string legacyLoadSummary(const std::vector<int>& counts, const std::vector<std::string>& errors) {
    std::string text = "Загружено: ";
    for (std::size_t i = 0; i < std::size(kSummaryLabels); ++i) {
        if (i > 0) text += ", ";
        const int count = i < counts.size() ? counts[i] : -1;
        text += std::string(kSummaryLabels[i]) + " " + formatLoadCount(count);
    }
    if (!errors.empty()) {
        std::vector<std::string> shown(errors.begin(), errors.begin() + std::min<std::size_t>(errors.size(), 2));
        text += ". Ошибки: " + joinTexts(shown, " | ");
    }
    return text;
}

QCoro::Task<void> loadInitialWorkspaceLegacy(AppShellState* shell, InitialLoadSteps steps) {
    if (shell->backend == BackendKind::next) {
        if (!steps.nextBootstrap) throw StateError("Загрузка данных сервера недоступна");
        co_await bootstrapServerData(steps.nextBootstrap);
        co_return;
    }
    const bool hasApiKey = !trimText(shell->legacyApiKey).empty();
    shell->appendDebugLog(std::string("load:start hasApiKey=") + (hasApiKey ? "true" : "false"));
    if (!hasApiKey) {
        shell->postStatus(kMissingApiKeyNotice);
        shell->appendDebugLog("load:stop missing_api_key");
        co_return;
    }

    std::vector<int> counts;
    std::vector<std::string> errors;
    for (const LegacyImportStep& step : steps.imports) {
        LoggedLoadContext context{&errors, [shell](const std::string& line) { shell->appendDebugLog(line); }};
        counts.push_back(co_await runLoggedLoad(std::move(context), step.label, step.import));
    }

    int rentals = -1;
    std::exception_ptr rentalFailure;
    try {
        const std::string pointName = shell->selectedPoint ? shell->selectedPoint->name : std::string();
        if (steps.importRentalDashboard) co_await steps.importRentalDashboard(pointName);
        rentals = 0;
        if (steps.importRentals) rentals = co_await steps.importRentals();
    } catch (...) {
        rentalFailure = std::current_exception();
    }
    if (rentalFailure) {
        errors.push_back("прокат: " + personErrorText(rentalFailure));
        rentals = -1;
    }
    // The summary lists the rentals after the bookings.
    std::vector<int> shown = counts;
    shown.insert(shown.begin() + std::min<std::size_t>(shown.size(), 3), rentals);

    co_await reloadWorkspaceData(shell);
    const LegacyLoadedCounts loaded = steps.loadedCounts ? steps.loadedCounts() : LegacyLoadedCounts{};
    shell->appendDebugLog(
        "load:local points=" + std::to_string(loaded.points) + " clients=" + std::to_string(loaded.clients) +
        " inventory=" + std::to_string(loaded.inventory) + " repairs=" + std::to_string(loaded.repairs) +
        " parts=" + std::to_string(loaded.parts) + " services=" + std::to_string(loaded.services) +
        " employees=" + std::to_string(loaded.employees) + " users=" + std::to_string(loaded.users));

    const ShellPointScope scope = shell->pointScope();
    if (!userHasAllPointsAccess(scope) && !shell->selectedPoint) {
        const std::vector<RentalPoint> inScope = pointsInUserScope(scope);
        if (!inScope.empty()) co_await switchWorkspacePoint(shell, inScope.front());
    }
    shell->postStatus(legacyLoadSummary(shown, errors));
}

}  // namespace nurv
