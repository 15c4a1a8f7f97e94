#pragma once
// Sends the pending legacy operations to the legacy backend in batches of
// the 50 oldest, records each result on its row, and cleans up the local
// rental group of a bike the server found busy.

#include "cache/records/outbox_journal_entry.h"
#include "core/async/in_flight_join.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class DataProtector;
class LegacyApiClient;
class MainDatabase;

inline constexpr int kLegacyOperationBatch = 50;
inline constexpr const char* kInventoryBusyError = "inventory_busy";
inline constexpr const char* kInventoryBusyText =
    "Велосипед уже занят на сервере. Обновите данные и выберите другой велосипед.";
inline constexpr const char* kServerRejectedOperationText = "server rejected operation";
inline constexpr const char* kLegacyResultMissingText =
    "Сервер не сообщил результат операции, она будет отправлена снова";
inline constexpr const char* kLegacySecretUnreadableText =
    "Пароль учётной записи не удалось прочитать на этом компьютере. Создайте пользователя заново.";

struct LegacySyncResult {
    int applied = 0;
    int failed = 0;
    std::string message;  // shown to the user
    bool changed = false;
    bool operator==(const LegacySyncResult&) const = default;
};

// The refusal text of a client operation with bad data; nothing for every
// operation that passes.
std::optional<std::string> validateLegacyOperation(const OutboxJournalEntry& operation);

// The 50 oldest Pending operations.
std::vector<OutboxJournalEntry> listPendingLegacyOperations(MainDatabase& database);
// Marks the 50 oldest Pending operations 'Sending' in one transaction and
// answers them: an edit made while they are on the wire finds no pending
// operation to fold into and queues a new one. Rows an unfinished send left
// 'Sending' are Pending again first, with their attempt counted (one sender
// works on a database).
std::vector<OutboxJournalEntry> claimPendingLegacyOperations(MainDatabase& database);
// A claimed operation the answer left out back to Pending, as sent: its
// attempt counts, so that a later edit is an operation of its own rather
// than folded into one the server may have applied.
void releaseClaimedLegacyOperation(MainDatabase& database, const Clock& clock, const std::string& id);
// What a send tells: a refusal first, then whether the server confirmed
// none or only some of the operations, else "Синхронизация применена".
std::string legacySendMessage(int applied, int refused, int unconfirmed);
void markLegacyOperationApplied(MainDatabase& database, const Clock& clock, const std::string& id,
                                const Json& response);
// Failed when final, else back to Pending; the stored response is kept
// when none is given.
void markLegacyOperationFailed(MainDatabase& database, const Clock& clock, const std::string& id,
                               const std::string& text, bool final, const std::optional<Json>& response);

class LegacyOperationSender {
public:
    // Removes a rental group's pending local rentals and marks their bikes
    // rented (the workspace binds the legacy rental cache).
    using DropPendingRentalGroup = std::function<void(const std::string& groupId, std::int64_t bikeId)>;

    LegacyOperationSender(MainDatabase& database, LegacyApiClient& api, DropPendingRentalGroup dropGroup,
                          Clock& clock = Clock::system());

    // The send in flight, whatever the device id; else a new one.
    QCoro::Task<LegacySyncResult> sendLegacyOperations(std::string deviceId);

    // Opens the sealed secrets of queued operations; none: this computer's.
    void setSecretProtector(std::shared_ptr<DataProtector> protector) { protector_ = std::move(protector); }

private:
    DataProtector& protector();
    QCoro::Task<LegacySyncResult> send(std::string deviceId);
    void dropRejectedPendingRentalGroup(const OutboxJournalEntry& operation);

    MainDatabase& database_;
    LegacyApiClient& api_;
    DropPendingRentalGroup dropGroup_;
    Clock& clock_;
    InFlightJoin<LegacySyncResult> inFlight_;
    std::shared_ptr<DataProtector> protector_;
};

}  // namespace nurv
