/*
 * Carries section callbacks over to the shell's runtime, its session and its update service. The
 * callback set is first made in full from the targets and then thinned out, so a screen can tell
 * from an empty callback that an operation is absent.
 */
#include "shell/frame/shell_section_forwarding.h"

#include "core/base/errors.h"
#include "navigation/workspace/catalog_update.h"
#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

QCoro::Task<void> ShellSectionForwarding::saveExpenseCategories(const std::vector<std::string>& categories) {
    // The argument is only a reference, so the list is copied before the first suspension and the
    // hook gets a list of its own.
    std::vector<std::string> list = categories;
    if (!runtime_.saveExpenseCategories) throw StateError("Сохранение категорий расходов пока недоступно");
    co_await runtime_.saveExpenseCategories(std::move(list));
}

QCoro::Task<void> ShellSectionForwarding::manualUpdateCheck() {
    if (AppUpdateService* updates = runtime_.updates()) co_await updates->manualUpdateCheck();
}

void ShellSectionForwarding::applyCatalogUpdate(const CatalogDocument& document) {
    AppShellState& shell = runtime_.state;
    // The qualified name reaches the free function; without it the call would find this member.
    nurv::applyCatalogUpdate(shell.workspace, shell.workspaceHooks, document);
}

QCoro::Task<void> ShellSectionForwarding::refreshCatalogCategories() {
    co_await runtime_.session.refreshCatalogCategories();
}

QCoro::Task<std::string> ShellSectionForwarding::sharedAccessTokenRequest() {
    co_return co_await runtime_.session.sharedAccessToken();
}

bool ShellSectionForwarding::updatesAvailable() const { return runtime_.updates() != nullptr; }

bool ShellSectionForwarding::expenseCategoriesSaveAvailable() const {
    return static_cast<bool>(runtime_.saveExpenseCategories);
}

SectionForwardingCallbacks shellSectionForwardingCallbacks(ShellSectionForwarding& targets) {
    SectionForwardingCallbacks callbacks = sectionForwardingCallbacks(targets);
    // The bike card form, the client photos, the point administration and
    // the new-bikes dialog come with their own subsystems; the server save
    // of the expense categories is there once the cash subsystem set it.
    callbacks.editInventoryCard = {};
    callbacks.selectClient = {};
    callbacks.archivePoint = {};
    callbacks.renamePoint = {};
    callbacks.createPoint = {};
    callbacks.newBikesIntoStock = {};
    // Tested once, when the callbacks are made: a hook set later shows only in a newly made set.
    if (!targets.expenseCategoriesSaveAvailable()) callbacks.saveExpenseCategories = {};
    if (!targets.updatesAvailable()) callbacks.checkForUpdate = {};
    return callbacks;
}

}  // namespace nurv
