#include "sync/runs/sync_run_phases.h"

#include <QString>

#include <chrono>
#include <memory>
#include <utility>

namespace nurv {

namespace {

using std::chrono::seconds;

struct PhaseContext {
    SyncRunServices* services;
    SyncRunRequest request;
    NetworkBudget budget;
    bool bindingSnapshotRan = false;
};

std::set<std::string> snapshotScopes(const SnapshotPhaseResult& snapshot) {
    if (snapshot.rowsWritten > 0 || snapshot.rowsDeleted > 0) return {"*"};
    return {};
}

QCoro::Task<SyncPhaseResult> businessPush(std::shared_ptr<PhaseContext> context) {
    const bool light = !context->request.thorough;
    OutboxPushParameters parameters;
    parameters.budget = context->budget;
    parameters.refreshDrawer = false;
    parameters.force = context->request.thorough;
    parameters.eventsPerClaim = light ? 50 : 100;
    parameters.cycles = light ? 4 : 20;
    parameters.probesPerCycle = isSupportSyncRun(context->request) ? 20 : (light ? 1 : 20);
    PushResult push = co_await context->services->pushOutboxEvents(parameters);
    std::set<std::string> scopes = push.changedScopes;
    if (push.reconciled) scopes.insert("*");
    co_return SyncPhaseResult{std::move(scopes), push};
}

QCoro::Task<SyncPhaseResult> pull(std::shared_ptr<PhaseContext> context) {
    const int pageLimit = context->request.thorough ? 200 : 8;
    PullResult result = co_await context->services->pullChanges(context->budget, pageLimit);
    std::set<std::string> scopes = result.changedTypes;
    co_return SyncPhaseResult{std::move(scopes), result};
}

QCoro::Task<SyncPhaseResult> snapshot(std::shared_ptr<PhaseContext> context) {
    SnapshotPhaseResult result = co_await context->services->runAuthoritativeSnapshot(context->budget);
    co_return SyncPhaseResult{snapshotScopes(result), result};
}

QCoro::Task<SyncPhaseResult> bindingSnapshot(std::shared_ptr<PhaseContext> context) {
    if (!context->services->readPointScopeSnapshotMarker()) co_return SyncPhaseResult{};
    SyncPhaseResult result = co_await snapshot(context);
    context->bindingSnapshotRan = true;
    co_return result;
}

QCoro::Task<SyncPhaseResult> authoritativeSnapshot(std::shared_ptr<PhaseContext> context) {
    const bool forced = context->request.forceSnapshot && !context->bindingSnapshotRan;
    if (!forced && !context->services->isAuthoritativeSnapshotDue()) co_return SyncPhaseResult{};
    co_return co_await snapshot(context);
}

QCoro::Task<SyncPhaseResult> cashDrawer(std::shared_ptr<PhaseContext> context) {
    const int refreshed = co_await context->services->refreshCashDrawerState(1);
    co_return SyncPhaseResult{{}, refreshed};
}

QCoro::Task<SyncPhaseResult> clientPhotos(std::shared_ptr<PhaseContext> context) {
    const Duration timeout = context->request.thorough ? Duration(seconds(60)) : Duration(seconds(8));
    const int uploaded =
        co_await context->services->uploadClientPhotos(1, timeout, context->budget.deadline, context->request.thorough);
    std::set<std::string> scopes;
    if (uploaded >= 1) scopes.insert("client_photos");
    co_return SyncPhaseResult{std::move(scopes), uploaded};
}

QCoro::Task<SyncPhaseResult> catalogLearning(std::shared_ptr<PhaseContext> context) {
    co_await context->services->syncCatalogSearchLearning();
    co_return SyncPhaseResult{};
}

SyncPhase phase(const char* name, QCoro::Task<SyncPhaseResult> (*action)(std::shared_ptr<PhaseContext>),
                const std::shared_ptr<PhaseContext>& context) {
    return SyncPhase{name, [action, context]() { return action(context); }};
}

bool isPartnerRole(const std::string& role) {
    return QString::fromStdString(role).trimmed().toLower() == QLatin1String("partner");
}

}  // namespace

NetworkBudget syncRunNetworkBudget(const SyncRunRequest& request, const RunBudget& budget, const Clock& clock) {
    const bool light = !request.thorough;
    return NetworkBudget{clock.now() + budget.remaining(), light ? Duration(seconds(8)) : Duration(seconds(60)),
                         light ? 1 : 3};
}

QCoro::Task<SyncRunResult> runSyncPhases(SyncRunServices* services, SyncRunRequest request, RunBudget budget,
                                         SyncPhaseListener phaseStarting) {
    const std::optional<std::string> role = services->signedInRole();
    if (role && isPartnerRole(*role)) co_return SyncRunResult{};

    auto context = std::make_shared<PhaseContext>();
    context->services = services;
    context->request = request;
    context->budget = syncRunNetworkBudget(request, budget, services->clock());
    co_await services->ensureSyncDeviceRegistration(context->budget, true);

    std::vector<SyncPhase> required{phase(kBusinessPushPhase, businessPush, context)};
    std::vector<SyncPhase> optional;
    // Without a signed-in user the run only delivers what is queued: reading
    // the server's data needs a user it can be shown to.
    if (role) {
        required.push_back(phase(kPullPhase, pull, context));
        required.push_back(phase(kBindingSnapshotPhase, bindingSnapshot, context));
        required.push_back(phase(kAuthoritativeSnapshotPhase, authoritativeSnapshot, context));
        if (request.includeOptionalPhases) {
            optional.push_back(phase(kCashDrawerPhase, cashDrawer, context));
            optional.push_back(phase(kClientPhotosPhase, clientPhotos, context));
            optional.push_back(phase(kCatalogLearningPhase, catalogLearning, context));
        }
    }
    co_return co_await runPhasePlan(budget, std::move(required), std::move(optional), std::move(phaseStarting));
}

}  // namespace nurv
