#include "partners/screens/partner_section.h"

#include "core/words/payment_method_catalog.h"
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
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_reload.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The page of one key with its built workspace, both kept while the key
// stays. A workspace no page shows goes with them.
struct PartnerSectionPages {
    std::string key;
    std::shared_ptr<PartnerWorkspaceState> state;
    QPointer<PartnerWorkspace> workspace;

    PartnerSectionPages() = default;
    PartnerSectionPages(const PartnerSectionPages&) = delete;
    PartnerSectionPages& operator=(const PartnerSectionPages&) = delete;
    ~PartnerSectionPages() {
        if (workspace && workspace->parentWidget() == nullptr && QCoreApplication::instance() != nullptr)
            delete workspace.data();
    }
};

// Holds the kept workspace while the page shows it and lets it go (not
// deleted) when the page goes while the workspace is still kept.
class PartnerWorkspaceHolder final : public QWidget {
public:
    PartnerWorkspaceHolder(QWidget* kept, std::weak_ptr<PartnerSectionPages> pages)
        : kept_(kept), pages_(std::move(pages)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(kept);
        kept->show();
    }
    ~PartnerWorkspaceHolder() override {
        if (kept_ && kept_->parentWidget() == this && !pages_.expired()) {
            kept_->hide();
            kept_->setParent(nullptr);
        }
    }
    PartnerWorkspaceHolder(const PartnerWorkspaceHolder&) = delete;
    PartnerWorkspaceHolder& operator=(const PartnerWorkspaceHolder&) = delete;

private:
    QPointer<QWidget> kept_;
    std::weak_ptr<PartnerSectionPages> pages_;
};

QCoro::Task<void> changeOwnerOver(AppShellRuntime* runtime, QPointer<QWidget> context, InventoryItemRecord bike) {
    co_await openBikeOwnerChange(runtime, std::move(context), std::move(bike));
}

void takeShellLists(AppShellRuntime& runtime, PartnerWorkspaceState& state) {
    if (!state.staffView) return;
    state.shellBikes = runtime.state.lists.workspace.bikes;
    state.shellUsers = runtime.state.lists.users;
    state.shellPoints = shellPayoutPoints(runtime.state);
}

// The workspace reloaded, then the page's lists taken from it again: the
// next bike picker reads the owners the reload brought.
QCoro::Task<void> reloadShellWorkspace(AppShellRuntime* runtime, std::weak_ptr<PartnerWorkspaceState> page) {
    co_await reloadWorkspaceData(&runtime->state);
    if (const std::shared_ptr<PartnerWorkspaceState> held = page.lock()) takeShellLists(*runtime, *held);
}

// The page's state for the key, a new one for a new key.
std::shared_ptr<PartnerWorkspaceState> pageState(AppShellRuntime& runtime, const PartnerRentalsApiClient* client,
                                                 PartnerSectionPages& pages, const std::string& key, bool staffView) {
    if (!pages.state || pages.key != key) {
        if (pages.state) pages.state->mounted = false;
        AppShellRuntime* shell = &runtime;
        pages.state = makePartnersPageState(key, client, runtime.state.actorUserId.value_or(std::string()), staffView,
                                            &runtime.state.clock());
        if (staffView) {
            std::weak_ptr<PartnerWorkspaceState> page = pages.state;
            pages.state->reloadWorkspace = [shell, page] { return reloadShellWorkspace(shell, page); };
            pages.state->withdrawalsRead = [shell](const std::vector<Json>& requests) {
                if (shell->partnerWithdrawalsRead) shell->partnerWithdrawalsRead(requests);
            };
        }
        pages.state->log = shellDebugLog(runtime.state);
        pages.key = key;
    }
    takeShellLists(runtime, *pages.state);
    return pages.state;
}

PartnerWorkspaceServices workspaceServices(AppShellRuntime* runtime, const PartnerRentalsApiClient* client,
                                           bool staffView) {
    PartnerWorkspaceServices services;
    services.paymentMethods = currentPaymentMethodCatalog();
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

// The kept workspace of the key, a new one (which loads as it is built) for
// a new key; true with it when it was kept.
std::pair<PartnerWorkspace*, bool> keptWorkspace(AppShellRuntime& runtime, const PartnerRentalsApiClient* client,
                                                 PartnerSectionPages& pages, const std::string& key, bool staffView) {
    if (pages.workspace && pages.key == key) {
        takeShellLists(runtime, *pages.state);
        return {pages.workspace.data(), true};
    }
    if (pages.workspace) pages.workspace->deleteLater();
    auto state = pageState(runtime, client, pages, key, staffView);
    pages.workspace = new PartnerWorkspace(state, workspaceServices(&runtime, client, staffView));
    return {pages.workspace.data(), false};
}

// The manager-mode page of a super-administrator, none for anybody else.
QWidget* managerPage(AppShellRuntime* shell, const std::shared_ptr<PartnerSectionClient>& client,
                     const std::shared_ptr<PartnerSectionPages>& pages, const std::optional<LoginRecord>& login) {
    if (!client->client || !login || !isSuperAdminRole(login->role)) return nullptr;
    const std::string key = partnerManagerWorkspaceKey(shell->state.actorUserId, shell->state.loginGeneration());
    const auto [workspace, kept] = keptWorkspace(*shell, client->client.get(), *pages, key, true);
    // The workspace loads whenever the page opens; a kept one keeps its
    // content while the load brings the same.
    if (kept) workspace->reload();
    workspace->setObjectName(QString::fromStdString(key));
    auto* page = new PartnerWorkspaceHolder(workspace, pages);
    // The frame names the page; the workspace in it takes the name.
    QObject::connect(page, &QObject::objectNameChanged, workspace,
                     [workspace](const QString& name) { workspace->setObjectName(name); });
    // Fresh shell lists (bikes, users, points) reach the page in place. The
    // page's figures are the server's: lists that came again (a pull brought
    // rentals closed or money paid at another desk) load the page again, so
    // its tiles and balances count them. A page still loading reads them
    // already; the next refresh after its load looks again.
    const QPointer<PartnerWorkspace> shown(workspace);
    auto seenLists = std::make_shared<std::int64_t>(shell->state.workspaceListsGeneration);
    setSectionScreenRefresh(page, [shown, shell, seenLists] {
        if (shown.isNull()) return;
        takeShellLists(*shell, *shown->state());
        const std::int64_t lists = shell->state.workspaceListsGeneration;
        if (lists != *seenLists && !shown->state()->busy) {
            *seenLists = lists;
            shown->reload();
            return;
        }
        shown->refresh();
    });
    return page;
}

}  // namespace

void registerPartnerSectionScreens(SectionScreenRegistry& registry, std::shared_ptr<PartnerSectionClient> client) {
    registry.add(AppSection::partners, [client](AppShellRuntime& runtime) -> SectionScreenBuilder {
        auto pages = std::make_shared<PartnerSectionPages>();
        AppShellRuntime* shell = &runtime;
        // The control centre's page «Партнёры» is the same workspace, kept
        // apart from the section's.
        auto centrePages = std::make_shared<PartnerSectionPages>();
        runtime.controlCentrePartnersPage = [client, centrePages, shell]() -> QWidget* {
            return managerPage(shell, client, centrePages, shell->state.loginRecord());
        };
        return [client, pages, shell](const WindowsSectionFrame& frame) -> QWidget* {
            return managerPage(shell, client, pages, frame.login);
        };
    });
}

void installPartnerCabinet(AppShell& shell, std::shared_ptr<PartnerSectionClient> client) {
    auto pages = std::make_shared<PartnerSectionPages>();
    AppShellRuntime* runtime = &shell.runtime();
    runtime->partnerWorkspace = [client, pages, runtime](const std::string& key) -> QWidget* {
        if (!client->client) return nullptr;
        // The cabinet of this login is kept; the page around it is new.
        return new PartnerWorkspaceHolder(keptWorkspace(*runtime, client->client.get(), *pages, key, false).first,
                                          pages);
    };
}

}  // namespace nurv
