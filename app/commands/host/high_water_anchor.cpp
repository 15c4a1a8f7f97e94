/*
 * Reads, writes and conditionally updates the high-water record kept as text in a credential slot.
 * The public update functions pack their arguments into an action and run it under the anchor
 * lock; the action reads the slot again, compares it with what the caller expected, builds the
 * next record, writes it and then awaits the callback. The plain read and write functions take no
 * lock themselves, so the steps can call them while it is held. The slot pointer is not owned and
 * must stay valid until the returned task has finished.
 */
#include "commands/host/high_water_anchor.h"

#include "commands/host/binding_marks.h"
#include "commands/host/high_water_binding.h"
#include "commands/host/high_water_lock.h"
#include "commands/proofs/cash_payout_checkpoint.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {
namespace {

// Versions rise by one, so 7 is followed by 8. Without a decoded record, which includes slot text
// that could not be read, numbering starts at 1.
std::int64_t anchorNextVersion(const SecureHighWaterReadResult& current) {
    return current.record ? current.record->recordVersion + 1 : 1;
}

// Two absent checkpoints agree; an absent one never agrees with a present one, whichever side it
// is on.
bool anchorCheckpointsAgree(const std::optional<CashPayoutCheckpoint>& a,
                            const std::optional<CashPayoutCheckpoint>& b) {
    if (!a) return !b.has_value();
    return cashPayoutCheckpointEquals(*a, b);
}

// Parameters are taken by value because a coroutine keeps them in its own frame across
// suspensions, where a reference could dangle.
QCoro::Task<std::optional<SecureHighWaterReadResult>> anchorSealStep(const CredentialVaultSlot* anchor,
                                                                     ClientPilotRuntimeBinding advanced,
                                                                     SecureHighWaterReadResult expected,
                                                                     SecureHighWaterWriteCallback callback) {
    const SecureHighWaterReadResult current = co_await readSecureHighWaterAnchor(anchor);
    // The caller decided before holding the lock, so another update may have come in between.
    // Returning here leaves the slot unwritten and the callback uncalled.
    if (!sameHighWaterRead(current, expected)) co_return std::nullopt;
    const SecureHighWaterBindingMarks marks = highWaterMarksOf(advanced);
    // The payout count may not go backwards: with 5 recorded, a binding with 4 or with no
    // checkpoint is refused, while 5 or 6 passes. The throw comes before the write, so the old
    // record stays in place.
    if (current.record && current.record->cashPayoutCheckpoint &&
        (!marks.cashPayoutCheckpoint ||
         marks.cashPayoutCheckpoint->count() < current.record->cashPayoutCheckpoint->count())) {
        throw NurvV3ClientPilotSecureHighWaterException("secure_high_water_cash_payout_checkpoint_reset");
    }
    const SecureHighWaterRecord record = activeHighWaterFromBinding(marks, anchorNextVersion(current));
    const SecureHighWaterReadResult written = co_await writeSecureHighWaterAnchor(anchor, record);
    // Runs after the write, so a failing callback leaves the new record in the slot and the caller
    // gets the exception instead of the result.
    if (callback) co_await callback(written);
    co_return written;
}

QCoro::Task<std::optional<SecureHighWaterReadResult>> anchorBlockStep(const CredentialVaultSlot* anchor,
                                                                      SecureHighWaterReadResult expected,
                                                                      SecureHighWaterBlockFacts facts,
                                                                      SecureHighWaterWriteCallback callback) {
    const SecureHighWaterReadResult current = co_await readSecureHighWaterAnchor(anchor);
    if (!sameHighWaterRead(current, expected)) co_return std::nullopt;
    const std::int64_t version = anchorNextVersion(current);
    const std::optional<CashPayoutCheckpoint> currentCheckpoint =
        current.record ? current.record->cashPayoutCheckpoint : std::nullopt;
    SecureHighWaterRecord record;
    // The binding's own marks are used only if they would not change the recorded checkpoint. With
    // a recorded checkpoint and a binding that has none, the other branch keeps the recorded one.
    // The chosen path also requires the binding to be marked invalidated with a code, else it
    // throws.
    if (facts.invalidatedBinding &&
        anchorCheckpointsAgree(facts.invalidatedBinding->fields().cashPayoutCheckpoint, currentCheckpoint)) {
        record = blockedHighWaterFromBinding(highWaterMarksOf(*facts.invalidatedBinding), version);
    } else {
        // Keep what the anchor already recorded (the highest marks and the
        // payout checkpoint); fill in from the given facts only where it has
        // nothing.
        SecureHighWaterRecord fields;
        fields.recordVersion = version;
        fields.installationId = facts.installationId;
        if (current.record) {
            fields.bindingDigest = current.record->bindingDigest;
            fields.bootSessionId = current.record->bootSessionId;
            fields.cashPayoutCheckpoint = current.record->cashPayoutCheckpoint;
            fields.localWallTimeHighWater = current.record->localWallTimeHighWater;
            fields.monotonicUptimeHighWaterMs = current.record->monotonicUptimeHighWaterMs;
            fields.trustedServerTimeHighWater = current.record->trustedServerTimeHighWater;
        } else {
            // With no record there is no digest to carry over, so a fixed constant fills the
            // field, and the payout checkpoint stays empty.
            fields.bindingDigest = std::string(kSecureHighWaterNoBindingDigest);
            fields.bootSessionId = facts.bootSessionId;
            fields.localWallTimeHighWater = facts.now;
            fields.monotonicUptimeHighWaterMs = facts.uptimeMs;
            fields.trustedServerTimeHighWater = facts.bindingTrustedServerTime;
        }
        // Here the reason comes from the given facts, whereas the branch above takes it from the
        // binding.
        record = makeBlockedSecureHighWaterRecord(std::move(fields), facts.invalidationCode);
    }
    const SecureHighWaterReadResult written = co_await writeSecureHighWaterAnchor(anchor, record);
    if (callback) co_await callback(written);
    co_return written;
}

QCoro::Task<void> anchorReadStep(const CredentialVaultSlot* anchor, SecureHighWaterReadCallback callback) {
    const SecureHighWaterReadResult read = co_await readSecureHighWaterAnchor(anchor);
    // The callback is called without a test for emptiness, unlike in the write steps, so callers
    // must supply one.
    co_await callback(read);
}

}  // namespace

QCoro::Task<SecureHighWaterReadResult> readSecureHighWaterAnchor(const CredentialVaultSlot* anchor) {
    const std::optional<std::string> text = co_await anchor->readCredentialSlot();
    co_return secureHighWaterReadResultOf(text);
}

QCoro::Task<SecureHighWaterReadResult> writeSecureHighWaterAnchor(const CredentialVaultSlot* anchor,
                                                                  SecureHighWaterRecord record) {
    // Encoding comes first, so a record that is too large throws before the slot is touched.
    const std::string text = encodeSecureHighWaterRecord(record);
    co_await anchor->writeCredentialSlot(text);
    SecureHighWaterReadResult written;
    written.present = true;
    // The digest covers exactly the text stored, so the result can serve as the expected read of a
    // later update.
    written.textSha256 = sha256HexOfText(text);
    // The record is moved from only here, after the encoding has used it.
    written.record = makeSecureHighWaterRecord(std::move(record));
    co_return written;
}

QCoro::Task<void> readAnchorUnderLock(const CredentialVaultSlot* anchor, SecureHighWaterReadCallback callback) {
    // The lambda is not a coroutine itself: it passes copies of its captures to the step, whose
    // frame then holds them, so the running step does not depend on the lambda staying alive.
    auto action = [anchor, callback = std::move(callback)] { return anchorReadStep(anchor, callback); };
    QCoro::Task<void> locked = withSecureHighWaterLock<void>(std::move(action));
    co_await std::move(locked);
}

bool secureHighWaterAnchorMatches(const SecureHighWaterReadResult& read, const ClientPilotRuntimeBinding& binding) {
    // A missing or unreadable record never matches, and testing for it first keeps the dereference
    // valid.
    return read.record.has_value() && highWaterMatchesBinding(*read.record, highWaterMarksOf(binding));
}

QCoro::Task<std::optional<SecureHighWaterReadResult>> writeSealedAnchor(const CredentialVaultSlot* anchor,
                                                                        ClientPilotRuntimeBinding advanced,
                                                                        SecureHighWaterReadResult expected,
                                                                        SecureHighWaterWriteCallback callback) {
    // The arguments move into the action, which still hands copies to the step because captures
    // are const inside the lambda.
    auto action = [anchor, advanced = std::move(advanced), expected = std::move(expected),
                   callback = std::move(callback)] { return anchorSealStep(anchor, advanced, expected, callback); };
    QCoro::Task<std::optional<SecureHighWaterReadResult>> locked =
        withSecureHighWaterLock<std::optional<SecureHighWaterReadResult>>(std::move(action));
    co_return co_await std::move(locked);
}

QCoro::Task<std::optional<SecureHighWaterReadResult>> writeBlockedAnchor(const CredentialVaultSlot* anchor,
                                                                         SecureHighWaterReadResult expected,
                                                                         SecureHighWaterBlockFacts facts,
                                                                         SecureHighWaterWriteCallback callback) {
    auto action = [anchor, expected = std::move(expected), facts = std::move(facts), callback = std::move(callback)] {
        return anchorBlockStep(anchor, expected, facts, callback);
    };
    QCoro::Task<std::optional<SecureHighWaterReadResult>> locked =
        withSecureHighWaterLock<std::optional<SecureHighWaterReadResult>>(std::move(action));
    co_return co_await std::move(locked);
}

}  // namespace nurv
