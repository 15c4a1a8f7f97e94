#pragma once
// What every business operation the stand-in carries out shares: who sends
// it, the refusal with the reason code the application reads, and the
// writes of entities, cash lines and bikes as the next changes of the feed.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "standin_state.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::standin {

// The account whose device or session sent the operation; an empty role
// (an operation applied without a signed-in sender) passes the role checks.
// `permissions` is the rights text the stand-in serves for the account.
struct OperationActor {
    std::string userId;
    std::string role;
    std::string employeeId;
    std::string permissions;
};

// The actor of an account as the routes read it: its "user"'s id, role,
// employee and permissions text (all empty for no account).
OperationActor operationActorOf(const Json& account);

// A refused operation: `code` is the reason the application matches, the
// message speaks to staff.
class StandinRefusal : public std::invalid_argument {
public:
    StandinRefusal(std::string code, const std::string& message)
        : std::invalid_argument(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// One operation being carried out.
struct OperationRun {
    StandinState& state;
    const Json& payload;
    std::string operationId;
    OperationActor actor;
    Instant now;
};

using OperationHandler = Json (*)(OperationRun&);

struct OperationKindEntry {
    std::string_view kind;
    OperationHandler handler;
};

// The kinds of each area, with their handlers.
const std::vector<OperationKindEntry>& rentalOperationKinds();
const std::vector<OperationKindEntry>& cashOperationKinds();
const std::vector<OperationKindEntry>& clientOperationKinds();
const std::vector<OperationKindEntry>& repairOperationKinds();
const std::vector<OperationKindEntry>& stockOperationKinds();

// The trimmed text of a member (a number as its JSON text); empty when absent or null.
std::string operationText(const Json& object, std::string_view key);
// The member, or `fallback` when absent.
Json operationMember(const Json& object, std::string_view key, Json fallback = Json(nullptr));
// A number member (a JSON number or a decimal text), or `fallback`.
double operationNumber(const Json& object, std::string_view key, double fallback = 0.0);
// A money member: the number operationNumber reads, taken exactly to the
// kopeck (exactMoneyOf); `fallback` when it is absent or unreadable, and
// for a number past kMaxMoneyKopecks either way, so that the operation's
// own rules refuse it as they refuse a missing amount.
Money operationMoney(const Json& object, std::string_view key, Money fallback = Money());
// The size of an amount, whatever its sign.
inline Money moneyMagnitude(Money amount) { return amount.isNegative() ? -amount : amount; }
// Whether a cash row takes money out: an expense, or a deposit given back
// ("rental_deposit_return", as the desk writes it).
bool isOutgoingCashRow(const Json& row);
// The members of `payload` among `keys` that it holds.
Json operationFields(const Json& payload, std::initializer_list<const char*> keys);

// The live entity, or none when unknown or deleted.
std::optional<StoredEntity> liveEntity(const StandinState& state, const std::string& type, const std::string& id);
// The live entity, else a refusal with `code`.
StoredEntity requireLiveEntity(const StandinState& state, const std::string& type, const std::string& id,
                               const std::string& code, const std::string& message);
// Refuses with `code` when the payload's `key` names a revision older than
// the stored one (the sender saw an older state).
void requireCurrentRevision(const StoredEntity& entity, const Json& payload, std::string_view key,
                            const std::string& code);
// Refuses with "active_shift_required" when the payload names a shift that
// is not open at the server, or names none while the operation moves money
// (`takesMoney`, else by its cash lines and amounts) and the actor is no
// administrator.
void requireNamedShiftOpen(const OperationRun& run, bool takesMoney = false);
// The open shift of a point, if any.
std::optional<StoredEntity> openShiftOf(const StandinState& state, const std::string& pointId);
// The shift an operation's money goes into: the one it names, else the open
// shift of the point (an administrator moves money without naming one);
// null without either.
Json shiftOfOperation(const OperationRun& run, const std::string& pointId);
// Refuses with `code` when the sender's role is none of `roles`.
void requireRole(const OperationRun& run, std::initializer_list<const char*> roles, const std::string& code,
                 const std::string& message);

// Writes the entity with `patch` merged into its stored payload (members of
// the patch replace those of the same name, others stay).
StoredEntity mergeEntity(OperationRun& run, const std::string& type, const std::string& id, const Json& patch);
// Moves the balance of the client that `order` (a rental or a repair) names
// by `change`, rounded to kopecks, as the desk moves it; a debit the balance
// cannot cover is refused with `code`.
void moveClientBalance(OperationRun& run, const StoredEntity& order, Money change, const std::string& code);
// Each cash line of the list (an object with "id") as a cash_operations
// row, the operation's point and shift (`shiftOfOperation`) filled in where
// the line has none, and the names of its employee and of the sender.
void writeCashLines(OperationRun& run, const Json& lines);
// The cash row id the application derived from the operation id under
// `name`; an operation id that is no UUID is refused.
std::string derivedCashRowId(const OperationRun& run, const std::string& name);
// A closed cash shift that payroll counts as worked: a shift the work
// schedule planned is a plan until its planned end has come.
bool isWorkedShift(const Json& shift, const Instant& now);
// A bike's status, when the bike is known.
void setBikeStatus(OperationRun& run, const std::string& bikeId, const std::string& status);
// The live rows of `type` whose `parentKey` is `parentId`.
std::vector<StoredEntity> childrenOf(const StandinState& state, const std::string& type, const std::string& parentKey,
                                     const std::string& parentId);
// A part's stock: its `qty`, else its `quantity` (one rule for every
// reader and writer of the stand-in).
double partStock(const Json& part);
// The patch that sets a part's stock under the member the row keeps it in
// (`qty`, or `quantity` for a row that has only that), a whole count as an
// integer.
Json partStockPatch(const Json& part, double quantity);
// A finished rental or item status (completed, closed, returned, cancelled).
bool isFinishedStatus(const std::string& status);

}  // namespace nurv::standin
