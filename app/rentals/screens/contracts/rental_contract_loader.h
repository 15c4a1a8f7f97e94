#pragma once
// The signed contract of one rental for the contract view: read from the
// server and checked against the cached rental and the account, kept per
// account on this computer (protected: it holds passport data) so that it
// can be read again offline, and re-checked against the account, the point
// and the rental's contract reference before and after every slow step.

#include "cache/store/cached_entity_record.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/errors/state_refusal_text.h"
#include "core/secrets/dpapi_protector.h"
#include "rentals/operations/contracts/rental_contract_offer.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct LoadedRentalContract {
    Json received;  // the offer as received (the keys kept of the answer)
    RentalContractOffer offer;
    Instant savedAt;
    bool savedCopy = false;
    bool annulled = false;
};

// A refusal with its Russian message; transient: the contract already shown
// may stay on screen.
class RentalContractLoadError : public AppError {
public:
    RentalContractLoadError(std::string message, bool transient)
        : AppError(std::move(message)), transient_(transient) {}
    bool transient() const { return transient_; }

private:
    bool transient_;
};

struct RentalContractLoader {
    MainDatabase* database = nullptr;
    // The cached rentals row of the id; none when absent.
    std::function<std::optional<CachedEntityRecord>(const std::string&)> findRental;
    std::function<QCoro::Task<Json>(std::string, std::string, std::optional<Json>)> request;
    // Base address "|" user id (empty without a login); generation "|" user id.
    std::function<std::string()> userKey;
    std::function<std::string()> loginKey;
    // The view's access test and the point among the user's points.
    std::function<bool(const std::string&)> pointAllowed;
    DpapiProtector protector;
    Clock* clock = &Clock::system();
    // The failure's own text where the load's error tells a sentence.
    FailureLogLine log;
};

inline constexpr auto kRentalContractLoadLimit = std::chrono::seconds(10);
inline constexpr const char* kSavedRentalContractKeyPrefix = "rental.contract.read.v1.";

// "rental.contract.read.v1." + SHA-256 of the user key + "." + contract id.
std::string savedRentalContractKey(const std::string& userKey, const std::string& contractId);
// The offer as received: the answer's contract keys that are present.
Json rentalContractAsReceived(const Json& answer);
// Raises "Не удалось подтвердить сохранённый договор. Обнови данные через
// интернет." unless the offer is signed, matches the reference, its document
// digest and the rental's terms, and carries a receipt of the client.
RentalContractOffer verifySavedRentalContract(const Json& received, const Json& reference, const std::string& rentalId,
                                              const Json& rentalPayload);

// None: the rental has no contract. RentalContractLoadError otherwise.
QCoro::Task<std::optional<LoadedRentalContract>> loadRentalContract(RentalContractLoader loader, std::string rentalId,
                                                                    bool online);

}  // namespace nurv
