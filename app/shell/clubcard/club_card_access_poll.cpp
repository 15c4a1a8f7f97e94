/*
 * Drives the access panel of a club card around one JSON state and a set of service callbacks. A
 * start either loads the state first or goes straight to polling; answers update the state, are
 * reported through the changed callback and then decide whether polling goes on, stops or gives
 * way to the timed close. One busy flag keeps polls and panel actions from overlapping a running
 * request. Each coroutine checks after a wait that the panel is still shown before it changes the
 * state. PINs seen on the way are remembered so that error texts can be masked.
 */
#include "shell/clubcard/club_card_access_poll.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"

#include <algorithm>

namespace nurv {
namespace {

// A value that is not a string comes back as its JSON text, so a numeric expires_at of 1700000000
// reads the same as the string "1700000000". A missing or null member gives the empty string.
std::string clubCardAccessPollTextOf(const Json& state, const char* key) {
    const Json* value = findMember(state, key);
    if (value == nullptr || value->is_null()) return {};
    return value->is_string() ? value->get<std::string>() : value->dump();
}

}  // namespace

std::string normalizedClubCardStatus(const Json& state) {
    return normalizedKey(clubCardAccessPollTextOf(state, "status"));
}

bool clubCardAccessNeedsAction(const Json& state) {
    const std::string status = normalizedClubCardStatus(state);
    return status == "missing" || status == "pending_activation" || status == "blocked";
}

bool clubCardPinPresent(const Json& state) { return !trimText(clubCardAccessPollTextOf(state, "pin")).empty(); }

ClubCardAccessPanelState::ClubCardAccessPanelState(ClubCardAccessCallbacks callbacks, Clock& clock)
    : callbacks_(std::move(callbacks)), clock_(clock) {
    // With a load callback the state starts as "loading", a status for which no poll is scheduled,
    // so the first load has to finish before polling begins.
    if (callbacks_.load) state_ = Json{{"status", "loading"}};
}

void ClubCardAccessPanelState::start() {
    if (callbacks_.load) {
        running_.emplace(loadClubCardAccessState());
    } else {
        reportClubCardAccessState();
        scheduleClubCardStatusPoll();
        if (clubCardAccessStatus() == "active") scheduleClubCardAutoClose();
    }
}

// Requests already waiting are not stopped here. They find shown_ false when they resume and end
// without reporting or scheduling.
void ClubCardAccessPanelState::dispose() {
    shown_ = false;
    pollTimer_.cancel();
    closeTimer_.cancel();
}

std::string ClubCardAccessPanelState::clubCardAccessStatus() const {
    const Json* status = findMember(state_, "status");
    return status == nullptr ? std::string("pending_activation") : clubCardAccessPollTextOf(state_, "status");
}

// An explicit true in "expired" decides at once. Otherwise expires_at counts as whole seconds
// since the epoch, and text with anything but digits, such as "12.5", means not expired. With
// expires_at 1000 the card is expired from second 1000 on, while 999.9 s is cut to 999 and is
// still valid; 0 means no expiry.
bool ClubCardAccessPanelState::isClubCardAccessExpired() const {
    if (const Json* expired = findMember(state_, "expired");
        expired != nullptr && expired->is_boolean() && expired->get<bool>()) {
        return true;
    }
    const std::string text = trimText(clubCardAccessPollTextOf(state_, "expires_at"));
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const long long expiresAt = std::stoll(text);
    return expiresAt > 0 && clock_.now().microsSinceEpoch() / 1000000 >= expiresAt;
}

void ClubCardAccessPanelState::reportClubCardAccessState() {
    for (const char* key : {"pin"}) {
        // Only non-empty PINs may enter knownPins_: the masking loop in safeErrorText would find
        // an empty one at every position and never end.
        if (const std::string pin = trimText(clubCardAccessPollTextOf(state_, key)); !pin.empty())
            knownPins_.push_back(pin);
    }
    if (callbacks_.changed) callbacks_.changed(Json(state_));
    redraw();
}

void ClubCardAccessPanelState::redraw() {
    if (shown_ && callbacks_.redraw) callbacks_.redraw();
}

bool ClubCardAccessPanelState::beginAction() {
    if (busy_ || !shown_) return false;
    busy_ = true;
    errorText_.reset();
    redraw();
    return true;
}

// A failure leaves state_ as it was and only sets the error text, so the earlier code stays on
// show.
QCoro::Task<void> ClubCardAccessPanelState::runNewCodeAction(std::function<QCoro::Task<Json>()> action,
                                                             const char* failurePrefix) {
    if (!action || !beginAction()) co_return;
    try {
        Json answer = co_await action();
        if (!shown_) co_return;
        state_ = std::move(answer);
        // The new code has yet to be activated, so a close scheduled for an earlier active state
        // must not fire.
        closeTimer_.cancel();
        reportClubCardAccessState();
        busy_ = false;
        scheduleClubCardStatusPoll();
    } catch (const std::exception& error) {
        if (!shown_) co_return;
        errorText_ = failurePrefix + safeErrorText(error);
    }
    busy_ = false;
    redraw();
}

QCoro::Task<void> ClubCardAccessPanelState::issueNewClubCardCode() {
    co_await runNewCodeAction(callbacks_.issue, "Не удалось выдать новый код: ");
}

QCoro::Task<void> ClubCardAccessPanelState::blockClubCardAccess() {
    if (!callbacks_.block || !beginAction()) co_return;
    try {
        const Json answer = co_await callbacks_.block();
        if (!shown_) co_return;
        if (answer.is_object()) {
            // The answer is merged key by key, so members it leaves out keep their earlier values.
            for (auto it = answer.begin(); it != answer.end(); ++it) state_[it.key()] = it.value();
        }
        pollTimer_.cancel();
        reportClubCardAccessState();
        // The busy flag is cleared before closeBlocked because the coroutine returns right after
        // that call and skips the common ending below.
        busy_ = false;
        if (callbacks_.closeBlocked) callbacks_.closeBlocked();
        co_return;
    } catch (const std::exception& error) {
        if (!shown_) co_return;
        errorText_ = "Не удалось заблокировать доступ: " + safeErrorText(error);
    }
    busy_ = false;
    redraw();
}

QCoro::Task<void> ClubCardAccessPanelState::resetClubCardPassword(std::string reason) {
    reason = trimText(reason);
    // The callback is tested here because the closure built below is never empty, so the test in
    // runNewCodeAction could not notice a missing one. The length is counted in characters after
    // trimming: "да" takes four bytes in UTF-8 but counts as 2 and is refused.
    if (!callbacks_.resetPassword || codePointCount(reason) < 3) co_return;
    std::function<QCoro::Task<Json>()> reset = [this, reason] { return callbacks_.resetPassword(reason); };
    co_await runNewCodeAction(std::move(reset), "Не удалось восстановить пароль: ");
}

std::string ClubCardAccessPanelState::safeErrorText(const std::exception& error) const {
    // A server refusal shows a sentence, never its raw answer. Nothing goes
    // to the log: the text may hold a shown code.
    std::string text = personRefusalShown(error, {}, nullptr);
    for (const std::string& pin : knownPins_) {
        for (std::size_t at = text.find(pin); at != std::string::npos; at = text.find(pin, at)) {
            text.replace(at, pin.size(), "***");
        }
    }
    return text;
}

// Stops for a final status, a running first load or an expired card. "service_unavailable" is not
// among them, so polling is also the retry after a failed load.
void ClubCardAccessPanelState::scheduleClubCardStatusPoll() {
    const std::string status = clubCardAccessStatus();
    if (!shown_ || status == "loading" || status == "active" || status == "blocked" || isClubCardAccessExpired()) {
        return;
    }
    // The next tick is armed before the request starts, so a tick that falls into a running action
    // is skipped without ending the polling. Testing busy_ also keeps running_ from being replaced
    // while a load or poll is still waiting.
    pollTimer_ = ScheduledCall(clock_, kClubCardPollInterval, [this] {
        scheduleClubCardStatusPoll();  // the timer repeats until cancelled
        if (!busy_) running_.emplace(pollClubCardAccessState());
    });
}

void ClubCardAccessPanelState::scheduleClubCardAutoClose() {
    // Once per panel: a later "active" answer does not move the close.
    if (closeTimer_.active() || !callbacks_.closeActivated) return;
    closeTimer_ = ScheduledCall(clock_, kClubCardCloseDelay, [this] {
        if (shown_ && callbacks_.closeActivated) callbacks_.closeActivated();
    });
}

QCoro::Task<void> ClubCardAccessPanelState::loadClubCardAccessState() {
    busy_ = true;
    std::optional<std::string> failure;
    try {
        Json answer = co_await callbacks_.load();
        if (!shown_) co_return;
        // The PIN is remembered before the issue request, so that a failure of that request is
        // already masked and a replaced PIN stays known.
        if (const std::string pin = trimText(clubCardAccessPollTextOf(answer, "pin")); !pin.empty())
            knownPins_.push_back(pin);
        // A code is issued only when the card needs one and the answer brings none:
        // {"status":"missing"} leads to an issue, while "pending_activation" with a PIN is kept as
        // it is.
        if (clubCardAccessNeedsAction(answer) && !clubCardPinPresent(answer)) answer = co_await callbacks_.issue();
        if (!shown_) co_return;
        state_ = answer;
        reportClubCardAccessState();
        if (clubCardAccessStatus() == "active") scheduleClubCardAutoClose();
    } catch (const std::exception& error) {
        failure = safeErrorText(error);
    }
    if (!shown_) co_return;
    if (failure) {
        // The failure replaces the whole state, and its status tells the next poll that it may
        // have to issue a code itself.
        state_ = Json{{"status", "service_unavailable"}, {"message", *failure}, {"retryable", true}};
        reportClubCardAccessState();
    }
    busy_ = false;
    redraw();
    // Comes after the final state is set, since the status decides whether a poll is scheduled at
    // all.
    scheduleClubCardStatusPoll();
}

QCoro::Task<void> ClubCardAccessPanelState::pollClubCardAccessState() {
    const std::string status = clubCardAccessStatus();
    if (busy_ || !shown_ || status == "active" || status == "blocked") co_return;
    busy_ = true;
    // Read before the request, because the merge below overwrites the status.
    const bool wasUnavailable = normalizedClubCardStatus(state_) == "service_unavailable";
    try {
        Json answer = co_await callbacks_.refresh();
        if (!shown_) {
            busy_ = false;
            co_return;
        }
        // Only the first answer after an outage may issue a code, making up for the one the failed
        // load could not request. An ordinary poll that finds no PIN does not issue another.
        if (wasUnavailable && clubCardAccessNeedsAction(answer) && !clubCardPinPresent(answer)) {
            answer = co_await callbacks_.issue();
        }
        if (!shown_) {
            busy_ = false;
            co_return;
        }
        if (answer.is_object()) {
            // Merging keeps the PIN on show when a poll answer carries only a new status.
            for (auto it = answer.begin(); it != answer.end(); ++it) state_[it.key()] = it.value();
        }
        errorText_.reset();
        reportClubCardAccessState();
        if (clubCardAccessStatus() == "active") {
            // The timer callback has already armed the next tick before this poll ran, so a final
            // status has to cancel it here.
            pollTimer_.cancel();
            scheduleClubCardAutoClose();
        } else if (clubCardAccessStatus() == "blocked" || isClubCardAccessExpired()) {
            pollTimer_.cancel();
        }
    } catch (const std::exception& error) {
        // The state and the timer are left alone, so the next tick tries again and a success
        // clears this text.
        if (shown_) errorText_ = kClubCardPollErrorPrefix + safeErrorText(error);
    }
    busy_ = false;
    redraw();
}

}  // namespace nurv
