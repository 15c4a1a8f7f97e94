#pragma once
// The control centre's loyalty page ("Лояльность клиентов"): the promo code
// switch, the promotions with their codes and conditions, the history of
// code uses and the unfinished reservations, and, when the control centre
// has one, the common rules panel of club prices. Every loading or sending
// action runs one at a time under the busy flag; a failure shows its text
// at the top until the next action.

#include "clients/screens/common/client_question_dialog.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

struct LoyaltyScreenInputs {
    RentalPromotionsClient* client = nullptr;
    MainDatabase* database = nullptr;
    RentalPromotionsService* service = nullptr;
    // The common rules panel of the area `loyalty`; empty: no fourth tab.
    std::function<QWidget*(QWidget* parent)> commonRulesPanel;
    // The workspace's leave guards; empty: nothing objects.
    std::function<QCoro::Task<bool>()> confirmLeave;
    // The promotion dialog (new: no campaign); empty: `openPromotionDialog`.
    std::function<QCoro::Task<std::optional<Json>>(QPointer<QWidget>, std::optional<Json>)> openPromotion;
    // The questions; empty: `askClientQuestion`.
    std::function<QCoro::Task<bool>(QPointer<QWidget>, ClientQuestion)> ask;
    // The debug log, which gets the raw text of a failure; empty: not logged.
    std::function<void(const std::string&)> appendDebugLog;
};

// The note under the journal of code uses: how many were loaded, in their
// own plural form, and in which order they stand.
std::string loyaltyUsesNote(std::size_t loaded);

class LoyaltyScreen : public QWidget {
    Q_OBJECT
public:
    // Starts the first load.
    explicit LoyaltyScreen(LoyaltyScreenInputs inputs, QWidget* parent = nullptr);

    QCoro::Task<void> loadPromotionCampaigns();
    QCoro::Task<void> openCampaignCreation();
    QCoro::Task<void> retryPendingCampaign();
    QCoro::Task<void> editCampaignConditions(Json campaign);
    QCoro::Task<void> setCampaignEnabled(Json campaign, bool enabled);
    QCoro::Task<void> setPromotionsEnabled(bool enabled);
    QCoro::Task<void> releaseReservationFromUses(Json use);
    QCoro::Task<void> switchLoyaltyTab(int tab);

    int tab() const { return tab_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& errorText() const { return error_; }
    const std::vector<Json>& campaigns() const { return campaigns_; }
    const std::vector<Json>& uses() const { return uses_; }
    const std::optional<Json>& pendingCampaign() const { return pending_; }

private:
    QCoro::Task<void> runScreenBusyAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> reloadLists();
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    void buildCampaignsTab(QVBoxLayout* layout, QWidget* parent);
    void buildUsesTab(QVBoxLayout* layout, QWidget* parent, bool reservedOnly);
    QWidget* buildCampaignCard(const Json& campaign, QWidget* parent);
    QWidget* buildUseCard(const Json& use, QWidget* parent);

    LoyaltyScreenInputs inputs_;
    int tab_ = 0;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::vector<Json> campaigns_;
    std::vector<Json> uses_;
    std::optional<Json> pending_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
};

// The control centre's `loyalty` content.
QWidget* controlCentreLoyaltyContent(LoyaltyScreenInputs inputs, QWidget* parent = nullptr);

// "Освободить резерв промокода?" for a use.
ClientQuestion releaseUseQuestion(const Json& use);

}  // namespace nurv
