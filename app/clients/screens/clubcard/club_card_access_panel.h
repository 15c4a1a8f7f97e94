#pragma once
// The club card activation dialog ("Клубная карта"): the client, the access
// state with the QR code and one-time PIN, how long the code lasts and the
// attempts left, the actions that fit the state and, once the profile is
// active, the profile card with blocking and password reset. It polls every
// 2 s while the client activates the profile and closes itself 0.9 s after
// "active" when asked to. Only its own buttons close it; its result is a
// ClubCardActivationResult.

#include "clients/screens/clubcard/club_card_access_state.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace nurv {

class ClubCardAccessPanelState;

struct ClubCardPanelInputs {
    std::string clientName;
    std::string clientPhone;
    Json initialState = Json::object();
    std::function<QCoro::Task<Json>()> firstLoad;  // empty: the initial state is shown as it is
    std::function<QCoro::Task<Json>()> status;
    std::function<QCoro::Task<Json>()> issue;
    std::function<QCoro::Task<Json>()> block;
    std::function<QCoro::Task<Json>(std::string reason)> resetPassword;
    bool resetPermitted = false;
    bool autoClose = false;
    // "На экран клиента" with a copy of the state; a failure is shown.
    std::function<QCoro::Task<void>(Json state)> openOnCustomerDisplay;
    // Hands in where the notice goes when the page on the client's screen
    // goes away on its own.
    std::function<void(std::function<void(std::string)> lost)> watchCustomerDisplay;
    std::function<void(const Json& state)> stateChanged;
};

class ClubCardAccessPanel : public QDialog {
    Q_OBJECT
public:
    ClubCardAccessPanel(ClubCardPanelInputs inputs, Clock& clock, QWidget* parent = nullptr);
    ~ClubCardAccessPanel() override;

    ClubCardActivationResult activationResult() const { return result_; }
    const ClubCardAccessPanelState& panelState() const { return *state_; }
    // Draws the state now (changes schedule it for the next turn).
    void redraw();

    // Closes with the result (the close icon, the continue button, a block).
    void finish(ClubCardActivationResult result);

    void reject() override;

private:
    void scheduleRedraw();
    void tickClock();
    std::int64_t nowSeconds() const;
    QWidget* buildActivationView(QWidget* parent);
    QWidget* buildClientProfileCard(QWidget* parent);
    QWidget* buildActions(QWidget* parent);
    QCoro::Task<void> showClubCardOnCustomerDisplay();
    QCoro::Task<void> confirmAndBlockClubCardAccess();
    QCoro::Task<void> askReasonAndResetClubCardPassword();

    ClubCardPanelInputs inputs_;
    Clock& clock_;
    std::unique_ptr<ClubCardAccessPanelState> state_;
    ClubCardActivationResult result_ = ClubCardActivationResult::continued;
    bool profileShown_ = false;
    bool opening_ = false;
    std::optional<std::string> openingError_;
    bool finished_ = false;
    std::shared_ptr<bool> redrawPending_ = std::make_shared<bool>(false);
    ScheduledCall clockTimer_;
    QVBoxLayout* content_ = nullptr;
    QWidget* body_ = nullptr;
};

// Shows the dialog over the context's window and completes with its result
// (`continued` without a context).
QCoro::Task<ClubCardActivationResult> showClubCardActivationDialog(QPointer<QWidget> context,
                                                                   ClubCardPanelInputs inputs, Clock* clock);

// "Восстановить пароль клиента?": the trimmed reason of at least three
// characters, none when cancelled.
QCoro::Task<std::optional<std::string>> askClubCardResetReason(QPointer<QWidget> context);

}  // namespace nurv
