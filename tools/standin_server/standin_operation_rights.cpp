#include "standin_operation_rights.h"

#include "session/access/section_permissions.h"
#include "session/records/login_record.h"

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

// The entity types the desk pushes, by section.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kEntitySections = {{
    {"cash_operations", "cash"},
    {"cash_shifts", "schedule"},
    {"bookings", "booking"},
    {"booking_items", "booking"},
    {"clients", "clients"},
    {"bikes", "inventory"},
    {"employees", "employees"},
    {"rental_points", "points"},
    {"services", "services"},
    {"parts", "parts"},
    {"repairs", "repair"},
}};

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

}  // namespace

std::optional<OperationRight> operationKindRight(std::string_view kind) {
    for (const KindRight& entry : kKindRights)
        if (entry.kind == kind) return entry.right;
    return std::nullopt;
}

std::optional<std::string_view> pushedEntitySection(std::string_view type) {
    for (const auto& [entity, section] : kEntitySections)
        if (entity == type) return section;
    return std::nullopt;
}

void requireSectionRight(const OperationActor& actor, const OperationRight& right) {
    if (actor.role.empty()) return;
    if (!granted(loginOf(actor), right)) throw refusalOf(right);
}

void requireOperationKindRight(const StandinState& state, const OperationActor& actor, std::string_view kind,
                               const Json& payload) {
    std::optional<OperationRight> right = operationKindRight(kind);
    if (!right) return;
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
                                                 const std::string& operation) {
    const std::optional<std::string_view> section = pushedEntitySection(type);
    if (!section || actor.role.empty()) return std::nullopt;
    const SectionRight right = operation == "delete" ? delete_ : liveEntity(state, type, id) ? edit : create;
    const OperationRight needed{*section, right};
    if (granted(loginOf(actor), needed)) return std::nullopt;
    return refusalOf(needed);
}

}  // namespace nurv::standin
