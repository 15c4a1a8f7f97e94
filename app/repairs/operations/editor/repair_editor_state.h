#pragma once
// The repair editor's fields, held by the shell beside its repair point and
// selected repair, and the rules that fill, reset and change them: the
// quantities and amounts of a stored repair, the amount fields that follow
// the works and parts, the quantity limits and the change of point.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "repairs/operations/vocabulary/repair_id_lists.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RepairEditorState {
    std::optional<ClientRecord> selectedClient;
    std::optional<std::int64_t> masterEmployeeId;
    std::string bikeText;
    std::string descriptionText;
    // The comment as the chosen repair was loaded, to tell a change.
    std::string loadedDescriptionText;
    std::string laborAmountText = "0";
    std::string partsAmountText = "0";
    std::string totalAmountText = "0";
    std::string paidAmountText = "0";
    std::string paymentMethodLabel = "Наличные";
    std::string paymentStatus = "unpaid";
    std::optional<Instant> acceptedAt;
    bool acceptedAtTouched = false;
    // A new repair's acceptance moment as the form proposed it when it
    // opened: nobody picked a date, so the repair is accepted at the press.
    bool acceptedAtProposed = false;
    std::optional<Instant> closedAt;
    bool closedAtTouched = false;
    RepairQuantities serviceQuantities;
    RepairQuantities partQuantities;
    std::vector<PartStockRecord> editorParts;
    bool amountsLocked = false;
    bool servicesEdited = false;
    bool partsEdited = false;
    bool laborAmountEdited = false;
    bool partsAmountEdited = false;
    bool totalEdited = false;
    bool paidAmountEdited = false;
    std::optional<std::vector<PaymentMethodAmount>> loadedPaymentComposition;
    std::optional<std::vector<PaymentMethodAmount>> editedPaymentComposition;
    bool paymentCompositionLoading = false;
    bool paymentCompositionEdited = false;
    std::optional<std::string> paymentCompositionMessage;
    std::int64_t editorGeneration = 0;
    std::optional<std::string> pendingRepairId;
    std::optional<std::string> pendingOperationId;
    std::optional<Instant> pendingOccurredAt;
};

// The shell's repair editor: its fields with the shell's repair point and
// selected repair, and the workspace lists the rules read.
struct RepairEditorModel {
    RepairEditorState& state;
    std::optional<RepairRecord>& selectedRepair;
    std::optional<RentalPoint>& repairPoint;
    const std::vector<ServiceRecord>& services;
    const std::vector<PartStockRecord>& workspaceParts;
    const std::vector<EmployeeRecord>& employees;
    bool administrator = false;
};

// Lower case, Cyrillic "х" as Latin "x", runs of white space as one blank, trimmed.
std::string normalizeMatchText(const std::string& text);
const std::vector<PartStockRecord>& editorPartsCatalog(const RepairEditorModel& model);
RepairQuantities inferPartQuantitiesFromText(const RepairEditorModel& model, const RepairRecord& repair);
RepairQuantities inferServiceQuantitiesFromText(const RepairEditorModel& model, const RepairRecord& repair);
RepairQuantities repairServiceQuantities(const RepairEditorModel& model, const RepairRecord& repair);
RepairQuantities repairPartQuantities(const RepairEditorModel& model, const RepairRecord& repair);
// Today's catalogue prices times the counts.
Money partsCostOf(const RepairEditorModel& model, const RepairQuantities& quantities);
Money servicesCostOf(const RepairEditorModel& model, const RepairQuantities& quantities);

struct RepairAmountSplit {
    Money labour;
    Money parts;
};
RepairAmountSplit repairAmountSplit(const RepairEditorModel& model, const RepairRecord& repair);

// "0" for an amount not above 0; a whole amount without decimals; any other
// with two.
std::string formatEditorAmount(Money value);
// The typed amount (readTypedAmount); 0 for an empty field, none for a text
// that is no amount or an amount below 0.
std::optional<Money> parseAmountField(const std::string& text);

// The refusals shown under the editor's amount fields, none where the field
// reads (parseAmountField): typedNonNegativeMoneyRefusal of the typed text.
// The total is refused only while it was typed itself; otherwise it follows
// the other two and stays empty while either is refused. The paid amount
// (set only for a stored repair) refuses an empty field too.
struct RepairAmountRefusals {
    std::optional<std::string> labour;
    std::optional<std::string> parts;
    std::optional<std::string> total;
    std::optional<std::string> paid;
    bool any() const { return labour || parts || total || paid; }
};
RepairAmountRefusals repairAmountRefusals(const RepairEditorState& state, bool paidShown);
// What the save of a form with a refused labour, parts or total amount
// tells: that an amount is too large, that amounts cannot be negative, or
// that they are typed in digits.
std::string repairAmountsRefusalText(const RepairEditorState& state);

// Fills the fields from the repair (the point is resolved by the caller);
// the pending identities of an earlier attempt are dropped. With the stored
// server payload the comment is its problem text alone: the record's
// description falls back to the line summary, which is no problem text.
void selectRepairIntoEditor(RepairEditorModel& model, const RepairRecord& repair, std::optional<RentalPoint> point,
                            bool compositionLoading, const Json* storedPayload = nullptr);
// Clears the fields for a new repair and raises the generation, so that a
// composition load still running for another repair is dropped.
void resetRepairEditorState(RepairEditorModel& model, std::optional<RentalPoint> point,
                            std::optional<std::int64_t> master, Instant now);

// The amount fields after a change of quantities or point.
void recalculateRepairEditorAmounts(RepairEditorModel& model);
// Clamped to 0..99; 0 removes the service.
void changeRepairServiceQuantity(RepairEditorModel& model, std::int64_t serviceId, std::int64_t count);
// Clamped to 0..99 for an administrator, else to the part's stock (a
// negative stock counts as 0); 0 removes the part.
void changeRepairPartQuantity(RepairEditorModel& model, const PartStockRecord& part, std::int64_t count);
enum class RepairAmountField { labour, parts, total };
// A typed amount: the edited marks and the fields that follow it.
void repairAmountEdited(RepairEditorModel& model, RepairAmountField field, const std::string& text);
// The point, the parts that stand elsewhere removed, the master kept only
// when they work at the new point. Returns the notice to post, if any.
std::optional<std::string> changeRepairEditorPoint(RepairEditorModel& model, std::optional<RentalPoint> point);

// The services repeated by their counts, in catalogue order.
std::vector<ServiceRecord> selectedEditorServices(const RepairEditorModel& model);
// The offered parts with a count above 0, each once.
std::vector<PartStockRecord> selectedEditorParts(const RepairEditorModel& model);
bool repairHasRecordedServices(const RepairRecord& repair);
bool repairHasRecordedParts(const RepairEditorModel& model, const RepairRecord& repair);
// False when an untouched edit with no selected line stands for stored
// lines the editor did not load.
bool areEditorServicesKnown(const RepairEditorModel& model, const std::vector<ServiceRecord>& selected);
bool areEditorPartsKnown(const RepairEditorModel& model, const std::vector<PartStockRecord>& selected);

}  // namespace nurv
