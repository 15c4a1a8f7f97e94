#include "clients/screens/section/client_section_screen.h"

#include "clients/screens/section/clients_list_screen.h"
#include "clients/screens/section/shell_client_cards.h"
#include "navigation/frame/section_screen_switch.h"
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
    explicit ClientCardsHolder(AppShellRuntime& runtime) : runtime_(runtime) {}
    bool ready() const {
        return runtime_.services.listReader.isSet() && runtime_.services.syncTransport.isSet() &&
               runtime_.services.entityCache.isSet();
    }
    ShellClientCards& cards() {
        if (!cards_) cards_ = std::make_unique<ShellClientCards>(runtime_);
        return *cards_;
    }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<ShellClientCards> cards_;
};

QCoro::Task<std::optional<ClientRecord>> createThroughHolder(std::shared_ptr<ClientCardsHolder> holder,
                                                             QPointer<QWidget> context, std::string formPointId) {
    if (!holder->ready()) co_return std::nullopt;
    co_return co_await holder->cards().createClientForForm(std::move(context), std::move(formPointId));
}

QCoro::Task<void> openFoundThroughHolder(std::shared_ptr<ClientCardsHolder> holder, FoundRecord record) {
    if (!holder->ready()) co_return;
    co_await holder->cards().openFoundClient(record.id, record.source == "next");
}

SectionScreenBuilder clientSectionScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    auto holder = std::make_shared<ClientCardsHolder>(runtime);
    runtime.newClientRoad = [holder](QPointer<QWidget> context, std::string formPointId) {
        return createThroughHolder(holder, std::move(context), std::move(formPointId));
    };
    runtime.foundClientEditor = [holder](FoundRecord record) {
        return openFoundThroughHolder(holder, std::move(record));
    };
    runtime.openClientInSection = [holder, owner](ClientRecord client) {
        if (!holder->ready()) return;
        holder->cards().selectClientAndLoadPhotos(client);
        static_cast<void>(openSection(&owner->state, AppSection::clients));
    };
    runtime.photoStore = [holder]() -> PhotoStore* {
        return holder->ready() ? &holder->cards().photoStore() : nullptr;
    };
    return [owner, holder](const WindowsSectionFrame&) -> QWidget* {
        if (owner->session.preferences == nullptr || !holder->ready()) return nullptr;
        ShellClientCards& cards = holder->cards();
        auto* view = new ClientsListScreen(cards);
        cards.setDialogContext(view);
        QPointer<ClientsListScreen> shown(view);
        // After the current event (a row's tap may be inside the table).
        cards.setSectionRefresh([shown] {
            if (shown.isNull()) return;
            QTimer::singleShot(0, shown.data(), [shown] {
                if (!shown.isNull()) shown->refresh();
            });
        });
        ShellClientCards* section = &cards;
        // Fresh workspace lists: the same view shows them, keeping its sort.
        setSectionScreenRefresh(view, [shown, section] {
            if (shown.isNull()) return;
            section->refreshShownClients();
            section->refreshClientsMissingPassportIfStale();
            shown->refresh();
        });
        return view;
    };
}

}  // namespace

void registerClientSectionScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::clients, [](AppShellRuntime& runtime) { return clientSectionScreenOver(runtime); });
}

}  // namespace nurv
