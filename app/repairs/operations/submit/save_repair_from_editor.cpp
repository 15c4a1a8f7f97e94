/*
 * Takes the repair editor from the press of save to a stored or queued change. submitRepairEditor
 * runs the refusals and questions and gathers the answers in one shared SaveRepairPlan, then hands
 * it to an exclusive busy action that saves on the legacy or the next backend. The next backend
 * picks between a financial correction, an administrative correction, a details command and an
 * aggregate save, and may queue a payment method correction first. Queued ids go back through the
 * plan and are confirmed afterwards. A change of the payment method alone leaves early on a path
 * of its own.
 */
#include "repairs/operations/submit/save_repair_from_editor.h"

#include "cache/records/projections/repair_projection.h"
#include "cache/records/repair_order_open.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/correction/repair_financial_correction.h"
#include "repairs/operations/details/repair_details_commands.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/operations/lines/collect_repair_lines.h"
#include "repairs/operations/lines/repair_line_amounts.h"
#include "repairs/operations/payment/repair_payment_method_correction.h"
#include "repairs/operations/save/repair_aggregate_save.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_rights.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kSaveRepairNotChanged = "Ремонт не изменён";
constexpr const char* kSaveRepairNotCreated = "Ремонт не создан";

// What the form held when the save was asked, with the answers given.
struct SaveRepairPlan {
    // A copy taken as the save begins. The repair pointers in the functions below point into it,
    // so it must not be reassigned while they are in use.
    std::optional<RepairRecord> repair;
    // With plain or prepaymentHeld set, the save asks for no open shift. The second is looked up
    // just for a repair that is not plain.
    bool plain = false;
    bool prepaymentHeld = false;
    // False for plain repairs and held prepayments, whoever is logged in; financialMode can be set
    // just when this is.
    bool superAdminCorrection = false;
    bool financialMode = false;
    std::optional<RentalPoint> point;
    // Asked for a reopened repair outside financial mode. It travels as the audit reason of the
    // command, while a financial correction carries correctionReason instead.
    std::optional<std::string> reopenedReason;
    std::optional<std::string> auditText;
    std::vector<ServiceRecord> services;
    std::vector<PartStockRecord> parts;
    // These two stay true for a new repair. When one is false, the collector is told not to take
    // that kind of line from the form's selection.
    bool servicesKnown = true;
    bool partsKnown = true;
    Money labour;
    Money partsAmount;
    Money total;
    // Filled in financial mode alone, like the three members after it except problemText. The
    // settlement method stays empty when the paid amount does not change.
    Money paid;
    std::optional<std::string> settlementMethod;
    std::string correctionReason;
    bool compositionChanged = false;
    std::string problemText;
    // Set as the last step of a save body, so a save that throws on its way leaves it false and
    // submitRepairEditor answers false.
    bool saved = false;
    std::vector<std::string> queued;
};

bool saveRepairAbove(Money x) { return x.isPositive(); }

std::string saveRepairServerId(const std::optional<std::string>& text) {
    return normalizedKey(text.value_or(std::string()));
}

bool saveRepairFinishedOrPaid(const RepairRecord& repair) {
    if (saveRepairAbove(repair.paid_amount) || isPaidPaymentStatus(repair.payment_status)) return true;
    const std::string status = normalizedKey(repair.status);
    return status == "issued" || status == "completed" || status == "closed" || status == "done";
}

// The payment status must read "unpaid" outright. A blank or unfamiliar status is not paid either,
// but such a repair does not count as plain and goes the way that asks for a shift.
bool isPlainUnpaidOpenRepair(const RepairRecord& repair) {
    return isRepairOrderOpen(repair) && !isReopenedRepair(repair) &&
           trimText(repair.closed_at.value_or(std::string())).empty() && !repair.paid_amount.isPositive() &&
           !isPaidPaymentStatus(repair.payment_status) && normalizedKey(repair.payment_status) == "unpaid";
}

bool saveRepairAnyChangeMark(const RepairEditorState& s) {
    return s.servicesEdited || s.partsEdited || s.laborAmountEdited || s.partsAmountEdited || s.totalEdited ||
           s.paidAmountEdited || s.paymentCompositionEdited;
}

// Holds when the payment method code differs and the other compared fields agree with the stored
// repair. Texts are compared trimmed, so added spaces at the ends do not count as a change.
bool isPaymentMethodOnlyChange(const LoginRecord* login, const RepairEditorState& s, const RepairRecord& repair,
                               const std::optional<RentalPoint>& editorPoint) {
    // An empty master selection is not a change; the same goes for a missing editor point in the
    // next test.
    if (s.masterEmployeeId && s.masterEmployeeId != repair.employee_id) return false;
    if (editorPoint && trimText(editorPoint->name) != trimText(repair.point_name)) return false;
    return canEditInSection(login, "repair") && isPlainUnpaidOpenRepair(repair) &&
           !isPaidPaymentStatus(s.paymentStatus) &&
           normalizePaymentMethodCode(repair.payment_type) != normalizePaymentMethodCode(s.paymentMethodLabel) &&
           !saveRepairAnyChangeMark(s) && !s.acceptedAtTouched && !s.closedAtTouched &&
           trimText(s.bikeText) == trimText(repair.bike_name) &&
           trimText(s.descriptionText) == trimText(s.loadedDescriptionText);
}

Money saveRepairCompositionSum(const std::vector<PaymentMethodAmount>& lines) {
    Money sum;
    for (const PaymentMethodAmount& line : lines) sum += line.amount;
    return sum;
}

std::string saveRepairPayloadText(const Json& payload, const char* key) {
    return trimText(jsonTextForm(payload.value(key, Json())));
}

// The live repairs row of the snapshot; none when absent or deleted.
std::optional<CachedEntityRecord> saveRepairSnapshot(BusinessOperationStore& store, const std::string& repairId) {
    std::optional<CachedEntityRecord> row = store.entityCache().findCachedEntityById("repairs", repairId);
    if (!row || row->operation == "delete") return std::nullopt;
    return row;
}

// The line summary of the work text: the service names, then "n x part".
std::string saveRepairLineSummary(const std::vector<RepairServiceLine>& services, const RepairEditorModel& model,
                                  const std::vector<PartStockRecord>& parts) {
    std::vector<std::string> items;
    for (const RepairServiceLine& line : services) {
        // The first catalogue entry with the line's id and a non-blank name supplies the text. A
        // line without such an entry is left out of the summary, though it stays in the lines that
        // are saved.
        for (const ServiceRecord& service : model.services)
            if (saveRepairServerId(service.local_ref) == normalizedKey(line.service_id) &&
                !trimText(service.name).empty()) {
                items.push_back(trimText(service.name));
                break;
            }
    }
    for (const PartStockRecord& part : parts) {
        const auto it = model.state.partQuantities.find(part.id);
        // A part without a count, or with a count of zero or less, is skipped. A count of 2 for a
        // part named Chain gives "2 x Chain".
        if (it == model.state.partQuantities.end() || it->second <= 0) continue;
        items.push_back(std::to_string(it->second) + " x " + trimText(part.name));
    }
    return joinTexts(items, ", ");
}

struct SaveRepairLines {
    RepairLineSet lines;
    std::string workText;
};

SaveRepairLines saveRepairPrepareLines(RepairEditorSaveShell* shell, RepairEditorModel& model,
                                       const SaveRepairPlan& plan, const std::string& repairId,
                                       const std::optional<CachedEntityRecord>& snapshot) {
    RepairLineSelection selection;
    selection.partQuantities = model.state.partQuantities;
    selection.offeredParts = plan.parts;
    selection.repairId = repairId;
    // The form's selection is trusted per kind: parts can come from it while services do not, and
    // the other way round.
    selection.partsFromSelection = plan.partsKnown;
    selection.servicesFromSelection = plan.servicesKnown;
    selection.catalog = model.services;
    selection.selectedServices = plan.services;
    SaveRepairLines out;
    out.lines = collectRepairLinesForSave(shell->operationStore(), selection);
    // The stored work description is the base the marker is written onto, together with the fresh
    // summary and both amounts. A new repair has no snapshot and starts from an empty text.
    const std::string stored = snapshot ? saveRepairPayloadText(snapshot->payload, "work_description") : std::string();
    out.workText = writeRepairSplitMarker(stored, saveRepairLineSummary(out.lines.services, model, plan.parts),
                                          plan.labour, plan.partsAmount);
    // Spreads the settled labour over the service lines, and below the parts amount over the part
    // lines. With an amount of zero the lines keep the prices they were collected with.
    if (!out.lines.services.empty() && saveRepairAbove(plan.labour))
        out.lines.services = distributeAmountOntoLines(out.lines.services, plan.labour);
    if (!out.lines.parts.empty() && saveRepairAbove(plan.partsAmount))
        out.lines.parts = distributeAmountOntoLines(out.lines.parts, plan.partsAmount);
    return out;
}

// Fixes the time of the operation once: later calls on the same state return the same moment, so a
// command built again does not differ by its time. A new repair uses its intake date if there is
// one, other saves use the clock.
Instant saveRepairPendingOccurredAt(RepairEditorModel& model, Clock& clock, bool useAcceptedAt) {
    RepairEditorState& s = model.state;
    if (!s.pendingOccurredAt) {
        // The moment the form proposed as it opened is the press's.
        if (useAcceptedAt && s.acceptedAtProposed) s.acceptedAt = clock.now();
        s.pendingOccurredAt = useAcceptedAt && s.acceptedAt ? *s.acceptedAt : clock.now();
    }
    return *s.pendingOccurredAt;
}

// One id per pending save: asked again on the same state, it gives the same id. The replay test of
// repair commands goes by that id, so a fresh one for a repeat would look like a second operation.
std::string saveRepairPendingOperationId(RepairEditorModel& model) {
    if (!model.state.pendingOperationId) model.state.pendingOperationId = generateUuidV4();
    return *model.state.pendingOperationId;
}

// The guarded body on the next backend.
QCoro::Task<void> saveRepairOnNextBackend(RepairEditorSaveShell* shell, std::shared_ptr<SaveRepairPlan> plan) {
    RepairEditorModel model = shell->editorModel();
    RepairEditorState& s = model.state;
    const LoginRecord* login = shell->login;
    const bool administrator = isAdministratorLogin(login);
    const RepairRecord* repair = plan->repair ? &*plan->repair : nullptr;
    BusinessOperationStore& store = shell->operationStore();

    // 1. Point.
    if (!plan->point) throw StateError("Repair point is required.");
    const RentalPoint point = *plan->point;
    // 2. The repair id.
    std::string repairId;
    if (repair == nullptr) {
        // The new repair's id is kept in the state like the operation id, so a repeated attempt on
        // that state names the same repair.
        if (!s.pendingRepairId) s.pendingRepairId = generateUuidV4();
        repairId = *s.pendingRepairId;
    } else {
        repairId = saveRepairServerId(repair->local_repair_id);
    }
    // Without an id there is no row to look up and no repair a command could name, so an existing
    // repair without one stops here.
    if (repairId.empty()) throw StateError("Repair has no stable server id. Synchronize before editing.");
    // 3. The snapshot.
    std::optional<CachedEntityRecord> snapshot;
    if (repair != nullptr) {
        snapshot = saveRepairSnapshot(store, repairId);
        if (!snapshot) throw StateError("Repair is absent from the local server snapshot. Synchronize before editing.");
    }
    // A named empty object, because payload below is a reference and needs something that lives as
    // long. With a snapshot it refers into it, so it shows the new values once the snapshot is
    // read again.
    const Json emptyPayload = Json::object();
    const Json& payload = snapshot ? snapshot->payload : emptyPayload;
    // 4-5. The stored master and the master of the save.
    const RepairPeople people = shell->repairPeople();
    const std::string storedMasterId = normalizedKey(saveRepairPayloadText(payload, "master_id"));
    const RepairSaveMaster masters = requireRepairSaveMaster(people, s.masterEmployeeId, repair, storedMasterId, point);
    const std::string masterServerId = saveRepairServerId(masters.master.local_ref);
    // 6. The actor.
    const std::optional<EmployeeRecord> actor = shell->actingEmployee();
    // 7. The shift.
    std::optional<EmployeeShiftRecord> shift;
    // The lookup may find nothing. Whether that matters is decided further down, after it is known
    // if the edit is restricted and who makes it.
    if (!plan->plain && !plan->prepaymentHeld) shift = shell->usableShiftAtPoint(point);

    // Decisions from the snapshot.
    const bool storedPaid =
        snapshot && !plan->prepaymentHeld && isPaidPaymentStatus(saveRepairPayloadText(payload, "payment_status"));
    const bool editorPaid = isPaidPaymentStatus(s.paymentStatus);
    // A repair stored as paid, or no longer open, is closed to an aggregate save. A held
    // prepayment does not count as payment here, and a super administrator's correction lifts the
    // restriction.
    const bool restrictedEdit = snapshot && !plan->prepaymentHeld &&
                                (isPaidPaymentStatus(saveRepairPayloadText(payload, "payment_status")) ||
                                 (repair != nullptr && !isRepairOrderOpen(*repair))) &&
                                !plan->superAdminCorrection;
    const std::string bike = trimText(s.bikeText);
    const bool bikeChanged = bike != saveRepairPayloadText(payload, "bike_description");
    const bool problemChanged = trimText(plan->problemText) != saveRepairPayloadText(payload, "problem_description");
    // A repair stored without a master gives false, so naming its first master does not by itself
    // turn the save into an administrative correction.
    const bool masterChanged = !storedMasterId.empty() ? masterServerId != storedMasterId : false;
    // A touched date counts when it holds a value; a touched but cleared one does not start this
    // correction on its own.
    const bool administrativeChange =
        repair != nullptr && administrator &&
        (masterChanged || (s.acceptedAtTouched && s.acceptedAt) || (s.closedAtTouched && s.closedAt));
    // Needs paid on both sides: the stored status and the one in the form. Both methods are
    // compared as codes, so two spellings that share a code are not a change.
    const bool methodCorrection =
        repair != nullptr && administrator && storedPaid && editorPaid &&
        normalizePaymentMethodCode(normalizePaymentMethodLabel(saveRepairPayloadText(payload, "payment_method"))) !=
            normalizePaymentMethodCode(s.paymentMethodLabel);

    // Every refusal comes before anything is queued: a paid repair made
    // unpaid, then the shift, and only then the payment method correction.
    if (storedPaid && !editorPaid)
        throw StateError(
            "Оплаченный ремонт нельзя просто сделать неоплаченным. Измените итоговую сумму через финансовую "
            "корректировку — возврат и касса будут рассчитаны автоматически.");
    // Plain repairs, held prepayments, restricted edits and administrators pass without a shift.
    // The others need one that is active and has a non-blank id.
    if (!plan->plain && !plan->prepaymentHeld && !restrictedEdit && !administrator) {
        if (!shift || normalizedKey(shift->status) != "active" ||
            trimText(shift->local_shift_id.value_or(std::string())).empty())
            throw StateError("An active synchronized shift is required to save a repair.");
    }
    // This is the condition of the last branch of the command choice below, spelled out early so
    // that client and lines are prepared just where they are used. A change to those branches has
    // to be made here too.
    const bool aggregate =
        !plan->financialMode && !administrativeChange && !(restrictedEdit || plan->superAdminCorrection);
    std::string clientId;
    SaveRepairLines lines;
    if (plan->financialMode || aggregate) {
        // An existing repair keeps the client of its snapshot; the form's client is read for a new
        // repair alone.
        clientId = repair == nullptr ? normalizedKey(resolveRepairClientServerId(store.entityCache(), s.selectedClient))
                                     : normalizedKey(saveRepairPayloadText(payload, "client_id"));
        if (clientId.empty()) throw StateError("Select a synchronized client for the repair.");
        lines = saveRepairPrepareLines(shell, model, *plan, repairId, snapshot);
    }
    // The prompt accepts any text, so the minimum is enforced here: after trimming, two UTF-16
    // units are refused and three pass.
    if (plan->financialMode && utf16Length(trimText(plan->correctionReason)) < 3)
        throw StateError("Укажите причину финансовой корректировки ремонта.");

    // The administrative correction's own checks run before the payment
    // method correction is queued, so that their refusal queues nothing.
    RepairAdminCorrectionInputs adminCorrection;
    // Filled before the queueing so that the check can run. Members are set just for what was
    // changed or touched, which leaves the other fields of the repair out of the correction.
    if (administrativeChange && !plan->financialMode) {
        adminCorrection.expectedRevision = snapshot ? snapshot->revision : 0;
        if (masterChanged) adminCorrection.masterId = masterServerId;
        if (s.acceptedAtTouched) adminCorrection.acceptedAt = s.acceptedAt;
        if (s.closedAtTouched) adminCorrection.issuedAt = s.closedAt;
        if (bikeChanged) adminCorrection.bikeName = bike;
        if (problemChanged) adminCorrection.problemDescription = plan->problemText;
        adminCorrection.employee = masters.master;
        adminCorrection.repairId = repairId;
        adminCorrection.auditReason = plan->reopenedReason;
        checkRepairAdminCorrectionInputs(adminCorrection);
        // Called for its refusal; the returned id is not used.
        requireServerUuid(payload.value("point_id", Json()), "repair point");
    }
    if (methodCorrection && !plan->financialMode) {
        RepairPaymentMethodCorrectionInputs inputs;
        inputs.login = login;
        // A fresh id, not the pending one, because another command may follow in the same save and
        // two operations must not share an id.
        inputs.operationId = generateUuidV4();
        inputs.employee = masters.master;
        inputs.method = s.paymentMethodLabel;
        inputs.point = point;
        inputs.repair = *repair;
        inputs.reason = plan->reopenedReason;
        plan->queued.push_back(buildRepairPaymentMethodCorrection(store, inputs).operationId);
        // Read again because the queued correction may have moved the repair's revision. The next
        // command is built on what the row holds now, not on the revision read at the start.
        snapshot = saveRepairSnapshot(store, repairId);
        if (!snapshot) throw StateError("Корректировка оплаты сохранена, но локальная карточка ремонта недоступна.");
    }
    const std::int64_t revision = snapshot ? snapshot->revision : 0;

    if (plan->financialMode) {
        RepairFinancialCorrectionInputs inputs;
        inputs.login = login;
        inputs.operationId = saveRepairPendingOperationId(model);
        inputs.repairId = repairId;
        inputs.expectedRevision = revision;
        inputs.point = point;
        inputs.employee = masters.master;
        inputs.shift = shift;
        // The correction happens at the press, so the intake date is not offered as its time.
        inputs.occurredAt = saveRepairPendingOccurredAt(model, shell->clock(), false);
        inputs.services = lines.lines.services;
        inputs.parts = lines.lines.parts;
        inputs.totalAmount = plan->total;
        inputs.paidAmount = plan->paid;
        // The composition is sent, together with the one it replaces, when the split or the paid
        // amount differs. A correction of price or lines alone leaves both members empty. repair
        // is not null here, as financial mode needs an existing one.
        if (plan->compositionChanged || plan->paid != repair->paid_amount) {
            inputs.newSplit = s.editedPaymentComposition;
            inputs.currentComposition = s.loadedPaymentComposition;
        }
        inputs.adjustmentMethod = plan->settlementMethod;
        inputs.reason = trimText(plan->correctionReason);
        inputs.workDescription = lines.workText;
        if (masterChanged) inputs.masterId = masterServerId;
        if (s.acceptedAtTouched) inputs.acceptedAt = s.acceptedAt;
        if (s.closedAtTouched) inputs.issuedAt = s.closedAt;
        if (bikeChanged) inputs.bikeName = bike;
        if (problemChanged) inputs.problemDescription = plan->problemText;
        plan->queued.push_back(buildRepairFinancialCorrection(store, inputs).operationId);
    } else if (administrativeChange) {
        // Replaces the revision set before the checks, which is out of date if a payment method
        // correction was queued in between.
        adminCorrection.expectedRevision = revision;
        plan->queued.push_back(buildRepairAdminCorrectionCommand(store, adminCorrection).operationId);
        // A last look at the row before the save is finished. The command is already queued at
        // this point, and its id stands in plan->queued.
        if (!saveRepairSnapshot(store, repairId))
            throw StateError("Repair correction was queued but its local snapshot is unavailable.");
    } else if (restrictedEdit || plan->superAdminCorrection) {
        // Of the form's fields, just the bike name and the problem description can travel in this
        // command. With neither changed no details command is built, and the save still finishes
        // as done.
        if ((bikeChanged || problemChanged) && !methodCorrection) {
            RepairDetailsInputs inputs;
            inputs.auditReason = plan->reopenedReason;
            inputs.bikeName = bike;
            inputs.expectedRevision = revision;
            inputs.operationId = saveRepairPendingOperationId(model);
            inputs.employee = masters.master;
            inputs.point = point;
            inputs.problemDescription = plan->problemText;
            inputs.repairId = repairId;
            plan->queued.push_back(buildRepairDetailsCommand(store, inputs).operationId);
        }
    } else {
        RepairAggregateSaveInputs inputs;
        inputs.login = login;
        inputs.auditReason = plan->reopenedReason;
        inputs.bikeText = bike;
        inputs.clientId = clientId;
        inputs.expectedRevision = revision;
        inputs.master = masters.master;
        // The last argument lets a new repair take its intake date as the time of the operation,
        // while an edit uses the clock.
        inputs.occurredAt = saveRepairPendingOccurredAt(model, shell->clock(), repair == nullptr);
        inputs.operationId = saveRepairPendingOperationId(model);
        inputs.actor = actor;
        inputs.services = lines.lines.services;
        inputs.parts = lines.lines.parts;
        inputs.point = point;
        inputs.problemText = plan->problemText;
        inputs.repairId = repairId;
        inputs.shift = shift;
        // A new repair starts as in_progress. An edit sends back the status of the snapshot, or
        // that of the editor's record if the snapshot has none, so saving does not move the repair
        // to another state.
        std::string status = repair == nullptr ? std::string("in_progress") : saveRepairPayloadText(payload, "status");
        if (status.empty() && repair != nullptr) status = repair->status;
        inputs.status = status;
        inputs.workText = lines.workText;
        plan->queued.push_back(buildRepairAggregateSaveCommand(store, inputs).operationId);
    }
    co_await finishRepairSave(shell, repairId, repair == nullptr);
    // Placed after the finishing step, so an exception anywhere above leaves the save reported as
    // not done.
    plan->saved = true;
}

QCoro::Task<void> saveRepairOnLegacyBackend(RepairEditorSaveShell* shell, std::shared_ptr<SaveRepairPlan> plan) {
    RepairEditorModel model = shell->editorModel();
    const RepairRecord* repair = plan->repair ? &*plan->repair : nullptr;
    const std::optional<EmployeeRecord> employee =
        resolveLegacyRepairSaveEmployee(shell->repairPeople(), model.state.masterEmployeeId, repair);
    // The legacy writer gets the amounts settled in submitRepairEditor. The point goes over as it
    // is, possibly empty, whereas the next backend refuses a save without one.
    shell->saveLegacyRepair(model, employee, plan->point, plan->labour, plan->partsAmount, plan->total,
                            plan->problemText);
    co_await finishLegacyRepairSave(shell, repair == nullptr);
    plan->saved = true;
}

QCoro::Task<void> saveRepairFromEditor(RepairEditorSaveShell* shell, std::shared_ptr<SaveRepairPlan> plan) {
    // The audit line is written before any check and stays when the save fails.
    if (!plan->financialMode) {
        // In financial mode this line is skipped, because the correction command carries a reason
        // itself. The builder may also return none, and then nothing is appended.
        if (const std::optional<std::string> line = repairSaveAuditLine(false, plan->auditText, plan->reopenedReason,
                                                                        plan->repair ? &*plan->repair : nullptr))
            appendRepairAuditLogLine(shell, *line);
    }
    if (shell->backend == BackendKind::legacy)
        co_await saveRepairOnLegacyBackend(shell, plan);
    else
        co_await saveRepairOnNextBackend(shell, plan);
}

// Repair, method and point are taken by value: a coroutine keeps its own parameters across a
// suspension, but not the objects a reference would point to.
QCoro::Task<void> saveRepairPaymentMethodOnly(RepairEditorSaveShell* shell, RepairRecord repair, std::string method,
                                              RentalPoint point, std::shared_ptr<bool> done) {
    RepairPaymentMethodCorrectionInputs inputs;
    inputs.login = shell->login;
    inputs.operationId = generateUuidV4();
    // The person acting is recorded here, where the full save names the repair's master.
    inputs.employee = shell->actingEmployee();
    inputs.method = method;
    inputs.point = point;
    inputs.repair = repair;
    const std::string id = buildRepairPaymentMethodCorrection(shell->operationStore(), inputs).operationId;
    // This path has no plan to collect ids in, so the confirmation is started right here, before
    // the view is finished.
    shell->startAutoConfirmation(id);
    co_await finishRepairSave(shell, normalizedKey(repair.local_repair_id.value_or(std::string())), false);
    // The method alone changed: the notice says the cash was not touched.
    shell->postStatus("Способ оплаты незакрытого ремонта изменён; касса не затронута");
    *done = true;
}

void saveRepairPostStatus(RepairEditorSaveShell* shell, const std::string& text) { shell->postStatus(text); }

// The refund or surcharge question, the effect texts and the reason of a
// financial correction; false when a question was cancelled.
QCoro::Task<bool> saveRepairAskCorrection(RepairEditorSaveShell* shell, SaveRepairPlan& plan) {
    RepairEditorModel model = shell->editorModel();
    const RepairRecord& repair = *plan.repair;
    const std::vector<PaymentMethodAmount> after =
        model.state.editedPaymentComposition.value_or(std::vector<PaymentMethodAmount>{});
    const Money stored = repair.paid_amount;
    // At most one of the two is above zero. With 1000 stored and 700 entered the refund is 300 and
    // the surcharge 0; with 1200 entered the surcharge is 200 and the refund 0. Equal amounts give
    // zero for both, and the method question is skipped.
    const Money refund = std::max(Money(), stored - plan.paid);
    const Money surcharge = std::max(Money(), plan.paid - stored);
    const std::string afterText = describeRepairPayments(after);
    if (saveRepairAbove(refund) || saveRepairAbove(surcharge)) {
        const bool isRefund = saveRepairAbove(refund);
        const std::string title = isRefund ? "Как фактически вернуть деньги" : "Как фактически принять доплату";
        const std::string text =
            isRefund ? "Выберите, каким способом реально вернуть клиенту " + formatRublesExact(refund) +
                           ". Итоговый состав оставшейся оплаты: " + afterText + ". Способ возврата может отличаться."
                     : "Выберите, каким способом реально принять доплату " + formatRublesExact(surcharge) +
                           ". Итоговый состав оплаты: " + afterText + ".";
        plan.settlementMethod = co_await shell->askRepairPaymentMethod(text, title);
        // The view is tested after the await because it can close while the question is open.
        // Stopping here is harmless to the repair, as nothing has been queued yet.
        if (!plan.settlementMethod || !shell->viewShown()) co_return false;
    }
    std::string cashNote;
    // The drawer matters for a refund in cash alone; a refund by another method adds no note.
    if (saveRepairAbove(refund) && plan.settlementMethod == std::string("cash") && plan.point) {
        if (const std::optional<Money> before = shell->cashInDrawer(*plan.point)) {
            // With 200 in the drawer and a refund of 300, left is -100 and the shortage 100. The
            // figures inform the user and do not stop the correction. If the drawer's amount is
            // not known, a general warning takes their place.
            const Money left = *before - refund;
            const Money shortage = std::max(Money(), refund - *before);
            cashNote =
                " Наличная касса: до возврата " + formatRublesExact(*before) + ", после " + formatRublesExact(left);
            cashNote += saveRepairAbove(shortage)
                            ? ", нехватка " + formatRublesExact(shortage) +
                                  ". Корректировка суперадминистратора всё равно будет сохранена, касса станет "
                                  "отрицательной."
                            : std::string(".");
        } else {
            cashNote =
                " Наличный возврат будет проведён полностью; если денег в кассе меньше суммы возврата, её остаток "
                "станет отрицательным.";
        }
    }
    // This text stands when the paid amount stays the same. Otherwise it is replaced by one for
    // the surcharge or the refund, and the client's balance has its own wording in both cases.
    std::string effect = "Дополнительной кассовой операции не будет.";
    if (saveRepairAbove(surcharge))
        effect = plan.settlementMethod == std::string("client_balance")
                     ? "С баланса клиента автоматически будет списано " + formatRublesExact(surcharge) +
                           ". Если средств недостаточно, сервер отклонит всю корректировку без частичных изменений."
                     : "Автоматически будет создан доход на доплату " + formatRublesExact(surcharge) + ".";
    else if (saveRepairAbove(refund))
        effect = plan.settlementMethod == std::string("client_balance")
                     ? "На баланс клиента автоматически будет зачислено " + formatRublesExact(refund) + "."
                     : "Автоматически будет создан расход на возврат " + formatRublesExact(refund) + ".";
    std::string composition;
    // A changed split is described even when the sum is the same, for example 500 moved from cash
    // to card. With nothing left as paid, the text speaks of clearing the payment instead.
    if (plan.compositionChanged)
        composition = saveRepairAbove(plan.paid) ? " Итоговый состав оплаты будет изменён на: " + afterText + "."
                                                 : " После полного возврата оплаченная сумма и способ оплаты будут "
                                                   "очищены.";
    const std::string message =
        "Сумма ремонта изменится с " + formatRublesExact(repair.price) + " на " + formatRublesExact(plan.total) + ". " +
        effect + composition + cashNote +
        " Остатки запчастей, финансовые проводки и начисление зарплаты будут пересчитаны автоматически. Если "
        "зарплата за этот период уже выплачена, перерасчёт или переплата будут зафиксированы и автоматически учтены "
        "в будущих выплатах. Укажите причину — она сохранится в журнале.";
    const std::optional<std::string> reason = co_await shell->promptText(message, "Финансовая корректировка ремонта");
    // Just a cancelled prompt or a closed view ends here. An empty reason is kept and refused
    // later, when the save itself runs.
    if (!reason || !shell->viewShown()) co_return false;
    plan.correctionReason = *reason;
    co_return true;
}

}  // namespace

QCoro::Task<bool> submitRepairEditor(RepairEditorSaveShell* shell) {
    // Shared, because the save body holds the plan as well and writes its results there, which are
    // read after the body has run.
    auto plan = std::make_shared<SaveRepairPlan>();
    const LoginRecord* login = shell->login;
    const bool administrator = isAdministratorLogin(login);
    {
        RepairEditorModel model = shell->editorModel();
        // The copy is all that is taken from this model. The one used for the form's fields is
        // fetched further down, once the repair has been classified and the view is known to be
        // shown.
        plan->repair = model.selectedRepair;
    }
    const RepairRecord* repair = plan->repair ? &*plan->repair : nullptr;
    // 1. Plain unpaid open, else a held prepayment.
    if (repair != nullptr) {
        plan->plain = isPlainUnpaidOpenRepair(*repair);
        // Asked just when the repair is not plain; a plain one has no positive paid amount, so
        // there is no prepayment to look for.
        if (!plan->plain) plan->prepaymentHeld = shell->paidAmountIsHeldPrepayment(*repair);
    }
    plan->superAdminCorrection =
        repair != nullptr && !plan->plain && !plan->prepaymentHeld && isSuperAdminOnNextBackend(login, shell->backend);
    // 2. The view.
    if (!shell->viewShown()) co_return false;
    RepairEditorModel model = shell->editorModel();
    RepairEditorState& s = model.state;
    // 3. Prepayment lock.
    if (plan->prepaymentHeld && (s.paidAmountEdited || s.paymentCompositionEdited)) {
        // Only edits of the money stop here. With a held prepayment the other fields can still be
        // saved, and such a repair is treated as unpaid later on.
        shell->showOperationError(kSaveRepairNotChanged,
                                  "Предоплату в карточке не меняют: ещё деньги — «Принять предоплату…» в меню "
                                  "ремонта, вернуть — отменой ремонта.");
        co_return false;
    }
    // 4. Rights.
    if (repair != nullptr) {
        // The ordinary right covers open repairs. A closed one can be changed just through the
        // super administrator's correction.
        const bool mayEdit =
            (isRepairOrderOpen(*repair) && canEditInSection(login, "repair")) || plan->superAdminCorrection;
        if (!mayEdit) {
            shell->showOperationError(
                kSaveRepairNotChanged,
                "У пользователя нет права «Изменение» в разделе «Ремонт» либо ремонт уже закрыт.");
            co_return false;
        }
    } else if (!canCreateInSection(login, "repair")) {
        shell->showOperationError(kSaveRepairNotCreated, "У пользователя нет права «Создание» в разделе «Ремонт».");
        co_return false;
    }
    // 5. The acting employee of a new repair.
    if (repair == nullptr && !administrator && !shell->actingEmployee()) {
        saveRepairPostStatus(shell, shell->employeeBindingMissingMessage() + " Ремонт не создан.");
        co_return false;
    }
    // 6. The point.
    std::optional<RentalPoint> point = model.repairPoint ? model.repairPoint : shell->currentScopedPoint();
    if (point) {
        std::optional<RentalPoint> found;
        // A plain repair is matched against the workspace points directly; other saves ask the
        // shell for an accessible point.
        if (plan->plain) {
            const std::vector<RentalPoint> points = shell->workspacePoints();
            const std::string external = normalizedKey(point->external_id.value_or(std::string()));
            for (const RentalPoint& p : points)
                if (!external.empty() && normalizedKey(p.external_id.value_or(std::string())) == external) {
                    found = p;
                    break;
                }
            // The name is tried after the external id found nothing, so a point whose id matches
            // wins over another that merely shares the name.
            if (!found)
                for (const RentalPoint& p : points)
                    if (p.name == point->name) {
                        found = p;
                        break;
                    }
        } else {
            found = shell->findAccessiblePointMatching(*point);
        }
        // A point that was chosen but not matched becomes empty here and is then handled like no
        // choice at all.
        point = found;
    }
    // A user with access to all points and an empty workspace list passes on without a point. The
    // next backend then refuses the save itself.
    if (!point) {
        if (!shell->userHasAllPointsAccess()) {
            saveRepairPostStatus(shell, "Нет доступной точки для ремонта");
            co_return false;
        }
        if (!shell->workspacePoints().empty()) {
            saveRepairPostStatus(shell, "Выберите точку для ремонта");
            co_return false;
        }
    }
    plan->point = point;
    // 7. The payment method alone.
    const std::optional<RentalPoint> editorPoint = model.repairPoint ? model.repairPoint : shell->currentScopedPoint();
    // Leaves before lines and amounts are read, since neither is part of this change.
    if (repair != nullptr && point && isPaymentMethodOnlyChange(login, s, *repair, editorPoint)) {
        auto done = std::make_shared<bool>(false);
        // The captures are copies, so the body does not depend on the locals of this function;
        // done is shared to bring the outcome back.
        std::function<QCoro::Task<void>()> body = [shell, repair = *repair, method = s.paymentMethodLabel,
                                                   point = *point, done] {
            return saveRepairPaymentMethodOnly(shell, repair, method, point, done);
        };
        co_await shell->runExclusiveBusyAction(std::move(body));
        co_return *done;
    }
    // 8. The open shift.
    if (!plan->plain && !plan->prepaymentHeld) {
        const std::string action = repair == nullptr ? "начать ремонт" : "изменить ремонт";
        const bool open = co_await shell->requireOpenShiftForAction(point, action);
        // The shift check suspends, so the view is tested again before the form is read any
        // further.
        if (!open || !shell->viewShown()) co_return false;
    }

    // 9. The lines of the form.
    plan->services = selectedEditorServices(model);
    plan->parts = selectedEditorParts(model);
    if (repair != nullptr) {
        // Tested for an existing repair alone. A new one has no stored lines the form could fail
        // to know.
        plan->servicesKnown = areEditorServicesKnown(model, plan->services);
        plan->partsKnown = areEditorPartsKnown(model, plan->parts);
    }
    // Lets a repair through the emptiness test below when the form does not know all of its lines:
    // an empty looking form does not mean an empty repair then.
    const bool notReproducible = repair != nullptr && (!plan->servicesKnown || !plan->partsKnown);
    // 10. Something to save.
    if (trimText(model.state.bikeText).empty() && trimText(model.state.descriptionText).empty() &&
        plan->services.empty() && plan->parts.empty() && !notReproducible) {
        saveRepairPostStatus(shell, "Добавьте описание, услугу, запчасть или велосипед");
        co_return false;
    }
    // 11. Financial correction mode.
    if (plan->superAdminCorrection) {
        const RepairEditorState& st = model.state;
        // The method counts for a repair with money on it or a paid status. On an unpaid one a
        // different method does not call for a financial correction.
        const bool methodDiffers =
            (saveRepairAbove(repair->paid_amount) || isPaidPaymentStatus(repair->payment_status)) &&
            normalizePaymentMethodCode(repair->payment_type) != normalizePaymentMethodCode(st.paymentMethodLabel);
        // On a finished or paid repair a change of master or dates goes with the financial
        // correction. On others it is left to the administrative correction.
        const bool adminFields =
            saveRepairFinishedOrPaid(*repair) && ((administrator && st.masterEmployeeId != repair->employee_id) ||
                                                  st.acceptedAtTouched || st.closedAtTouched);
        // A new bike name or description alone does not set this mode, so such an edit asks
        // neither for a settlement method nor for a financial reason.
        plan->financialMode = saveRepairAnyChangeMark(st) || methodDiffers || adminFields;
    }
    // 12. The reason for a reopened repair.
    if (repair != nullptr && isReopenedRepair(*repair) && !plan->financialMode) {
        // Financial mode is left out because it asks for a reason of its own, and the user would
        // otherwise be asked twice.
        plan->reopenedReason =
            co_await shell->promptText("Этот ремонт уже завершали и возвращали в работу. Укажите причину изменения.",
                                       "Причина изменения возобновлённого ремонта");
        if (!plan->reopenedReason || !shell->viewShown()) co_return false;
    }

    RepairEditorState& st = model.state;
    // 13. Amounts.
    // The refusals stand under their fields; the editor's failure dialog
    // names the kind, titled for a new or a changed repair.
    const bool refused = repairAmountRefusals(st, false).any();
    const std::optional<Money> typedLabour = parseAmountField(st.laborAmountText);
    const std::optional<Money> typedParts = parseAmountField(st.partsAmountText);
    const std::optional<Money> typedTotal = parseAmountField(st.totalAmountText);
    // The fields are tested for a value even when no refusal was found, since the lines below read
    // all three without a further check.
    if (refused || !typedLabour || !typedParts || !typedTotal) {
        saveRepairPostStatus(shell, repairAmountsRefusalText(st));
        co_return false;
    }
    Money labour = *typedLabour;
    const Money parts = *typedParts;
    Money total = *typedTotal;
    // An untouched total follows its parts: labour 500 and parts 300 give 800, and the field is
    // rewritten to match.
    if (!st.totalEdited) {
        total = labour + parts;
        st.totalAmountText = formatEditorAmount(total);
    } else if (parts <= total) {
        // A typed total wins over the typed labour: total 1000 with parts 300 leaves labour 700.
        // The amounts then add up again, and the labour field shows the result.
        labour = std::max(Money(), total - parts);
        st.laborAmountText = formatEditorAmount(labour);
    } else if (!administrator) {
        saveRepairPostStatus(shell, "Итоговая сумма ремонта не может быть меньше суммы запчастей");
        co_return false;
    } else {
        // An administrator may set a total below the parts amount. Total 200 with parts 300 keeps
        // both figures and puts labour at 0, because the difference would be negative.
        labour = Money();
        st.laborAmountText = "0";
        st.laborAmountEdited = true;
    }
    plan->labour = labour;
    plan->partsAmount = parts;
    plan->total = total;
    // 14-15. Paid amount, composition, settlement and reason.
    if (plan->financialMode) {
        // An empty field is refused, not read as zero; a full refund has to be entered as 0.
        const std::string paidText = trimText(st.paidAmountText);
        const std::optional<Money> typedPaid = paidText.empty() ? std::nullopt : parseAmountField(paidText);
        const Money paid = typedPaid ? *typedPaid : Money();
        if (!typedPaid || paid.isNegative()) {
            shell->showOperationError(kSaveRepairNotChanged, "Введите корректную оплаченную сумму ремонта.");
            co_return false;
        }
        // Compared with the reconciled total from above, so a total that was just recomputed is
        // the limit, not the text the field held at the press.
        if (paid > total) {
            shell->showOperationError(kSaveRepairNotChanged,
                                      "Оплаченная сумма не может быть больше итога ремонта. Уменьшите «Оплачено» или "
                                      "увеличьте итог.");
            co_return false;
        }
        if (st.paymentCompositionLoading) {
            shell->showOperationError(
                kSaveRepairNotChanged,
                "Состав оплаты ещё проверяется. Дождитесь окончания проверки и повторите сохранение.");
            co_return false;
        }
        // Both compositions are needed: the loaded one to tell what changes and the edited one as
        // the new split. The loading test comes first so that a check still running is not
        // reported as unconfirmed.
        if (!st.loadedPaymentComposition || !st.editedPaymentComposition) {
            shell->showOperationError(
                kSaveRepairNotChanged,
                st.paymentCompositionMessage.value_or("Состав оплаты не подтверждён. Нажмите «Синхронизировать» в "
                                                      "блоке оплаты и повторите сохранение."));
            co_return false;
        }
        // The split must add up to the paid amount exactly: 700 in cash and 200 by card do not
        // pass for 1000. Without this the correction could record a split that differs from its
        // own paid sum.
        const Money sum = saveRepairCompositionSum(*st.editedPaymentComposition);
        if (sum != paid) {
            shell->showOperationError(kSaveRepairNotChanged,
                                      "Сумма способов оплаты " + formatRublesExact(sum) +
                                          " не совпадает с полем «Оплачено» " + formatRublesExact(paid) +
                                          ". Нажмите «Изменить состав оплаты» и распределите всю сумму.");
            co_return false;
        }
        plan->paid = paid;
        // Signatures are compared instead of the lists themselves. The result shapes the question
        // text and decides whether the split is sent.
        plan->compositionChanged = paymentCompositionSignature(*st.loadedPaymentComposition) !=
                                   paymentCompositionSignature(*st.editedPaymentComposition);
        // Asked last, after the amounts are known to be consistent, because the questions quote
        // the refund, the surcharge and the new total.
        if (!co_await saveRepairAskCorrection(shell, *plan)) co_return false;
    }
    // 16. The audit of a typed price.

    if (model.state.totalEdited || model.state.laborAmountEdited || model.state.partsAmountEdited)
        plan->auditText = buildManualRepairPriceAudit(
            login, plan->point, plan->reopenedReason.value_or("Сумма действующего ремонта изменена в карточке."),
            repair, plan->labour, plan->partsAmount, plan->total, shell->clock().now());
    // 17. The problem text without a trailing price audit.
    plan->problemText = stripRepairPriceAudit(model.state.descriptionText);
    // 18. The guarded save, then the confirmations of what it queued.
    std::function<QCoro::Task<void>()> body = [shell, plan]() { return saveRepairFromEditor(shell, plan); };
    // The body reads the plan, so price audit and problem text have to be set before this point.
    co_await shell->runExclusiveBusyAction(std::move(body));
    if (shell->backend == BackendKind::next) {
        // An id that was queued twice is confirmed once. The loop does not ask whether the save
        // succeeded, so a command queued before a later step failed can still be confirmed.
        std::set<std::string> started;
        for (const std::string& id : plan->queued)
            if (started.insert(id).second) shell->startAutoConfirmation(id);
    }
    co_return plan->saved;
}

}  // namespace nurv
