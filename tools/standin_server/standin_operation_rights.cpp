#include "standin_operation_rights.h"

#include "core/base/text.h"
#include "session/access/section_permissions.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <array>
#include <utility>

namespace nurv::standin {

namespace {

using enum SectionRight;

struct KindRight {
    std::string_view kind;
    OperationRight right;
};

// Each kind the stand-in carries out, with the right the desk asks before
// it offers the operation. A shift is the cash section's work, an advance
// and a salary are paid from the cash into the payroll (both), a stock
// movement changes the parts, a catalogue transfer the inventory.
constexpr std::array kKindRights = {
    KindRight{"rental_create", {"rental", create}},
    KindRight{"rental_update", {"rental", edit}},
    KindRight{"rental_close", {"rental", edit}},
    KindRight{"rental_partial_close", {"rental", edit}},
    KindRight{"partial_rental_return", {"rental", edit}},
    KindRight{"rental_reopen", {"rental", edit}},
    KindRight{"rental_admin_correction", {"rental", edit}},
    KindRight{"rental_club_card_correction", {"rental", edit}},
    KindRight{"rental_payment_method_correction", {"rental", edit}},
    KindRight{"booking_activate", {"rental", create}},
    KindRight{"cash_shift_open", {"cash", access}},
    KindRight{"cash_shift_close", {"cash", access}},
    KindRight{"cash_shift_join", {"cash", access}},
    KindRight{"cash_shift_leave", {"cash", access}},
    KindRight{"cash_drawer_adjustment", {"cash", edit}},
    KindRight{"cash_operation_correction", {"cash", edit}},
    KindRight{"payroll_advance", {"payroll", create}},
    KindRight{"salary_payout", {"payroll", create}},
    KindRight{"payroll_advance_correction", {"payroll", edit}},
    KindRight{"salary_payout_payment_correction", {"payroll", edit}},
    KindRight{"shop_sale", {"shop", create}},
    KindRight{"shop_sale_correction", {"shop", edit}},
    KindRight{"client_resolve_or_create", {"clients", access}},
    KindRight{"client_blacklist_change", {"clients", edit}},
    KindRight{"client_debt_create", {"clients", access}},
    KindRight{"client_debt_payment", {"clients", access}},
    KindRight{"repair_aggregate_save", {"repair", create}},
    KindRight{"repair_details_update", {"repair", edit}},
    KindRight{"repair_admin_correction", {"repair", edit}},
    KindRight{"repair_status_update", {"repair", edit}},
    KindRight{"repair_reopen", {"repair", edit}},
    KindRight{"repair_prepayment", {"repair", edit}},
    KindRight{"repair_issue", {"repair", edit}},
    KindRight{"repair_cancel", {"repair", edit}},
    KindRight{"repair_warranty_open", {"repair", edit}},
    KindRight{"repair_payment_method_correction", {"repair", edit}},
    KindRight{"repair_financial_correction", {"repair", edit}},
    KindRight{"bike_details_update", {"repair", edit}},
    KindRight{"stock_receipt", {"parts", edit}},
    KindRight{"stock_writeoff", {"parts", edit}},
    KindRight{"stock_correction", {"parts", edit}},
    KindRight{"stock_transfer", {"parts", edit}},
    KindRight{"inventory_transfer", {"inventory", edit}},
};

// The kinds moving money between the cash and the payroll need the cash
// right beside the payroll one.
constexpr std::array<std::pair<std::string_view, OperationRight>, 4> kCashSideRights = {{
    {"payroll_advance", {"cash", create}},
    {"salary_payout", {"cash", create}},
    {"payroll_advance_correction", {"cash", edit}},
    {"salary_payout_payment_correction", {"cash", edit}},
}};

// How a pushed row is judged besides the right of its section.
enum class RowRule {
    sectionRight,  // create, edit or delete of the section
    cashRow,       // and: an income is the administrators'; a closed shift's money stays
    rentalRow,     // a change of a stored rental only: the rental operations create it, the deletion route deletes it
    anyStaff,      // no section (the home page's tasks): any staff member
};

struct EntityRule {
    std::string_view type;
    std::string_view section;
    RowRule rule;
};

// The entity types the desk pushes, with their rules; any other type is
// refused (accounts, settings, partners, tariffs and the like change
// through their own paths, or not from a desk at all).
constexpr std::array kEntityRules = {
    EntityRule{"cash_operations", "cash", RowRule::cashRow},
    EntityRule{"cash_shifts", "schedule", RowRule::sectionRight},
    EntityRule{"bookings", "booking", RowRule::sectionRight},
    EntityRule{"booking_items", "booking", RowRule::sectionRight},
    EntityRule{"clients", "clients", RowRule::sectionRight},
    EntityRule{"bikes", "inventory", RowRule::sectionRight},
    EntityRule{"employees", "employees", RowRule::sectionRight},
    EntityRule{"rental_points", "points", RowRule::sectionRight},
    EntityRule{"services", "services", RowRule::sectionRight},
    EntityRule{"parts", "parts", RowRule::sectionRight},
    EntityRule{"repairs", "repair", RowRule::sectionRight},
    EntityRule{"rentals", "rental", RowRule::rentalRow},
    EntityRule{"dashboard_tasks", "", RowRule::anyStaff},
};

// The members of a cash row that are its money: a closed shift's row keeps
// them (its till counted them); what differs goes into the open shift.
constexpr std::array<const char*, 7> kCashRowMoney = {
    "type", "amount", "payment_method", "payment_type_display", "shift_id", "point_id", "date"};

const EntityRule* entityRuleOf(std::string_view type) {
    for (const EntityRule& rule : kEntityRules)
        if (rule.type == type) return &rule;
    return nullptr;
}

LoginRecord loginOf(const OperationActor& actor) {
    LoginRecord login;
    login.role = actor.role;
    login.permissions = actor.permissions;
    return login;
}

bool granted(const LoginRecord& login, const OperationRight& right) {
    const SectionPermission rights = sectionPermissionFor(&login, right.section);
    switch (right.right) {
        case access:
            return rights.access;
        case create:
            return rights.access && rights.create;
        case edit:
            return rights.access && rights.edit;
        case delete_:
            return rights.access && rights.delete_;
    }
    return false;
}

std::string rightWord(SectionRight right) {
    switch (right) {
        case access:
            return "доступ";
        case create:
            return "создание";
        case edit:
            return "редактирование";
        case delete_:
            return "удаление";
    }
    return {};
}

std::string sectionLabel(std::string_view key) {
    for (const PermissionSection& section : permissionSections())
        if (section.key == key) return std::string(section.label);
    return std::string(key);
}

StandinRefusal refusalOf(const OperationRight& right) {
    return StandinRefusal("section_permission_denied", "Нет права «" + sectionLabel(right.section) + ": " +
                                                           rightWord(right.right) + "»: сервер не выполнил действие.");
}

// The record a kind creates when it is new, by the payload's id member.
std::optional<std::pair<std::string, std::string>> createdRecordOf(std::string_view kind, const Json& payload) {
    if (kind == "repair_aggregate_save") return std::pair{std::string("repairs"), operationText(payload, "repair_id")};
    return std::nullopt;
}

bool isIncomeRow(const Json& payload) { return toLowerText(trimText(operationText(payload, "type"))) == "income"; }

bool shiftNoLongerOpen(const StandinState& state, const std::string& shiftId) {
    if (shiftId.empty()) return false;
    const std::optional<StoredEntity> shift = liveEntity(state, "cash_shifts", shiftId);
    const std::string status = shift ? toLowerText(trimText(operationText(shift->payload, "status"))) : std::string();
    return !status.empty() && status != "open";
}

// A row of a closed shift keeps its money: a delete, a change of a money
// member or a new row in such a shift is refused (its correction operation
// changes it, the difference going into the open shift).
std::optional<StandinRefusal> closedShiftRowRefusal(const StandinState& state,
                                                    const std::optional<StoredEntity>& stored,
                                                    const std::string& operation, const Json& payload) {
    const bool closed = stored ? shiftNoLongerOpen(state, operationText(stored->payload, "shift_id"))
                               : shiftNoLongerOpen(state, operationText(payload, "shift_id"));
    if (!closed) return std::nullopt;
    bool moneyKept = stored.has_value() && operation != "delete";
    for (const char* key : kCashRowMoney) {
        if (!moneyKept) break;
        const Json* sent = payload.is_object() ? findMember(payload, key) : nullptr;
        const Json* kept = findMember(stored->payload, key);
        moneyKept = sent == nullptr || (kept != nullptr && *sent == *kept);
    }
    if (moneyKept) return std::nullopt;
    return StandinRefusal("closed_shift_row_locked",
                          "Смена этой операции закрыта: её сумму меняет только исправление операции.");
}

}  // namespace

std::optional<OperationRight> operationKindRight(std::string_view kind) {
    for (const KindRight& entry : kKindRights)
        if (entry.kind == kind) return entry.right;
    return std::nullopt;
}

std::optional<std::string_view> pushedEntitySection(std::string_view type) {
    const EntityRule* rule = entityRuleOf(type);
    if (rule == nullptr || rule->section.empty()) return std::nullopt;
    return rule->section;
}

std::vector<std::string> pushedEntityTypes() {
    std::vector<std::string> types;
    for (const EntityRule& rule : kEntityRules) types.emplace_back(rule.type);
    return types;
}

bool hasSectionRight(const OperationActor& actor, const OperationRight& right) {
    return !actor.role.empty() && granted(loginOf(actor), right);
}

StandinRefusal sectionRightRefusal(const OperationRight& right) { return refusalOf(right); }

void requireSectionRight(const OperationActor& actor, const OperationRight& right) {
    if (actor.role.empty()) return;
    if (!granted(loginOf(actor), right)) throw refusalOf(right);
}

void requireOperationKindRight(const StandinState& state, const OperationActor& actor, std::string_view kind,
                               const Json& payload) {
    std::optional<OperationRight> right = operationKindRight(kind);
    if (!right) throw StandinRefusal("section_permission_denied", "Нет права на это действие: сервер не выполнил его.");
    if (right->right == create) {
        if (const auto record = createdRecordOf(kind, payload);
            record && liveEntity(state, record->first, record->second))
            right->right = edit;
    }
    requireSectionRight(actor, *right);
    for (const auto& [cashKind, cashRight] : kCashSideRights)
        if (cashKind == kind) requireSectionRight(actor, cashRight);
}

std::optional<StandinRefusal> pushedEventRefusal(const StandinState& state, const OperationActor& actor,
                                                 const std::string& type, const std::string& id,
                                                 const std::string& operation, const Json& payload) {
    const EntityRule* rule = entityRuleOf(type);
    if (rule == nullptr)
        return StandinRefusal("section_permission_denied",
                              "Нет права менять эти данные с компьютера точки: сервер не принял изменение.");
    const std::optional<StoredEntity> stored = liveEntity(state, type, id);
    if (rule->rule == RowRule::cashRow) {
        if (std::optional<StandinRefusal> refused = closedShiftRowRefusal(state, stored, operation, payload))
            return refused;
    }
    if (rule->rule == RowRule::rentalRow && (operation == "delete" || !stored))
        return StandinRefusal("rental_row_change_refused",
                              operation == "delete"
                                  ? "Прокат удаляют через удаление записи с просмотром последствий и причиной."
                                  : "Прокат создаётся только операцией выдачи проката.");
    if (actor.role.empty()) return std::nullopt;
    if (rule->rule == RowRule::anyStaff) {
        if (isAdministratorRole(actor.role) || actor.role == "employee") return std::nullopt;
        return StandinRefusal("section_permission_denied", "Нет права на это действие: сервер не выполнил его.");
    }
    const SectionRight right = operation == "delete" ? delete_ : stored ? edit : create;
    const OperationRight needed{rule->section, right};
    if (!granted(loginOf(actor), needed)) return refusalOf(needed);
    if (rule->rule == RowRule::cashRow && operation != "delete" && !isAdministratorRole(actor.role) &&
        (isIncomeRow(payload) || (stored && isIncomeRow(stored->payload))))
        return StandinRefusal("cash_income_admin_required", "Добавлять доходы может только администратор");
    return std::nullopt;
}

}  // namespace nurv::standin
