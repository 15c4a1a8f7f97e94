#pragma once
// The contribution rules of the daily analytics projection: what one rental
// (with its items, cash operations and deposit), all repairs, all clients and
// one cash operation add to the daily facts. On the incremental path the
// rental rule reads what it needs from the main database; the rebuild worker
// hands it a context and no database. The other rules take their rows.

#include "analytics/workers/worker_values.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/values/analytics_source_rows.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nurv {

class SqliteDatabase;

// What the rental rule looks up, built once by the rebuild so that the rule
// reads nothing from the database.
struct RentalContributionContext {
    std::unordered_map<std::string, std::vector<AnalyticsSourceRow>> itemsByRental;
    std::unordered_map<std::string, std::vector<AnalyticsSourceRow>> cashOperationsByRental;
    std::unordered_map<std::string, std::vector<AnalyticsSourceRow>> prepaymentsByBooking;
    std::unordered_map<std::string, AnalyticsSourceRow> bikesById;
    std::set<std::string> livePointIds;
};

// One live cash row as the cash lists read it: its day, kopecks, method
// label and point, and the income or expense record the classifiers take.
// The records' ids (a hash of the entity id) are not filled in: no
// classifier reads them.
struct CashRowReading {
    std::string day;
    std::int64_t amount = 0;
    std::string label;
    std::string point;
    std::optional<CashIncomeRecord> income;
    std::optional<CashOperationRecord> expense;
};

// Nothing for a deleted row, one without a day or without an amount.
std::optional<CashRowReading> readCashRow(const AnalyticsSourceRow& operation);
// The same of a row's entity id (trimmed), changed_at and payload members.
std::optional<CashRowReading> readCashRow(const std::string& entityId, std::optional<std::string_view> changedAt,
                                          const PayloadMembers& payload);
// A paid repair's linked expenses its paid total holds (the old method's
// money given back), by the report's rule (`moneyGivenBackWithinRentalPrice`).
std::vector<CashOperationRecord> givenBackWithinPrice(const std::vector<AnalyticsSourceRow>& linked,
                                                      std::int64_t paidTotal);

// The contributions of one rental (source type "rental"). Without `rental`
// the row is read from the cache; without `context` the items, cash
// operations, bikes and points are read from the cache too (`db` is then
// required).
std::vector<AnalyticsContribution> rentalContributions(SqliteDatabase* db, const std::string& rentalId,
                                                       const AnalyticsSourceRow* rental = nullptr,
                                                       const RentalContributionContext* context = nullptr);

// The same over the rental's payload members (its entity id trimmed).
std::vector<AnalyticsContribution> rentalContributions(const std::string& rentalId, const PayloadMembers& rental,
                                                       const RentalContributionContext& context);

// The deletion marks (kDeletionMarkMembers, what isDeletedSourceRow reads)
// followed by a rule's own members, as one list.
template <std::size_t N>
constexpr std::array<std::string_view, kDeletionMarkMembers.size() + N> withDeletionMarks(
    const std::array<std::string_view, N>& own) {
    std::array<std::string_view, kDeletionMarkMembers.size() + N> members{};
    for (std::size_t i = 0; i < kDeletionMarkMembers.size(); ++i) members[i] = kDeletionMarkMembers[i];
    for (std::size_t i = 0; i < N; ++i) members[kDeletionMarkMembers.size() + i] = own[i];
    return members;
}

// Every member of a rental's payload the rental rule reads (the rule and
// what it calls on the rental: isDeletedSourceRow, isAnnulmentInEffect,
// rentalItemRevenueMinor, rentalClientKey, rentalItemBusinessDate): the
// rebuild reads only these of each rental row's payload. The items, cash
// rows and bikes it looks up are read decoded.
inline constexpr std::array<std::string_view, 34> kRentalRuleMembers =
    withDeletionMarks(std::array<std::string_view, 27>{
        "annulment",         "total_amount",        "tariff_type",    "point_id",
        "client_id",         "client_phone",        "phone",          "client_name",
        "customer_name",     "club_card_applied",   "start_time",     "created_at",
        "actual_end_time",   "closed_at",           "completed_at",   "issued_at",
        "planned_end_time",  "payment_status",      "payment_method", "booking_id",
        "source_booking_id", "refunded_amount",     "deposit_amount", "deposit_received_at",
        "deposit_status",    "deposit_resolved_at", "deposit_method"});

// One cached repair with its lines, as the repair rule reads it.
struct RepairAnalyticsView {
    RepairRecord repair;
    std::string pointId;
    std::string clientKey;
    std::int64_t totalMinor = 0;
    std::int64_t labourMinor = 0;
    std::int64_t partsMinor = 0;
    std::optional<std::string> businessDate;
};

using SourcePayloadsById = std::unordered_map<std::string, const Json*>;

RepairAnalyticsView buildRepairAnalyticsView(const AnalyticsSourceRow& repair,
                                             const std::vector<const AnalyticsSourceRow*>& serviceLines,
                                             const std::vector<const AnalyticsSourceRow*>& partLines,
                                             const SourcePayloadsById& partsById,
                                             const SourcePayloadsById& servicesById,
                                             const SourcePayloadsById& clientsById,
                                             const std::unordered_map<std::string, std::string>& pointNames);

class StoredSourceRow;

// The current rows the repair rule reads: the repairs, their lines, their
// clients and the cash rows of their money as `Row`, either decoded or as
// stored and decoded one at a time where the rule reads them.
template <typename Row>
struct RepairRuleSources {
    std::vector<Row> repairs;
    std::vector<Row> repairServices;
    std::vector<Row> repairParts;
    std::vector<AnalyticsSourceRow> rentalPoints;
    std::vector<Row> clients;
    std::vector<AnalyticsSourceRow> parts;
    std::vector<AnalyticsSourceRow> services;
    // The cash rows of a repair's money (isRepairCashPayload): its
    // prepayments and refunds count while the repair is not paid; a paid
    // repair's own incomes share out its payment types.
    std::vector<Row> repairMoneyRows;
};
// The incremental path's few rows, decoded at once.
using RepairContributionSources = RepairRuleSources<AnalyticsSourceRow>;
// The rebuild's, held as stored.
using StoredRepairContributionSources = RepairRuleSources<StoredSourceRow>;

// The contributions of all repairs (source type "repair") after
// de-duplication, and the held money of the repairs not paid. With a token,
// the loops look at it every 256 rows and fail with WorkerTaskCancelled once
// it is cancelled. Both forms of the sources give the same contributions.
std::vector<AnalyticsContribution> repairContributions(const RepairContributionSources& sources,
                                                       const CancellationToken* token = nullptr);
std::vector<AnalyticsContribution> repairContributions(const StoredRepairContributionSources& sources,
                                                       const CancellationToken* token = nullptr);

// Every payload member the client rule reads (readClientRuleRecord and what
// it calls): the rebuild reads only these of each client row's payload.
inline constexpr std::array<std::string_view, 15> kClientRuleMembers = {"phone",
                                                                        "full_name",
                                                                        "last_name",
                                                                        "first_name",
                                                                        "middle_name",
                                                                        "name",
                                                                        "document_number",
                                                                        "document_note",
                                                                        "address",
                                                                        "comment",
                                                                        "photo_url",
                                                                        "club_card",
                                                                        "created_at",
                                                                        "registration_point_id",
                                                                        "registration_point_name"};

// "phone:" and the normalised phone, else "id:" and the entity id.
std::string clientDedupKey(const AnalyticsSourceRow& client);
std::string clientDedupKey(const std::string& entityId, const PayloadMembers& payload);
// The same key from the payload's phone as text and the trimmed entity id.
std::string clientDedupKeyOfPhone(std::string_view phoneText, const std::string& entityId);
// 0 to 10: name 1, document 4, address or comment 2, photo 2, club card 1.
int clientRowCompleteness(const AnalyticsSourceRow& client);
int clientRowCompleteness(const PayloadMembers& payload);
// The candidate replaces the kept row of its key.
bool isBetterClientRow(const AnalyticsSourceRow& candidate, const AnalyticsSourceRow& kept);

// What the client rule reads of one client row: its de-duplication key,
// what chooses the kept row of a key, and what the kept row contributes.
struct ClientRuleRecord {
    std::string entityId;
    std::string dedupKey;
    int completeness = 0;
    std::optional<Instant> created;
    // Empty for a row without a name and a phone or without a business day:
    // it contributes nothing when kept.
    std::optional<std::string> day;
    std::string point;
    bool clubCard = false;
};
ClientRuleRecord readClientRuleRecord(const AnalyticsSourceRow& client);
ClientRuleRecord readClientRuleRecord(const std::string& entityId, const PayloadMembers& payload);

// The clients' de-duplication over records fed in the rows' order: the
// first row of each key, replaced by every better one (isBetterClientRow).
// What it keeps of a row is small: its id and key in two text buffers, its
// day and point as places in a table of their few distinct values.
class ClientRuleFold {
public:
    void add(const ClientRuleRecord& record);
    // The kept rows' contributions, in their keys' first-seen order.
    std::vector<AnalyticsContribution> contributions(const CancellationToken* token = nullptr) const;

private:
    static constexpr std::uint32_t kNoDay = std::numeric_limits<std::uint32_t>::max();
    struct Kept {
        std::size_t keyAt = 0;
        std::size_t idAt = 0;
        std::uint32_t keySize = 0;
        std::uint32_t idSize = 0;
        std::int64_t createdMicros = 0;
        std::uint32_t day = kNoDay;
        std::uint32_t point = 0;
        std::uint8_t completeness = 0;
        bool hasCreated = false;
        bool clubCard = false;
    };

    std::string_view keyOf(const Kept& kept) const;
    // The slot of the key: its kept row's place plus one, or 0 where the
    // key is not kept yet.
    std::size_t slotOf(std::string_view key, std::size_t hash) const;
    void growSlots();
    std::uint32_t valuePlace(const std::string& value);
    void keep(Kept& kept, const ClientRuleRecord& record);

    std::vector<Kept> kept_;
    std::vector<std::uint32_t> slots_;  // open addressing over kept_
    std::string keys_;
    std::string ids_;
    std::vector<std::string> values_;
    std::unordered_map<std::string, std::uint32_t> valuePlaces_;
};

// The contributions of all clients (source type "client", fact "created").
std::vector<AnalyticsContribution> clientContributions(const std::vector<AnalyticsSourceRow>& clients,
                                                       const CancellationToken* token = nullptr);

// Zero or one contribution of a cash operation (source type
// "cash_operation", fact "operation").
std::vector<AnalyticsContribution> cashOperationContributions(const AnalyticsSourceRow& operation,
                                                              const EmployeeShiftDirectory& directory);
// The same with the directory asked for only when the rule needs it (the
// point of a payroll advance).
using EmployeeShiftDirectorySource = std::function<const EmployeeShiftDirectory&()>;
std::vector<AnalyticsContribution> cashOperationContributionsWithDirectorySource(
    const AnalyticsSourceRow& operation, const EmployeeShiftDirectorySource& directory);
// The same of a row's entity id (trimmed), changed_at and payload members.
std::vector<AnalyticsContribution> cashOperationContributions(const std::string& entityId,
                                                              std::optional<std::string_view> changedAt,
                                                              const PayloadMembers& payload,
                                                              const EmployeeShiftDirectorySource& directory);

// Every member of a cash row's payload the rebuild reads of it: the cash
// rule (readCashRow, with isDeletedSourceRow, cashDirectionOfPayload and
// paymentLabelOfPayload, and the point of a payroll advance) and where the
// row goes on to (isRepairCashPayload, its entity_type and linked entity_id).
inline constexpr std::array<std::string_view, 24> kCashRuleMembers = withDeletionMarks(
    std::array<std::string_view, 17>{"date", "created_at", "amount", "type", "payment_type_display", "payment_method",
                                     "point_id", "category", "comment", "actor_name", "employee_name", "entity_type",
                                     "entity_id", "shift_id", "employee_id", "employee_local_id", "shift_employee_id"});

// Fails with WorkerTaskCancelled when the token is cancelled and the index
// is a multiple of 256.
void contributionCancellationCheckpoint(const CancellationToken* token, std::size_t index);

}  // namespace nurv
