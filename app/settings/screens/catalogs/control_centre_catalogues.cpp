/*
 * Binds the catalogue pages of the control centre to a running shell.
 * installControlCentreCataloguePages stores a function in the runtime; each call of it gathers the
 * login's rights and callbacks through catalogueSectionInputs and lists the pages that have
 * something to show. The register functions share one path: kassaRequestsOver makes a request
 * object, the request is awaited and its JSON is read into a record. The callbacks keep raw
 * pointers to the runtime or its state, so the runtime must outlive the pages and tasks made here.
 */
#include "settings/screens/catalogs/control_centre_catalogues.h"

#include "fiscal/screens/kassa_connections_screen.h"
#include "navigation/registers/kassa_requests.h"
#include "navigation/workspace/catalog_update.h"
#include "session/records/role_words.h"
#include "settings/screens/sections/settings_sections.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"

#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace control_centre_catalogue_parts {

// A page of the control centre with the workspace's inner margin.
QWidget* framed(QWidget* content) {
    // Null is passed through, so a builder without content yields no empty frame. Otherwise the
    // layout makes the frame the parent of the content, and the caller owns the frame.
    if (content == nullptr) return nullptr;
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(content);
    return frame;
}

// The main API must be set before this is called; catalogueSectionInputs offers the register
// callbacks only after checking that. The token is read from the session when the callback runs,
// not when the request object is made.
KassaRequests kassaRequestsOver(AppShellRuntime* runtime) {
    KassaRequests requests;
    requests.api = &runtime->services.mainApi.get();
    requests.accessToken = [runtime] { return runtime->session.sharedAccessToken(); };
    return requests;
}

QCoro::Task<std::vector<KassaProvider>> fetchKassaProvidersOver(AppShellRuntime* runtime) {
    // The request object is a local of the coroutine and so stays alive across the wait below. The
    // other register coroutines rely on the same arrangement.
    KassaRequests requests = kassaRequestsOver(runtime);
    QCoro::Task<std::vector<Json>> read = requests.requestKassaProviderObjects();
    const std::vector<Json> objects = co_await withKassaErrorMapping(std::move(read));
    std::vector<KassaProvider> providers;
    for (const Json& object : objects) providers.push_back(readKassaProvider(object));
    co_return providers;
}

QCoro::Task<std::vector<KassaConnection>> fetchKassaConnectionsOver(AppShellRuntime* runtime) {
    KassaRequests requests = kassaRequestsOver(runtime);
    QCoro::Task<std::vector<Json>> read = requests.requestKassaConnections();
    const std::vector<Json> objects = co_await withKassaErrorMapping(std::move(read));
    std::vector<KassaConnection> connections;
    for (const Json& object : objects) connections.push_back(readKassaConnection(object));
    co_return connections;
}

// The provider and keys are taken by value because the coroutine may resume after the caller's
// arguments are gone. The expected revision goes to the request unchanged, and the returned
// connection is read from the answer.
QCoro::Task<KassaConnection> saveKassaConnectionOver(AppShellRuntime* runtime, std::string provider,
                                                     std::map<std::string, std::string> keys, bool enabled,
                                                     std::int64_t expectedRevision) {
    KassaRequests requests = kassaRequestsOver(runtime);
    QCoro::Task<Json> update =
        requests.updateKassaConnection(std::move(provider), std::move(keys), enabled, expectedRevision);
    const Json connection = co_await withKassaErrorMapping(std::move(update));
    co_return readKassaConnection(connection);
}

QCoro::Task<KassaConnectionCheck> checkKassaConnectionOver(AppShellRuntime* runtime, std::string provider) {
    KassaRequests requests = kassaRequestsOver(runtime);
    QCoro::Task<Json> checking = requests.checkKassaConnection(std::move(provider));
    const Json check = co_await withKassaErrorMapping(std::move(checking));
    // The reader is given an object with the result under "check", so the awaited value is wrapped
    // again before it is read.
    co_return readKassaConnectionCheck(Json{{"check", check}});
}

QCoro::Task<KassaConnection> deleteKassaConnectionOver(AppShellRuntime* runtime, std::string provider,
                                                       std::int64_t expectedRevision) {
    KassaRequests requests = kassaRequestsOver(runtime);
    QCoro::Task<Json> removal = requests.deleteKassaConnection(std::move(provider), expectedRevision);
    // Removal also answers with a connection object, which is returned as a record just as after a
    // save.
    const Json connection = co_await withKassaErrorMapping(std::move(removal));
    co_return readKassaConnection(connection);
}

// GET /api/v3/kassa/devices for every connected provider, read as the
// devices answer.
QCoro::Task<KassaDevicesAnswer> fetchKassaDevices(KassaRequests requests) {
    const Json answer = co_await requests.requestKassaDevices();
    co_return parseKassaDevicesAnswer(answer);
}

// The registers of every connected provider over the shell's server client.
QCoro::Task<KassaDevicesAnswer> loadPointRegisterDevicesOver(AppShellRuntime* runtime) {
    // This is a plain function that hands the request object by value to a coroutine. The object
    // then lives in that coroutine's frame and not in this call, which ends before the answer
    // arrives.
    return fetchKassaDevices(kassaRequestsOver(runtime));
}

// Each callback captures only the runtime pointer and makes a fresh request object when it is
// called, so the catalogue itself holds no connection data.
KassaConnectionsCatalog kassaConnectionsCatalogOver(AppShellRuntime* runtime) {
    KassaConnectionsCatalog catalog;
    catalog.fetchKassaProviders = [runtime] { return fetchKassaProvidersOver(runtime); };
    catalog.fetchKassaConnections = [runtime] { return fetchKassaConnectionsOver(runtime); };
    catalog.saveKassaConnection = [runtime](std::string provider, std::map<std::string, std::string> keys, bool enabled,
                                            std::int64_t revision) {
        return saveKassaConnectionOver(runtime, std::move(provider), std::move(keys), enabled, revision);
    };
    catalog.checkKassaConnection = [runtime](std::string provider) {
        return checkKassaConnectionOver(runtime, std::move(provider));
    };
    catalog.deleteKassaConnection = [runtime](std::string provider, std::int64_t revision) {
        return deleteKassaConnectionOver(runtime, std::move(provider), revision);
    };
    return catalog;
}

std::vector<ControlCentrePage> cataloguePagesOver(AppShellRuntime* runtime, ControlCentreRentalPages rental) {
    // The rights are read once here and the page functions keep this copy. A later change of login
    // reaches the pages only through a new call.
    const CatalogueSectionInputs inputs = catalogueSectionInputs(*runtime, rental);
    std::vector<ControlCentrePage> pages;
    // The entries are listed once to decide whether the page is offered, and again when it is
    // opened. The first pass is cheap in widgets, because entries hold only functions.
    if (!businessCatalogueItems(inputs).empty())
        pages.push_back({"catalogs", QStringLiteral("Справочники"),
                         [inputs] { return framed(buildBusinessCatalogueList(inputs)); }});
    const std::map<ControlCentreSection, std::function<QWidget*()>> settings = buildControlCentreSettingsPages(inputs);
    if (const auto it = settings.find(ControlCentreSection::shiftSettings); it != settings.end()) {
        std::function<QWidget*()> build = it->second;
        // The shift page gets the frame margin here, while the client documents function below is
        // passed on as it is.
        pages.push_back({"shift_settings", QStringLiteral("Касса и смены"), [build] { return framed(build()); }});
    }
    if (const auto it = settings.find(ControlCentreSection::clientDocuments); it != settings.end())
        pages.push_back({"client_documents", QStringLiteral("Клиенты и документы"), it->second});
    return pages;
}

}  // namespace control_centre_catalogue_parts

using namespace control_centre_catalogue_parts;

CatalogueSectionInputs catalogueSectionInputs(AppShellRuntime& runtime, const ControlCentreRentalPages& rental) {
    AppShellRuntime* rt = &runtime;
    AppShellState* state = &runtime.state;
    const std::optional<LoginRecord>& login = state->loginRecord();
    // Points into the state's login record, or is null when nobody is logged in. It is used only
    // for the facts below and is not captured by a callback.
    const LoginRecord* who = login ? &*login : nullptr;
    const SettingsVisibilityFacts facts = settingsVisibilityFacts(who);
    CatalogueSectionInputs inputs;
    // The section counts as visible exactly when a management page was supplied.
    inputs.rentalSectionVisible = static_cast<bool>(rental.management);
    inputs.organisationAdministration = facts.mayManageSettings;
    inputs.superAdminRoleWord = facts.superAdminRoleWord;
    inputs.superAdminLogin = facts.superAdmin;
    inputs.loyaltyClient = facts.superAdmin;
    CatalogEngineClientPtr client = state->catalogEngineClient ? state->catalogEngineClient() : nullptr;
    // Without a client the operations callback stays unset. Every kind then counts as having no
    // operations, and the lists use older pages or omit the entry.
    if (client)
        inputs.operations = [client](const std::string& kind) -> std::optional<CatalogRevisionOperations> {
            return catalogRevisionOperations(client, kind);
        };
    inputs.workspaceApply = [state](const CatalogDocument& document) {
        applyCatalogUpdate(state->workspace, state->workspaceHooks, document);
    };
    inputs.log = shellDebugLog(*state);
    inputs.rentalManagementPage = rental.management;
    inputs.rentalManagementWithoutDocuments = rental.managementWithoutDocuments;
    inputs.rentalDocumentsPage = rental.documents;
    // Both conditions are needed: a super-administrator role word on another backend does not
    // allow points to be renamed.
    inputs.pointRename = state->backend == BackendKind::next && facts.superAdminRoleWord;
    inputs.settingsPage = [rt](std::string subsection) {
        return buildSettingsBusinessPage(*rt, std::move(subsection));
    };
    inputs.rentalCategoryDetails = rental.rentalCategoryDetails;
    // Both callbacks reach kassaRequestsOver, which takes the main API without a check. Leaving
    // them unset keeps the connections entry out of the list.
    if (runtime.services.mainApi.isSet()) {
        inputs.loadPointRegisterDevices = [rt] { return loadPointRegisterDevicesOver(rt); };
        inputs.kassaConnectionsPage = [rt] { return makeKassaConnectionsScreen(kassaConnectionsCatalogOver(rt)); };
    }
    inputs.clock = &state->clock();
    inputs.leaveGuards = &state->leaveGuards;
    return inputs;
}

void installControlCentreCataloguePages(AppShell& shell) {
    AppShellRuntime* runtime = &shell.runtime();
    // The inputs are gathered anew on each call of this function, so the pages follow the login
    // and backend of that moment and not those at installation.
    runtime->controlCentreCataloguePages = [runtime](ControlCentreRentalPages rental) {
        return cataloguePagesOver(runtime, std::move(rental));
    };
}

}  // namespace nurv
