#pragma once
// The shell's side of the section callbacks that only hand their arguments
// on: the operations built so far run on the shell's runtime; the ones that
// belong to subsystems still to come are given to the screens as absent, so
// that a screen hides the control instead of offering one that does nothing.

#include "navigation/frame/section_forwarding.h"

namespace nurv {

class AppShellRuntime;

class ShellSectionForwarding final : public SectionForwardingTargets {
public:
    explicit ShellSectionForwarding(AppShellRuntime& runtime) : runtime_(runtime) {}

    // The operations of subsystems still to come: never reached, their
    // callbacks are absent.
    void selectInventoryItemForEdit(const InventoryItemRecord&) override {}
    void selectClientAndLoadPhotos(const ClientRecord&) override {}
    void archiveRentalPoint(const RentalPoint&) override {}
    void renameRentalPoint(const RentalPoint&, const std::string&) override {}
    void createRentalPoint(const std::string&) override {}
    void openNewBikesStockDialog() override {}
    // The cash subsystem's save through the runtime's hook; refused without
    // one.
    QCoro::Task<void> saveExpenseCategories(const std::vector<std::string>& categories) override;

    // The update service's manual check; nothing without an update service.
    QCoro::Task<void> manualUpdateCheck() override;
    void applyCatalogUpdate(const CatalogDocument& document) override;
    QCoro::Task<void> refreshCatalogCategories() override;
    QCoro::Task<std::string> sharedAccessTokenRequest() override;

    bool updatesAvailable() const;
    bool expenseCategoriesSaveAvailable() const;

private:
    AppShellRuntime& runtime_;
};

// The callbacks of `targets` (which outlives them) with those of the
// operations still to come, and the update check without an update service,
// absent.
SectionForwardingCallbacks shellSectionForwardingCallbacks(ShellSectionForwarding& targets);

}  // namespace nurv
