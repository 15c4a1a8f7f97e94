/*
 * Carries a rental point change from the panel's callbacks to the cache and outbox, and feeds the
 * panel with what the shell and the cache hold. Create, rename and archive meet in guarded(),
 * which checks the right and runs runChange() as an exclusive busy action; runChange() writes the
 * record first and refreshes the workspace after it. For display, panelInputs() collects the
 * shell's state, and on the next backend the screen lays over it the lists that loadLists() keeps
 * under loadsKey().
 */
#include "staff/screens/points/points_section.h"

#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/workspace_point.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_point_switch.h"
#include "shell/state/workspace_reload.h"
#include "staff/points/rental_points_repository.h"
#include "staff/screens/points/points_admin_panel.h"
#include "ui/user_view_preference.h"

#include <QLayout>
#include <QPointer>
#include <QTimer>

namespace nurv {

// Asked twice around one change: panelInputs() passes the answer to the panel, and guarded() asks
// again when the action starts, as the login or backend may differ by then.
bool ShellRentalPoints::mayManagePoints() const {
    const AppShellState& shell = runtime_.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    return shell.backend == BackendKind::next && login && isSuperAdminRoleWord(login->role);
}

QCoro::Task<void> ShellRentalPoints::createRentalPoint(std::string name) {
    // guarded() has one signature for the three changes; the create branch reads the name alone,
    // so an empty point goes along.
    RentalPoint none;
    QCoro::Task<void> change = guarded(Change::create, std::move(none), std::move(name));
    co_await std::move(change);
}

QCoro::Task<void> ShellRentalPoints::renameRentalPoint(RentalPoint point, std::string name) {
    QCoro::Task<void> change = guarded(Change::rename, std::move(point), std::move(name));
    co_await std::move(change);
}

QCoro::Task<void> ShellRentalPoints::archiveRentalPoint(RentalPoint point) {
    std::string none;
    QCoro::Task<void> change = guarded(Change::archive, std::move(point), std::move(none));
    co_await std::move(change);
}

QCoro::Task<void> ShellRentalPoints::guarded(Change change, RentalPoint point, std::string name) {
    AppShellState& shell = runtime_.state;
    std::string title = change == Change::create   ? kPointNotCreatedTitle
                        : change == Change::rename ? kPointNotRenamedTitle
                                                   : kPointNotRetiredTitle;
    // The title is chosen before this check because a refusal and a failed action are shown under
    // the same one.
    if (!mayManagePoints()) {
        const std::exception_ptr refusal = std::make_exception_ptr(StateError(kPointsSuperAdminOnly));
        co_await shell.showOperationError(std::move(title), refusal);
        co_return;
    }
    ShellRentalPoints* self = this;
    std::function<QCoro::Task<void>()> action = [self, change, point, name] {
        return self->runChange(change, point, name);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::move(title));
}

QCoro::Task<void> ShellRentalPoints::runChange(Change change, RentalPoint point, std::string name) {
    AppShellState& shell = runtime_.state;
    RentalPointsRepository repository(runtime_.services.entityCache.get(), runtime_.services.outbox.get(),
                                      shell.clock());
    std::string tag;
    std::string message;
    switch (change) {
        case Change::create:
            repository.createPointRecord(name);
            tag = "rental_point:create";
            message = "Точка создана локально и поставлена в очередь синхронизации";
            break;
        case Change::rename:
            repository.renamePointRecord(name, point);
            tag = "rental_point:rename";
            message = "Название изменено. ID точки и вся история операций сохранены";
            break;
        case Change::archive:
            repository.archivePointRecord(point);
            // Retiring the point the workspace stands on drops the selection and writes "*" to the
            // selected key, the remembered text and, when preferences are present, the saved
            // preference. Leaving one out would keep a reference to the retired point there.
            if (shell.selectedPoint && pointMatchesSelection(*shell.selectedPoint, point)) {
                shell.selectedPoint.reset();
                shell.setSelectedPointKey("*");
                shell.workspace.rememberedPointText = "*";
                if (shell.pointSwitch.preferences)
                    saveUserViewPreference(*shell.pointSwitch.preferences, kWorkspacePointPreference, "*");
            }
            tag = "rental_point:archive";
            message = "Точка выведена из работы локально. История сохранена, изменение поставлено в очередь";
            break;
    }
    AppShellState* state = &shell;
    PostCommitRefreshSteps steps;
    steps.reload = [state] { return reloadWorkspaceData(state); };
    steps.notice = [state](const std::string& text) { state->postStatus(text); };
    steps.log = [state](const std::string& line) { state->appendDebugLog(line); };
    co_await refreshAfterCommit(std::move(steps), std::move(tag), std::move(message));
}

std::string ShellRentalPoints::loadsKey() const {
    const AppShellState& shell = runtime_.state;
    // Login generation 3 with lists generation 12 gives "points-loads:3.12". The dot keeps the
    // pairs 1, 23 and 12, 3 apart, and a new login alone is enough to make the read lists stale.
    return "points-loads:" + std::to_string(shell.loginGeneration()) + "." +
           std::to_string(shell.workspaceListsGeneration);
}

const PointLoadLists* ShellRentalPoints::loadedLists() const {
    // The pointer leads into loaded_, so it holds until loadLists() next replaces the lists. Lists
    // of an older key stay stored but are not handed out.
    return loaded_ && loadedKey_ == loadsKey() ? &*loaded_ : nullptr;
}

void ShellRentalPoints::loadLists() {
    const std::string key = loadsKey();
    if (loaded_ && loadedKey_ == key) return;
    try {
        loaded_ = loadPointLoadLists(runtime_.services.listReader.get(), runtime_.state.lists.workspace.runningRentals);
    } catch (const std::exception& error) {
        runtime_.state.appendDebugLog(std::string("points-loads: error=") + error.what());
        // Empty lists under the current key count as read. Without them loadedLists() would stay
        // null, and the screen's load() and update() would schedule the failing read again on
        // every turn of the event loop.
        loaded_ = PointLoadLists{};
    }
    loadedKey_ = key;
}

PointsAdminPanelInputs ShellRentalPoints::panelInputs(bool withShellLists) {
    AppShellState& shell = runtime_.state;
    const ShellPointScope scope = shell.pointScope();
    PointsAdminPanelInputs in;
    if (shell.loginRecord()) in.points = pointsInUserScope(scope);
    // The selection is matched against the points in scope, and the entry from that list is taken,
    // so the panel shows its current name and not the shell's older copy.
    if (shell.selectedPoint && isPointInUserScope(scope, shell.selectedPoint)) {
        for (const RentalPoint& point : in.points)
            if (pointMatchesSelection(point, *shell.selectedPoint)) in.selectedPoint = point;
    }
    // With no match the first point in scope is shown; the shell's own selection is not changed by
    // this. An empty list leaves the panel without a point.
    if (!in.selectedPoint && !in.points.empty()) in.selectedPoint = in.points.front();
    if (withShellLists) {
        in.inventory = shell.lists.workspace.bikes;
        in.rentals = shell.lists.workspace.openRentals;
        in.repairs = repairsByPoint(shell.lists.workspace.openRepairs);
    }
    in.busy = shell.busy;
    in.mayManagePoints = mayManagePoints();
    // The callbacks hold bare pointers, so they must not be called once this object or the shell's
    // state is gone.
    ShellRentalPoints* self = this;
    AppShellState* state = &shell;
    in.switchToPoint = [state](RentalPoint point) { static_cast<void>(switchWorkspacePoint(state, std::move(point))); };
    in.createPoint = [self](std::string name) { return self->createRentalPoint(std::move(name)); };
    in.renamePoint = [self](RentalPoint point, std::string name) {
        return self->renameRentalPoint(std::move(point), std::move(name));
    };
    in.archivePoint = [self](RentalPoint point) { return self->archiveRentalPoint(std::move(point)); };
    in.refresh = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    return in;
}

namespace {

// The section's screen with the cached lists of the next backend, read once
// per loader key; until read the panel shows the shell's lists as loading.
// Built once with what it shows first, then given new inputs on a refresh.
class PointsSectionScreen : public PointsAdminPanel {
public:
    // The base is built before the members, so shownInputs() is static and reads the parameter,
    // which is moved into points_ only afterwards.
    explicit PointsSectionScreen(std::shared_ptr<ShellRentalPoints> points)
        : PointsAdminPanel(shownInputs(*points)), points_(std::move(points)) {
        setObjectName(QStringLiteral("points-section"));
        // Inset from the sidebar as the section's tabs are.
        layout()->setContentsMargins(16, 12, 16, 12);
        loadWhenMissing();
    }
    // Hides QWidget::update() for callers that hold this type: here it renews the inputs, and does
    // not merely ask for a repaint.
    void update() {
        setInputs(shownInputs(*points_));
        loadWhenMissing();
    }

private:
    // The shell's inputs with the loaded lists of the next backend, or
    // marked loading until they are read.
    static PointsAdminPanelInputs shownInputs(ShellRentalPoints& points) {
        const bool next = points.runtime().state.backend == BackendKind::next;
        const PointLoadLists* loaded = next ? points.loadedLists() : nullptr;
        // The shell's lists only where the read ones are not there to take
        // their place.
        PointsAdminPanelInputs in = points.panelInputs(loaded == nullptr);
        if (!next) return in;
        if (loaded != nullptr) {
            in.inventory = loaded->bikes;
            in.rentals = loaded->openRentals;
            in.repairs = loaded->openRepairs;
        } else {
            in.loading = true;
        }
        return in;
    }
    // The lists of the next backend are read on the next turn, once a key.
    void loadWhenMissing() {
        if (points_->runtime().state.backend != BackendKind::next || points_->loadedLists() != nullptr) return;
        const std::string key = points_->loadsKey();
        // Several updates in one turn, or before the timer fires, lead to one read per key.
        if (key == pendingKey_) return;
        pendingKey_ = key;
        QPointer<PointsSectionScreen> self(this);
        // The zero timer puts the read after the constructor or update() has returned, so the
        // panel can be shown as loading first.
        QTimer::singleShot(0, this, [self, key] {
            if (!self.isNull()) self->load(key);
        });
    }
    void load(const std::string& key) {
        // If the key moved on meanwhile, this read is dropped; the next update() finds a key other
        // than pendingKey_ and schedules its own.
        if (key != points_->loadsKey()) return;
        // The lists must be in place before update(), which would otherwise find them missing and
        // schedule another read.
        points_->loadLists();
        pendingKey_.clear();
        update();
    }

    std::shared_ptr<ShellRentalPoints> points_;
    std::string pendingKey_;
};

}  // namespace

QWidget* buildPointsSection(const std::shared_ptr<ShellRentalPoints>& points) {
    auto* screen = new PointsSectionScreen(points);
    const QPointer<PointsSectionScreen> shown(screen);
    setSectionScreenRefresh(screen, [shown] {
        if (!shown.isNull()) shown->update();
    });
    return screen;
}

void registerPointsSectionScreen(SectionScreenRegistry& registry) {
    registry.add(AppSection::points, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        // One object serves every screen this builder makes, which lets a rebuilt screen find the
        // lists already read under the same key.
        auto points = std::make_shared<ShellRentalPoints>(runtime);
        return [points](const WindowsSectionFrame&) -> QWidget* {
            AppShellRuntime& owner = points->runtime();
            // Without the cache or the outbox no screen is built, as runChange() hands both to the
            // repository.
            if (!owner.services.entityCache.isSet() || !owner.services.outbox.isSet()) return nullptr;
            return buildPointsSection(points);
        };
    });
}

}  // namespace nurv
