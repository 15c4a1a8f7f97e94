/*
 * Supplies a current time for the rules that is never earlier than the server time kept in a
 * credential slot. Advancing moves that stored time forward only, and reading weighs it against
 * the device clock. Both run under one serializer key, so a read does not fall between the steps
 * of an advance. Malformed records throw inside and reach the callers of the class as no time or
 * as false.
 */
#include "rules/clock/trusted_rule_clock.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"

#include <exception>

namespace nurv {

namespace {

constexpr const char* kTrustedClockRejected = "Secure rule clock rejected.";

[[noreturn]] void trustedClockRefuse() { throw FormatError(kTrustedClockRejected); }

// "YYYY-MM-DDTHH:MM:SS.mmmZ"
bool trustedClockTimeForm(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 'd' in the shape stands for any digit and the other characters for themselves. Only
        // the form is tested, so month 99 passes here.
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

// 1234567 microseconds become 1234 milliseconds, so the stored time may lie just under a
// millisecond before the server's.
std::string trustedClockMillisText(Instant time) {
    // Cut to milliseconds, toIso8601 writes exactly three fraction digits.
    return Instant::fromMillisSinceEpoch(time.toUtc().microsSinceEpoch() / 1000).toIso8601();
}

}  // namespace

std::string trustedRuleClockRecordJson(Instant serverTime) {
    return encodeSignedRuleCanonicalJson(
        Json{{"format", kTrustedRuleClockFormat}, {"server_time", trustedClockMillisText(serverTime)}});
}

Instant parseTrustedRuleClockRecord(std::string_view text) {
    if (text.empty() || utf16Length(text) > kTrustedRuleClockMaxText || text.size() > kTrustedRuleClockMaxText) {
        trustedClockRefuse();
    }
    const Json object = Json::parse(text.begin(), text.end());  // a syntax error keeps its own text
    if (!object.is_object() || object.size() != 2 || !object.contains("format") || !object.contains("server_time")) {
        trustedClockRefuse();
    }
    // Only the canonical spelling is accepted, which rules out extra spaces, another key order and
    // repeated keys.
    if (encodeSignedRuleCanonicalJson(object) != text) trustedClockRefuse();
    if (object.at("format") != kTrustedRuleClockFormat) trustedClockRefuse();
    const Json& serverTime = object.at("server_time");
    if (!serverTime.is_string() || !trustedClockTimeForm(serverTime.get<std::string>())) trustedClockRefuse();
    const std::optional<Instant> time = Instant::parseIso8601(serverTime.get<std::string>());
    if (!time || !time->isUtc()) trustedClockRefuse();
    return *time;
}

TrustedRuleClock::TrustedRuleClock(std::shared_ptr<CredentialStore> store, const Clock& clock)
    : slot_(kTrustedRuleClockTarget, std::move(store)), clock_(clock) {}

QCoro::Task<std::optional<Instant>> TrustedRuleClock::readTrustedRuleNow() {
    auto step = [this] { return readInChain(); };
    try {
        co_return co_await chain_.run<std::optional<Instant>>("clock", step);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> TrustedRuleClock::advanceTrustedRuleClock(Instant serverTime) {
    auto step = [this, serverTime] { return advanceInChain(serverTime); };
    try {
        co_return co_await chain_.run<bool>("clock", step);
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<std::optional<Instant>> TrustedRuleClock::readInChain() {
    const std::optional<std::string> text = co_await slot_.readCredentialSlot();
    // Without a record there is no trusted time, whatever the device clock says; an advance has to
    // succeed first.
    if (!text) co_return std::nullopt;
    Instant stored;
    try {
        stored = parseTrustedRuleClockRecord(*text);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    const Instant now = clock_.now().toUtc();
    // With 12:00:00 stored, a device at 12:00:05 gives 12:00:05. A device behind by no more than
    // the allowance gives 12:00:00, so the answer does not drop below the stored time.
    if (now >= stored) co_return now;
    if (stored - now <= kTrustedRuleClockSkewAllowance) co_return stored;
    co_return std::nullopt;  // the clock was set back
}

QCoro::Task<bool> TrustedRuleClock::advanceInChain(Instant serverTime) {
    if (!serverTime.isUtc()) co_return false;
    const std::optional<std::string> text = co_await slot_.readCredentialSlot();
    // With no record yet, any UTC server time becomes the first one.
    if (text) {
        const Instant stored = parseTrustedRuleClockRecord(*text);  // a broken record fails the advance
        if (serverTime < stored) co_return false;
        // Equality needs no write. A server time with microseconds is later than its own stored
        // form, so repeating it writes the same text again and still answers true.
        if (serverTime == stored) co_return true;
    }
    const std::string record = trustedRuleClockRecordJson(serverTime);
    co_await slot_.writeCredentialSlot(record);
    const std::optional<std::string> back = co_await slot_.readCredentialSlot();
    co_return back == record;
}

// For callers that cannot go on without a time: the empty answer becomes a StateError.
QCoro::Task<Instant> requireTrustedRuleNow(TrustedRuleClock& clock) {
    const std::optional<Instant> now = co_await clock.readTrustedRuleNow();
    if (!now) throw StateError("NURV trusted clock unavailable.");
    co_return *now;
}

// Turns that error back into an empty result, so an evaluation can handle a missing time as a
// value.
QCoro::Task<std::optional<Instant>> trustedRuleNowForEvaluation(TrustedRuleClock& clock) {
    try {
        const Instant now = co_await requireTrustedRuleNow(clock);
        if (!now.isUtc()) co_return std::nullopt;
        co_return now;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace nurv
