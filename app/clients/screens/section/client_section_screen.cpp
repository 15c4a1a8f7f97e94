/*
 * Hangs the clients section's entry points on a runtime (creating a client for a form, opening a
 * found client, selecting one, loading photo rows, making the shadow controller) and returns the
 * builder of the section's screen. The entry points that work on cards share one lazily made cards
 * object with the screen, so a selection made before the screen exists is there when it is built.
 * Each of those paths first checks that the needed services are set, and otherwise does nothing or
 * gives an empty result. Callbacks into the view go through guarded pointers, since the cards can
 * outlast it.
 */
#include "clients/screens/section/client_section_screen.h"

#include "clients/pilot/client_shadow_read_controller.h"
#include "clients/screens/section/client_card_server_photos.h"
#include "clients/screens/section/clients_list_screen.h"
#include "clients/screens/section/clients_section_view.h"
#include "clients/screens/section/shell_client_cards.h"
#include "navigation/frame/section_screen_switch.h"
#include "session/scope/session_scope_guards.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace nurv {

namespace {

// The section's shell side of one runtime, made at its first use.
class ClientCardsHolder {
public:
    ClientCardsHolder(AppShellRuntime& runtime, PassportScannerDecorator decorateScanner)
        : runtime_(runtime), decorateScanner_(std::move(decorateScanner)) {}
    // Ask this before cards(), which does not check for itself. The answer is not cached, so a
    // call refused early can succeed once the services are set.
    bool ready() const {
        return runtime_.services.listReader.isSet() && runtime_.services.syncTransport.isSet() &&
               runtime_.services.entityCache.isSet();
    }
    ShellClientCards& cards() {
        if (!cards_) cards_ = std::make_unique<ShellClientCards>(runtime_, decorateScanner_);
        return *cards_;
    }

private:
    // Held by reference, so the runtime must outlive every closure that shares this holder.
    AppShellRuntime& runtime_;
    PassportScannerDecorator decorateScanner_;
    std::unique_ptr<ShellClientCards> cards_;
};

// The holder is taken by value: the coroutine frame then owns a share, and the cards stay alive
// across suspension even if the runtime's hook is replaced meanwhile.
QCoro::Task<std::optional<CreatedFormClient>> createThroughHolder(std::shared_ptr<ClientCardsHolder> holder,
                                                                  QPointer<QWidget> context, std::string formPointId) {
    if (!holder->ready()) co_return std::nullopt;
    co_return co_await holder->cards().createClientForForm(std::move(context), std::move(formPointId));
}

QCoro::Task<void> openFoundThroughHolder(std::shared_ptr<ClientCardsHolder> holder, FoundRecord record) {
    if (!holder->ready()) co_return;
    // The source becomes a flag: "next" passes true, any other text, an empty one included, passes
    // false.
    co_await holder->cards().openFoundClient(record.id, record.source == "next");
}

QCoro::Task<std::vector<ClientPhotoOutboxRow>> photoRowsThroughHolder(std::shared_ptr<ClientCardsHolder> holder,
                                                                      ClientRecord client) {
    if (!holder->ready()) co_return std::vector<ClientPhotoOutboxRow>{};
    co_return co_await loadClientPhotoRows(&holder->cards(), std::move(client));
}

// The shell's client shadow controller for a session and its device: the
// main API client, a token of that login only, the device's credentials.
std::shared_ptr<ClientShadowRefresher> makeShellClientShadowController(AppShellRuntime& runtime,
                                                                       const AuthSession& session,
                                                                       const DeviceSession& device,
                                                                       const ClientShadowRefreshKey& key,
                                                                       Clock& clock) {
    if (!runtime.services.mainApi.isSet() || !runtime.services.deviceRegistrar.isSet()) return nullptr;
    ClientShadowReadApi api;
    api.api = &runtime.services.mainApi.get();
    SessionShellState* shell = &runtime.state.session;
    SyncDeviceRegistrar* registrar = &runtime.services.deviceRegistrar.get();
    const std::int64_t generation = key.loginGeneration;
    // Copied, because the runner is called after this function has returned and the caller's
    // session may be gone. The shell and registrar are kept as bare pointers and must outlive the
    // controller.
    const AuthSession captured = session;
    api.tokenRunner = [shell, registrar, generation, captured](std::function<QCoro::Task<Json>(std::string)> request) {
        return runShadowReadInSession(shell, registrar, generation, captured, std::move(request));
    };
    api.deviceId = device.deviceId;
    api.deviceKey = device.deviceKey;
    return std::make_shared<ClientShadowReadController>(std::move(api), key, clock);
}

SectionScreenBuilder clientSectionScreenOver(AppShellRuntime& runtime, PassportScannerDecorator decorateScanner) {
    AppShellRuntime* owner = &runtime;
    auto holder = std::make_shared<ClientCardsHolder>(runtime, std::move(decorateScanner));
    // A plain lambda that only starts the coroutine: were it a coroutine itself, its captures
    // would live in the closure and not in the frame.
    runtime.newClientRoad = [holder](QPointer<QWidget> context, std::string formPointId) {
        return createThroughHolder(holder, std::move(context), std::move(formPointId));
    };
    runtime.foundClientEditor = [holder](FoundRecord record) {
        return openFoundThroughHolder(holder, std::move(record));
    };
    runtime.openClientInSection = [holder, owner](ClientRecord client) {
        if (!holder->ready()) return;
        // Selection comes before the switch, so a screen built or shown by openSection already
        // finds the client in the shared state.
        holder->cards().selectClientAndLoadPhotos(client);
        static_cast<void>(openSection(&owner->state, AppSection::clients));
    };
    runtime.loadClientPhotoRows = [holder](ClientRecord client) {
        return photoRowsThroughHolder(holder, std::move(client));
    };
    runtime.state.session.clientShadowRefresherFactory =
        [owner](const AuthSession& session, const DeviceSession& device, const ClientShadowRefreshKey& key,
                Clock& clock) { return makeShellClientShadowController(*owner, session, device, key, clock); };
    return [owner, holder](const WindowsSectionFrame&) -> QWidget* {
        // Checked at each build, so a null result now does not rule out a screen later.
        if (owner->session.preferences == nullptr || !holder->ready()) return nullptr;
        ShellClientCards& cards = holder->cards();
        auto* list = new ClientsListScreen(cards);
        auto* view = new ClientsSectionView(list);
        cards.setDialogContext(list);
        QPointer<ClientsSectionView> shown(view);
        ShellClientCards* section = &cards;
        SessionShellState* session = &owner->state.session;
        // The list, and the shadow diagnostics when the shell holds a
        // controller, over the section's state.
        const auto showDiagnostics = [shown, section, session] {
            if (shown.isNull()) return;
            std::optional<std::string> selected;
            if (section->section().selected) selected = section->section().selected->local_client_id;
            // The cast gives null when there is no scheduler or it is of another type, so the view
            // must accept a null controller.
            shown->showDiagnostics(
                std::dynamic_pointer_cast<ClientShadowReadController>(session->clientShadowScheduler), selected);
        };
        const auto refreshView = [shown, showDiagnostics] {
            if (shown.isNull()) return;
            shown->list()->refresh();
            showDiagnostics();
        };
        // After the current event (a row's tap may be inside the table).
        cards.setSectionRefresh([shown, refreshView] {
            if (shown.isNull()) return;
            // The view is the timer's context object, so the refresh is dropped if the view is
            // destroyed before it fires.
            QTimer::singleShot(0, shown.data(), refreshView);
        });
        // Fresh workspace lists: the same view shows them, keeping its sort.
        setSectionScreenRefresh(view, [shown, section, refreshView] {
            if (shown.isNull()) return;
            // The section's data is brought up to date first, because refreshView then redraws
            // from it at once, without the timer.
            section->refreshShownClients();
            section->refreshClientsMissingPassportIfStale();
            refreshView();
        });
        showDiagnostics();
        return view;
    };
}

}  // namespace

void registerClientSectionScreens(SectionScreenRegistry& registry, PassportScannerDecorator decorateScanner) {
    // The decorator is copied on each call, not moved out, so one registration can serve several
    // runtimes, each with its own holder.
    registry.add(AppSection::clients, [decorateScanner](AppShellRuntime& runtime) {
        return clientSectionScreenOver(runtime, decorateScanner);
    });
}

}  // namespace nurv
