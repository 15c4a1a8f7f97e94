#pragma once
// The requests of the club card access panel: the first load of the card's
// access state (issuing the access when it still needs one) and the poll
// every 2 s while the client completes the activation; an active card
// closes the dialog 900 ms later.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr Duration kClubCardPollInterval = std::chrono::seconds(2);
inline constexpr Duration kClubCardCloseDelay = std::chrono::milliseconds(900);
inline constexpr const char* kClubCardPollErrorPrefix = "Не удалось проверить активацию: ";

struct ClubCardAccessCallbacks {
    std::function<QCoro::Task<Json>()> load;  // may be empty: no first load
    std::function<QCoro::Task<Json>()> refresh;
    std::function<QCoro::Task<Json>()> issue;
    std::function<void(const Json&)> changed;
    std::function<void()> closeActivated;  // the dialog closes with "activated"
    // The panel's own actions; an empty one is not offered.
    std::function<QCoro::Task<Json>()> block;
    std::function<QCoro::Task<Json>(std::string reason)> resetPassword;
    std::function<void()> closeBlocked;  // the dialog closes with "blocked"
    // After every change of the state, busy flag or error text.
    std::function<void()> redraw;
};

std::string normalizedClubCardStatus(const Json& state);
bool clubCardAccessNeedsAction(const Json& state);
bool clubCardPinPresent(const Json& state);

class ClubCardAccessPanelState {
public:
    ClubCardAccessPanelState(ClubCardAccessCallbacks callbacks, Clock& clock);

    // The state shown without a first load (before `start`).
    void seedState(Json state) { state_ = std::move(state); }
    // Starts the first load when there is a load callback, else the poll
    // (and the close of an already active card).
    void start();
    QCoro::Task<void> loadClubCardAccessState();
    QCoro::Task<void> pollClubCardAccessState();
    // The panel went away: nothing is redrawn, reported or scheduled after.
    void dispose();
    // "Выдать новый код" / "Повторить получение QR": a new code, the poll
    // restarted.
    QCoro::Task<void> issueNewClubCardCode();
    // After the employee confirmed: blocks and closes with "blocked".
    QCoro::Task<void> blockClubCardAccess();
    // After the employee gave a reason of at least 3 characters.
    QCoro::Task<void> resetClubCardPassword(std::string reason);

    const Json& state() const { return state_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    bool polling() const { return pollTimer_.active(); }
    bool closeScheduled() const { return closeTimer_.active(); }
    // "pending_activation" when the state has no status.
    std::string clubCardAccessStatus() const;
    bool isClubCardAccessExpired() const;

private:
    void reportClubCardAccessState();
    void redraw();
    // Sets busy and clears the error text; false while busy or gone.
    bool beginAction();
    // Issue or password reset: the answer is the new state (a new code),
    // the close forgotten and the poll restarted.
    QCoro::Task<void> runNewCodeAction(std::function<QCoro::Task<Json>()> action, const char* failurePrefix);
    void scheduleClubCardStatusPoll();
    void scheduleClubCardAutoClose();
    // The error's text without any PIN the service has sent.
    std::string safeErrorText(const std::exception& error) const;

    ClubCardAccessCallbacks callbacks_;
    Clock& clock_;
    Json state_ = Json::object();
    bool busy_ = false;
    bool shown_ = true;
    std::optional<std::string> errorText_;
    std::vector<std::string> knownPins_;
    ScheduledCall pollTimer_;
    ScheduledCall closeTimer_;
    std::optional<QCoro::Task<void>> running_;
};

}  // namespace nurv
