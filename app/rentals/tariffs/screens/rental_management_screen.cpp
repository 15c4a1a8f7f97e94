#include "rentals/tariffs/screens/rental_management_screen.h"

#include "core/database/main_database.h"
#include "rentals/tariffs/screens/rental_management_page.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

namespace {

SectionScreenBuilder rentalManagementScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* shell = &runtime;
    return [shell](const WindowsSectionFrame&) -> QWidget* {
        const std::shared_ptr<StoredInventoryCategoryRegistry> store = shell->sharedCategoryRegistry();
        const std::optional<LoginRecord>& login = shell->state.loginRecord();
        if (!store || shell->state.backend != BackendKind::next || !login || !isSuperAdminRole(login->role))
            return nullptr;
        RentalManagementInputs inputs;
        inputs.store = store;
        inputs.save = [shell](InventoryCategory category) { return shell->saveInventoryCategory(std::move(category)); };
        inputs.refresh = [shell] { return shell->refreshCategoryRegistryNow(); };
        std::weak_ptr<StoredInventoryCategoryRegistry> held = store;
        inputs.loadFleetOptions = [held]() -> std::vector<IdTitleOption> {
            const std::shared_ptr<StoredInventoryCategoryRegistry> registry = held.lock();
            if (!registry) return {};
            try {
                return loadFleetCategoryOptions(*registry->database().open());
            } catch (const std::exception&) {
                return {};
            }
        };
        inputs.notice = [shell](const std::string& text) { shell->state.postStatus(text); };
        return new RentalManagementPage(std::move(inputs));
    };
}

}  // namespace

void registerRentalManagementScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::superAdminCenter, rentalManagementScreenOver);
}

}  // namespace nurv
