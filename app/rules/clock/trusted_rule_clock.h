#pragma once
// The trusted rule clock: the last server time an online rule distribution
// step accepted, kept in the credential store, and the trusted now derived
// from it, which a clock set back cannot produce.

#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/platform/credential_store.h"
#include "core/secrets/credential_vault_slot.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kTrustedRuleClockFormat = "nurv.secure_rule_clock.v1";
inline constexpr const char* kTrustedRuleClockTarget = "NURV/Stable/RuleSidecar/v1/trusted-clock";
inline constexpr std::size_t kTrustedRuleClockMaxText = 512;
// How far the system clock may lag behind the stored server time: the
// distribution step moves the clock to the server's time and the snapshot
// load reads it a moment later, on a device a little behind the server.
inline constexpr Duration kTrustedRuleClockSkewAllowance = std::chrono::seconds(300);

// {"format":"nurv.secure_rule_clock.v1","server_time":"YYYY-MM-DDTHH:MM:SS.mmmZ"}.
std::string trustedRuleClockRecordJson(Instant serverTime);
// The stored server time; FormatError "Secure rule clock rejected." (a JSON
// syntax error keeps the decoder's text).
Instant parseTrustedRuleClockRecord(std::string_view text);

class TrustedRuleClock {
public:
    explicit TrustedRuleClock(std::shared_ptr<CredentialStore> store = systemCredentialStore(),
                              const Clock& clock = Clock::system());

    // The system time when it is not earlier than the stored server time;
    // the stored server time while the system time lags behind it by at
    // most 300 s; otherwise, and with no or a broken record, nothing.
    QCoro::Task<std::optional<Instant>> readTrustedRuleNow();
    // True when the stored clock now holds a time not earlier than
    // `serverTime`; any failure answers false.
    QCoro::Task<bool> advanceTrustedRuleClock(Instant serverTime);

private:
    QCoro::Task<std::optional<Instant>> readInChain();
    QCoro::Task<bool> advanceInChain(Instant serverTime);

    CredentialVaultSlot slot_;
    const Clock& clock_;
    KeyedSerializer chain_;
};

// The trusted now; StateError "NURV trusted clock unavailable." when the
// clock gives none.
QCoro::Task<Instant> requireTrustedRuleNow(TrustedRuleClock& clock);
// The evaluation side's reader: requireTrustedRuleNow, or nothing on any
// failure or an answer that is not UTC.
QCoro::Task<std::optional<Instant>> trustedRuleNowForEvaluation(TrustedRuleClock& clock);

}  // namespace nurv
