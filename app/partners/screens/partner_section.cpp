#include "partners/screens/partner_section.h"

#include "inventory/screens/card/bike_owner_change_host.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/workspace_page.h"
#include "navigation/workspace/workspace_state.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/open_new_partner_form.h"
#include "partners/screens/open_partner_agreements_dialog.h"
#include "partners/screens/open_partner_requisites_editor.h"
#include "partners/screens/partner_workspace.h"
#include "partners/screens/shell_partner_withdrawals.h"
#include "session/records/role_words.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The page of one key, kept while the key stays.
struct PartnerSectionPages {
    std::string key;
    std::shared_ptr<PartnerWorkspaceState> state;
    QPointer<PartnerWorkspace> cabinet;
};

// Holds the kept cabinet while the page shows it and lets it go (not
// deleted) when the page goes.
class PartnerCabinetHolder final : public QWidget {
public:
    explicit PartnerCabinetHolder(QWidget* kept) : kept_(kept) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(kept);
        kept->show();
    }
    ~PartnerCabinetHolder() override {
        if (kept_ && kept_->parentWidget() == this) {
            kept_->hide();
            kept_->setParent(nullptr);
        }
    }

private:
    QPointer<QWidget> kept_;
};

QCoro::Task<void> reloadShellWorkspace(AppShellRuntime* runtime) { co_await reloadWorkspaceData(&runtime->state); }

QCoro::Task<void> changeOwnerOver(AppShellRuntime* runtime, QPointer<QWidget> context, InventoryItemRecord bike) {
    co_await openBikeOwnerChange(runtime, std::move(context), std::move(bike));
}

void takeShellLists(AppShellRuntime& runtime, PartnerWorkspaceState& state) {
    if (!state.staffView) return;
    state.shellBikes = runtime.state.lists.workspace.bikes;
    state.shellUsers = runtime.state.lists.users;
    state.shellPoints = shellPayoutPoints(runtime.state);
}

// The page's state for the key, a new one for a new key.
std::shared_ptr<PartnerWorkspaceState> pageState(AppShellRuntime& runtime, const PartnerRentalsApiClient* client,
                                                 PartnerSectionPages& pages, const std::string& key, bool staffView) {
    if (!pages.state || pages.key != key) {
        if (pages.state) pages.state->mounted = false;
        AppShellRuntime* shell = &runtime;
        pages.state = makePartnersPageState(key, client, runtime.state.actorUserId.value_or(std::string()), staffView,
                                            &runtime.state.clock());
        if (staffView) pages.state->reloadWorkspace = [shell] { return reloadShellWorkspace(shell); };
        pages.key = key;
    }
    takeShellLists(runtime, *pages.state);
    return pages.state;
}

PartnerWorkspaceServices workspaceServices(AppShellRuntime* runtime, const PartnerRentalsApiClient* client,
                                           bool staffView) {
    PartnerWorkspaceServices services;
    services.paymentMethods = catalogGlobals().paymentMethods;
    services.showAgreements = [client, staffView](QPointer<QWidget> context, PartnerProfile partner) {
        return openPartnerAgreementsDialog(std::move(context), client, std::move(partner), staffView);
    };
    services.editRequisites = [client, staffView](QPointer<QWidget> context, PartnerProfile partner) {
        return openPartnerRequisitesEditor(std::move(context), client, std::move(partner), staffView);
    };
    if (staffView) {
        services.partnerForm = [](QPointer<QWidget> context, PartnerFormOpening opening,
                                  std::optional<PartnerProfile> partner) {
            return openNewPartnerForm(std::move(context), std::move(opening), std::move(partner));
        };
        services.changeBikeOwner = [runtime](QPointer<QWidget> context, InventoryItemRecord bike) {
            return changeOwnerOver(runtime, std::move(context), std::move(bike));
        };
    }
    return services;
}

}  // namespace

void registerPartnerSectionScreens(SectionScreenRegistry& registry, std::shared_ptr<PartnerSectionClient> client) {
    registry.add(AppSection::partners, [client](AppShellRuntime& runtime) -> SectionScreenBuilder {
        auto pages = std::make_shared<PartnerSectionPages>();
        AppShellRuntime* shell = &runtime;
        return [client, pages, shell](const WindowsSectionFrame& frame) -> QWidget* {
            if (!client->client || !frame.login || !isSuperAdminRole(frame.login->role)) return nullptr;
            const std::string key =
                partnerManagerWorkspaceKey(shell->state.actorUserId, shell->state.loginGeneration());
            auto state = pageState(*shell, client->client.get(), *pages, key, true);
            auto* workspace = new PartnerWorkspace(state, workspaceServices(shell, client->client.get(), true));
            workspace->setObjectName(QString::fromStdString(key));
            // Fresh shell lists (bikes, users, points) reach the page in place.
            const QPointer<PartnerWorkspace> shown(workspace);
            setSectionScreenRefresh(workspace, [shown, shell] {
                if (shown.isNull()) return;
                takeShellLists(*shell, *shown->state());
                shown->refresh();
            });
            return workspace;
        };
    });
}

void installPartnerCabinet(AppShell& shell, std::shared_ptr<PartnerSectionClient> client) {
    auto pages = std::make_shared<PartnerSectionPages>();
    AppShellRuntime* runtime = &shell.runtime();
    runtime->partnerWorkspace = [client, pages, runtime](const std::string& key) -> QWidget* {
        if (!client->client) return nullptr;
        if (!pages->cabinet || pages->key != key) {
            if (pages->cabinet) pages->cabinet->deleteLater();
            auto state = pageState(*runtime, client->client.get(), *pages, key, false);
            pages->cabinet = new PartnerWorkspace(state, workspaceServices(runtime, client->client.get(), false));
        }
        // The cabinet of this login is kept; the page around it is new.
        return new PartnerCabinetHolder(pages->cabinet);
    };
}

}  // namespace nurv
