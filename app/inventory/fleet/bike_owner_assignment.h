#pragma once
// A bike's owner (a partner or the company) changes only on the server, and
// only at a super-administrator's request. The request is stored as an
// assignment intent in the main database before it is sent, repeated
// unchanged until the server confirms or refuses it, and a confirmation
// writes the server's partner fields into the cached bike in the same
// transaction that marks the intent applied.

#include "cache/records/inventory_item_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "inventory/fleet/partner_profile.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class EntityCacheStore;
class SqliteDatabase;

inline constexpr const char* kOwnBikeLabel = "Свой велосипед";
inline constexpr const char* kBikeCardNotSyncedText = "Сначала синхронизируй карточку велосипеда.";
inline constexpr const char* kOtherAccountIntentText =
    "Сначала проверь сохранённое назначение велосипеда в исходном аккаунте.";
inline constexpr const char* kUnsyncedBikeChangesText =
    "Для велосипеда есть несинхронизированные изменения. Сначала синхронизируй их, затем проверь владельца.";
inline constexpr const char* kNotOriginalActorText = "Войди в исходный аккаунт суперадминистратора.";
inline constexpr const char* kIntentMismatchText = "Сохранённая заявка не совпадает с исходным запросом.";
inline constexpr const char* kIntentRejectedText = "Сервер отклонил эту заявку. Обнови данные перед новым назначением.";
inline constexpr const char* kActorChangedText = "Аккаунт изменился. Проверь сохранённую заявку в исходном аккаунте.";
inline constexpr const char* kOwnerNotConfirmedText = "Сервер не подтвердил владельца велосипеда.";
inline constexpr const char* kEarlierBikeChangesText =
    "Сначала синхронизируй прежние изменения велосипеда, затем повтори сохранённый запрос назначения владельца.";

// One stored request: its row's ids and the body it sends.
struct BikeAssignmentIntent {
    std::string operation_id;
    std::string actor_id;
    std::string bike_id;
    std::string owner_label;
    Json body = Json::object();
};

// "Свой велосипед" or "Партнёр: " + name.
std::string bikeOwnerLabel(const std::optional<PartnerProfile>& owner);

// The refusal codes that close an intent, and the texts the dialog shows
// for a failure.
bool isOwnerChangeRefusalCode(const std::string& code);
// The `code` inside the answer's `detail` object, else the body's own
// `code`; empty for any other failure.
std::string serverErrorCode(const std::exception_ptr& failure);
std::string ownerChangeErrorText(const std::exception_ptr& failure);

// An undelivered outbox event of the bike, or a business operation whose
// payload names it anywhere (an unreadable one counts too).
bool bikeHasUnsyncedChanges(SqliteDatabase& db, const std::string& bikeRef);

class BikeAssignmentIntentStore {
public:
    using Request = std::function<QCoro::Task<Json>(std::string method, std::string path, std::optional<Json> body)>;
    BikeAssignmentIntentStore(EntityCacheStore& cache, Clock& clock, std::function<std::string()> currentActorId,
                              std::function<std::string()> newId, Request request);

    std::string currentActorId() const;
    // The current actor's pending intent of the bike.
    std::optional<BikeAssignmentIntent> findPendingBikeAssignmentIntent(const std::string& bikeRef);
    // Reuses the bike's pending intent of the same actor and owner, else
    // stores a new one; the StateErrors above otherwise.
    BikeAssignmentIntent stageBikeAssignmentIntent(const InventoryItemRecord& bike,
                                                   const std::optional<PartnerProfile>& owner);
    // Sends the stored request and applies the confirmed answer; an applied
    // intent returns at once. A refusal code marks it rejected.
    QCoro::Task<void> sendBikeAssignmentIntent(BikeAssignmentIntent intent);
    // Every partner page, the active partners only.
    QCoro::Task<std::vector<PartnerProfile>> listActivePartners();
    // POST /api/partner-rentals/bikes/{bike}/assignment with the body.
    QCoro::Task<Json> postBikeAssignment(std::string bikeId, Json body);
    // GET /api/partner-rentals/partners of one page from the offset.
    QCoro::Task<Json> listPartnersPage(std::int64_t offset);

private:
    void applyBikeAssignment(SqliteDatabase& db, const BikeAssignmentIntent& intent, const Json& answer);

    EntityCacheStore& cache_;
    Clock& clock_;
    std::function<std::string()> currentActorId_;
    std::function<std::string()> newId_;
    Request request_;
};

}  // namespace nurv
