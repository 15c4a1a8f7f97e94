#pragma once
// The partner section: a super-administrator's partner management (the
// list, the selected partner's readiness, settlements, statistics, bikes and
// rentals, and every action on a partner) or a partner's own cabinet limited
// to his data. The page's state lives beyond one build of the view, keyed by
// the user and the login generation.

#include "core/words/payment_method_catalog.h"
#include "partners/screens/partner_workspace_inputs.h"
#include "partners/states/partner_record_forms.h"
#include "partners/states/partners_page_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;

namespace nurv {

struct PartnerFleetStatisticsState;

// What the shell hands the workspace besides the page's state.
struct PartnerWorkspaceServices {
    PaymentMethodCatalog paymentMethods;
    // The bike owner change dialog of a bike over the context; completes
    // once it has closed.
    std::function<QCoro::Task<void>(QPointer<QWidget> context, InventoryItemRecord bike)> changeBikeOwner;
    // The agreements dialog, the requisites editor (true when saved) and the
    // partner form (none: a new partner); empty ones are not offered.
    std::function<QCoro::Task<void>(QPointer<QWidget> context, PartnerProfile partner)> showAgreements;
    std::function<QCoro::Task<bool>(QPointer<QWidget> context, PartnerProfile partner)> editRequisites;
    std::function<QCoro::Task<void>(QPointer<QWidget> context, PartnerFormOpening opening,
                                    std::optional<PartnerProfile> partner)>
        partnerForm;
};

// Keys: "partner_workspace", "partner-rentals-setting",
// "partner-rentals-setting-subtitle", "partner-workspace-actions" with
// "partner-action-requisites", "partner-action-withdrawals",
// "partner-action-agreements", "partner-action-period",
// "partner-action-fleet", "partner-action-account", "partner-action-payout",
// "partner-action-journal", "partner-action-note";
// "partner-workspace-unreconciled", "partner-readiness-card",
// "partner-requisites-missing",
// "partner-workspace-error", "partner-cabinet-waiting",
// "partner-cabinet-retry", "partner-more-partners", "partner-more-bikes",
// "partner-more-rentals".
class PartnerWorkspace final : public QWidget {
    Q_OBJECT
public:
    PartnerWorkspace(std::shared_ptr<PartnerWorkspaceState> state, PartnerWorkspaceServices services,
                     QWidget* parent = nullptr);
    ~PartnerWorkspace() override;
    const std::shared_ptr<PartnerWorkspaceState>& state() const { return state_; }
    // Rebuilds the view from the state when what it shows changed; the
    // shown content stays while its inputs are the same.
    void refresh();
    // Runs an action of the page and refreshes before and after it.
    void run(QCoro::Task<void> task);
    // The workspace loads again (the page's own refresh).
    void reload();

private:
    void bindDialogs();
    QWidget* mainPanel();
    QWidget* statisticsPage(const std::string& key, std::optional<std::string> partnerId, bool own);
    QWidget* keptPage(const std::string& key, const std::function<QWidget*()>& make);
    void bindFleetRangeDialog(PartnerFleetStatisticsState& fleet);
    void addActions(class QVBoxLayout* column);
    void openFleetStatistics(std::optional<std::string> partnerId);
    PartnerFormOpening formOpening();

    std::shared_ptr<PartnerWorkspaceState> state_;
    PartnerWorkspaceServices services_;
    QWidget* content_ = nullptr;
    // What the shown content was built from, and its setting's toggle,
    // which a click may have changed without changing the state.
    std::optional<PartnerWorkspaceInputs> shownInputs_;
    QPointer<QCheckBox> settingToggle_;
    // How many times the content was built, so an action that ended at once
    // does not build it twice.
    std::uint64_t refreshCount_ = 0;
    // The statistics page or the own fleet view is kept over rebuilds while
    // its key stays.
    QPointer<QWidget> kept_;
    std::string keptKey_;
    // The page's load the kept statistics were last loaded for.
    std::int64_t keptLoad_ = -1;
};

// The date range dialog of the partner screens over the context.
PartnerRangeDialog partnerRangeDialogOver(QPointer<QWidget> context);

}  // namespace nurv
