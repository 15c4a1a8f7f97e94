#include "shell/frame/shell_section_forwarding.h"

#include "core/base/errors.h"
#include "navigation/workspace/catalog_update.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

QCoro::Task<void> ShellSectionForwarding::saveExpenseCategories(const std::vector<std::string>&) {
    throw StateError("Сохранение категорий расходов пока недоступно");
    co_return;
}

QCoro::Task<void> ShellSectionForwarding::manualUpdateCheck() {
    if (AppUpdateService* updates = runtime_.updates()) co_await updates->manualUpdateCheck();
}

void ShellSectionForwarding::applyCatalogUpdate(const CatalogDocument& document) {
    AppShellState& shell = runtime_.state;
    nurv::applyCatalogUpdate(shell.workspace, shell.workspaceHooks, document);
}

QCoro::Task<void> ShellSectionForwarding::refreshCatalogCategories() {
    co_await runtime_.session.refreshCatalogCategories();
}

QCoro::Task<std::string> ShellSectionForwarding::sharedAccessTokenRequest() {
    co_return co_await runtime_.session.sharedAccessToken();
}

bool ShellSectionForwarding::updatesAvailable() const { return runtime_.updates() != nullptr; }

SectionForwardingCallbacks shellSectionForwardingCallbacks(ShellSectionForwarding& targets) {
    SectionForwardingCallbacks callbacks = sectionForwardingCallbacks(targets);
    // The bike card form, the client photos, the point administration, the
    // new-bikes dialog and the server save of the expense categories come
    // with their own subsystems.
    callbacks.editInventoryCard = {};
    callbacks.selectClient = {};
    callbacks.archivePoint = {};
    callbacks.renamePoint = {};
    callbacks.createPoint = {};
    callbacks.newBikesIntoStock = {};
    callbacks.saveExpenseCategories = {};
    if (!targets.updatesAvailable()) callbacks.checkForUpdate = {};
    return callbacks;
}

}  // namespace nurv
