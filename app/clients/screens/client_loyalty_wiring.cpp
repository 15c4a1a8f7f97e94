/*
 * Fills the hooks of the shell's runtime and quick-action views, so the loyalty and notices
 * widgets are made only when a hook is called. The lambdas share their objects through shared
 * pointers: one notices feed serves the tick, the refresh, the list and the removal, and one
 * LoyaltyPageRoad serves every loyalty page. The runtime and its state are captured without
 * ownership and must outlive the hooks.
 */
#include "clients/screens/client_loyalty_wiring.h"

#include "clients/screens/clubcard/shell_club_card_activation.h"
#include "clients/screens/loyalty/loyalty_screen.h"
#include "clients/screens/loyalty/promo_reservations_list.h"
#include "clients/screens/notices/passport_notices_feed.h"
#include "clients/screens/notices/passport_notices_panel.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "shell/screens/app_shell.h"

#include <memory>

namespace nurv {

namespace {

// The loyalty page's promotion service: the one of a new-rental road of the
// shell, made at the first page (the runtime's services exist only then).
class LoyaltyPageRoad {
public:
    explicit LoyaltyPageRoad(AppShellRuntime& runtime) : runtime_(runtime) {}

    QWidget* page() {
        // Made once and kept, so later pages get the same client, database and service. The
        // addresses handed out below stay valid only while this object lives.
        if (!road_) road_ = std::make_unique<ShellNewRental>(runtime_);
        LoyaltyScreenInputs inputs;
        inputs.client = &road_->promotionsClient();
        inputs.database = &road_->mainDatabase();
        inputs.service = &road_->promotionService();
        AppShellState* state = &runtime_.state;
        inputs.confirmLeave = [state] { return state->leaveGuards.confirmLeaveGuards(); };
        inputs.appendDebugLog = [state](const std::string& line) { state->appendDebugLog(line); };
        // The common rules tab is the settings editor of the club prices.
        AppShellRuntime* runtime = &runtime_;
        // Without a settings panel hook the input stays unset. The lambda captures the runtime and
        // not this object, and calls the hook anew for each panel.
        if (runtime_.settingsControlPanel)
            inputs.commonRulesPanel = [runtime](QWidget*) -> QWidget* {
                QWidget* panel = runtime->settingsControlPanel("loyalty");
                // A null panel is replaced by an empty widget, so the tab is always given one.
                return panel != nullptr ? panel : new QWidget;
            };
        return controlCentreLoyaltyContent(std::move(inputs));
    }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<ShellNewRental> road_;
};

}  // namespace

void installClientLoyaltyScreens(AppShell& shell) {
    AppShellRuntime& runtime = shell.runtime();
    installClubCardActivation(runtime, &shell);
    AppShellState* shellState = &runtime.state;
    runtime.promoReservationsPanel = [shellState](RentalPromotionsService& service,
                                                  MainDatabase& database) -> QWidget* {
        // Created without a parent; whoever calls the hook takes the widget over.
        auto* list = new PromoReservationsList(service, database, askCancelUnfinishedReservation);
        list->appendDebugLog = [shellState](const std::string& line) { shellState->appendDebugLog(line); };
        return list;
    };
    // Held by a shared pointer because the object cannot be copied, while copies of the hook must
    // go on using the same one.
    auto loyalty = std::make_shared<LoyaltyPageRoad>(runtime);
    runtime.loyaltyPage = [loyalty] { return loyalty->page(); };

    auto feed = std::make_shared<PassportNoticesFeed>(runtime);
    // The tick passes false and drops the result; the views' refresh below passes true and returns
    // the result to its caller.
    runtime.passportNoticesTick = [feed] { static_cast<void>(feed->refreshPassportChangeNotices(false)); };
    QuickActionViews& views = shell.quickActionViews;
    views.refreshPassportNotices = [feed] { return feed->refreshPassportChangeNotices(true); };
    AppShellState* state = &runtime.state;
    PassportNoticesShell& notices = views.passportNotices;
    notices.notices = [feed] { return feed->notices(); };
    notices.mounted = [state] { return state->mounted(); };
    notices.removeNotice = [feed, state](const std::string& id) {
        // The removal runs inside applyChange, as a change of the shell's state. The inner lambda
        // only borrows the feed and the id, so it must not be kept beyond this call.
        state->applyChange([&feed, &id] { feed->removeNotice(id); });
    };
    notices.markRead = [feed](std::string id) { return feed->markRead(std::move(id)); };
    notices.appendDebugLog = [state](const std::string& line) { state->appendDebugLog(line); };
    notices.panel = [](std::vector<Json> listed, PassportNoticeAcknowledge acknowledge) -> QWidget* {
        return new PassportChangeNoticesPanel(std::move(listed), std::move(acknowledge));
    };
}

}  // namespace nurv
