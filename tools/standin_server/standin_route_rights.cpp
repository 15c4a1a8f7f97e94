#include "standin_route_rights.h"

#include "session/records/role_words.h"

#include <array>

namespace nurv::standin {

namespace {

using enum RouteCaller;
using enum SectionRight;

constexpr OperationRight kCashAccess{"cash", access};
constexpr OperationRight kClientsEdit{"clients", edit};
constexpr OperationRight kInventoryEdit{"inventory", edit};
constexpr OperationRight kPartsEdit{"parts", edit};

// Every route of the stand-in with who may call it. Reads of the
// organisation's data are the staff's; the partner cabinet's paths are any
// account's (their handlers serve a partner its own); what the desk offers
// only to the administrators or only to the super-administrator (the
// control centre's pages, the loyalty page, the settings publication, the
// register connection, the remote support, the annulment) is theirs here
// too. The push and the command submit are the staff's: each event and
// command is then decided by its own type or kind.
constexpr std::array kRouteRules = {
    // Sign-in, sessions, the device and its feed.
    RouteRule{"GET /health", anyone, {}},
    RouteRule{"POST /api/auth/login", anyone, {}},
    RouteRule{"POST /api/auth/refresh", anyone, {}},
    RouteRule{"GET /api/auth/me", anyAccount, {}},
    RouteRule{"POST /api/auth/change-password", anyAccount, {}},
    RouteRule{"POST /api/sync/register-device", anyAccount, {}},
    RouteRule{"GET /api/reference/bootstrap", staff, {}},
    RouteRule{"GET /api/sync/pull", staff, {}},
    RouteRule{"POST /api/sync/ack", staff, {}},
    RouteRule{"GET /api/sync/snapshot", staff, {}},
    RouteRule{"POST /api/sync/push", staff, {}},
    RouteRule{"POST /api/operations/v1/commands/submit", staff, {}},
    RouteRule{"GET /api/sync/business-features", staff, {}},
    RouteRule{"GET /api/operations/v1/capabilities", staff, {}},
    RouteRule{"POST /api/operations/v1/receipts/probe", staff, {}},
    RouteRule{"POST /api/sync/receipt-probe", staff, {}},
    RouteRule{"GET /api/offline/sync/snapshot", staff, {}},
    RouteRule{"GET /api/offline/rental/dashboard", staff, {}},
    RouteRule{"POST /api/desktop/v2/operations", staff, {}},
    RouteRule{"POST /api/v3/commands/submit", staff, {}},
    RouteRule{"POST /api/v3/receipts/probe", staff, {}},
    RouteRule{"GET /api/v3/changes/pull", staff, {}},
    RouteRule{"POST /api/v3/changes/ack", staff, {}},
    RouteRule{"GET /api/v3/profile-consent/capabilities", staff, {}},
    RouteRule{"POST /api/v3/profile-consent/challenges/prefetch", staff, {}},
    RouteRule{"POST /api/v3/rental-cash-payout-observations", staff, {}},
    RouteRule{"GET /api/v3/shadow/client-read/bootstrap", staff, {}},
    RouteRule{"GET /api/v3/shadow/client-read-models/{}", staff, {}},
    RouteRule{"POST /api/catalog-search-learning/sync", staff, {}},
    // Accounts and catalogues.
    RouteRule{"GET /api/users", staff, {}},
    RouteRule{"POST /api/users", administrator, {}},
    RouteRule{"PATCH /api/users/{}", administrator, {}},
    RouteRule{"DELETE /api/users/{}", administrator, {}},
    RouteRule{"GET /api/cash/expense-categories", staff, {}},
    RouteRule{"PUT /api/cash/expense-categories", superAdministrator, {}},
    RouteRule{"GET /api/catalog-categories/services", staff, {}},
    RouteRule{"GET /api/catalog-categories/parts", staff, {}},
    RouteRule{"GET /api/inventory-categories", staff, {}},
    RouteRule{"PUT /api/inventory-categories", administrator, {}},
    RouteRule{"GET /api/rental-documents", staff, {}},
    RouteRule{"PUT /api/rental-documents", superAdministrator, {}},
    RouteRule{"GET /api/v3/catalogs", staff, {}},
    RouteRule{"GET /api/v3/catalogs/{}", staff, {}},
    RouteRule{"GET /api/v3/catalogs/{}/history", staff, {}},
    RouteRule{"PUT /api/v3/catalogs/{}", superAdministrator, {}},
    RouteRule{"POST /api/v3/catalogs/{}/rollback", superAdministrator, {}},
    // Bikes, their photos and numbers.
    RouteRule{"GET /api/bikes/{}/photos", staff, {}},
    RouteRule{"POST /api/bikes/{}/photos", staff, kInventoryEdit},
    RouteRule{"PUT /api/bikes/{}/photos/order", staff, kInventoryEdit},
    RouteRule{"GET /api/bikes/{}/photos/{}/download", staff, {}},
    RouteRule{"DELETE /api/bikes/{}/photos/{}", staff, kInventoryEdit},
    RouteRule{"POST /api/bike-inventory-number-transfers/preview", administrator, {}},
    RouteRule{"POST /api/bike-inventory-number-transfers/execute", administrator, {}},
    // Clients.
    RouteRule{"GET /api/clients/{}/documents", staff, {}},
    RouteRule{"POST /api/clients/{}/documents/upload", staff, kClientsEdit},
    RouteRule{"GET /api/clients/{}/documents/{}/download", staff, {}},
    RouteRule{"DELETE /api/clients/{}/documents/{}", staff, kClientsEdit},
    RouteRule{"GET /api/clients/{}/avatar", staff, {}},
    RouteRule{"GET /api/offline/clients/{}/photos", staff, {}},
    RouteRule{"GET /api/client-passport-changes", staff, {}},
    RouteRule{"POST /api/client-passport-changes/{}/read", staff, {}},
    RouteRule{"GET /api/client-passports/missing", staff, {}},
    RouteRule{"GET /api/integrations/club-card/access/status", staff, {}},
    RouteRule{"POST /api/integrations/club-card/access/issue", staff, kClientsEdit},
    RouteRule{"POST /api/integrations/club-card/access/block", staff, kClientsEdit},
    RouteRule{"POST /api/integrations/club-card/access/reset-password", staff, kClientsEdit},
    RouteRule{"POST /api/integrations/club-card/access/unblock", staff, kClientsEdit},
    // Rentals: contracts, the client's signing page, deletions, promo codes.
    RouteRule{"POST /api/rental-contracts/category-prepare", staff, {}},
    RouteRule{"POST /api/rental-contracts/prepare", staff, {}},
    RouteRule{"GET /api/rental-contracts/{}", staff, {}},
    RouteRule{"POST /api/rental-contracts/{}/reissue", staff, {}},
    RouteRule{"POST /api/rental-contracts/{}/cancel", staff, {}},
    RouteRule{"GET /sign/{}", anyone, {}},
    RouteRule{"POST /sign/{}", anyone, {}},
    RouteRule{"POST /api/operational-deletions/preview", staff, {}},
    RouteRule{"POST /api/operational-deletions/execute", staff, {}},
    RouteRule{"POST /api/operational-deletions/rental-annulment/preview", superAdministrator, {}},
    RouteRule{"POST /api/operational-deletions/rental-annulment/execute", superAdministrator, {}},
    RouteRule{"GET /api/rental-promotions", staff, {}},
    RouteRule{"GET /api/rental-promotions/settings", staff, {}},
    RouteRule{"PUT /api/rental-promotions/settings", superAdministrator, {}},
    RouteRule{"GET /api/rental-promotions/campaigns", staff, {}},
    RouteRule{"POST /api/rental-promotions/campaigns", superAdministrator, {}},
    RouteRule{"PUT /api/rental-promotions/campaigns/{}", superAdministrator, {}},
    RouteRule{"PUT /api/rental-promotions/campaigns/{}/state", superAdministrator, {}},
    RouteRule{"GET /api/rental-promotions/uses", staff, {}},
    RouteRule{"GET /api/rental-promotions/reservations/pending", staff, {}},
    RouteRule{"POST /api/rental-promotions/reservations", staff, {}},
    RouteRule{"POST /api/rental-promotions/reservations/{}/release", staff, {}},
    RouteRule{"GET /api/rental-promotions/clients/{}", staff, {}},
    // Cash and the register.
    RouteRule{"GET /api/cash/drawer/{}", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/operations", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/refunds", staff, kCashAccess},
    RouteRule{"GET /api/v3/kassa/operations/{}", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/operations/{}/receipt", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/operations/{}/cancel", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/operations/{}/receipt-dismiss", staff, kCashAccess},
    RouteRule{"GET /api/v3/kassa/payments", staff, kCashAccess},
    RouteRule{"POST /api/v3/kassa/shift", staff, kCashAccess},
    RouteRule{"GET /api/v3/kassa/providers", staff, {}},
    RouteRule{"GET /api/v3/kassa/connections", staff, {}},
    RouteRule{"GET /api/v3/kassa/devices", staff, {}},
    RouteRule{"GET /api/v3/kassa/connections/{}", superAdministrator, {}},
    RouteRule{"PUT /api/v3/kassa/connections/{}", superAdministrator, {}},
    RouteRule{"DELETE /api/v3/kassa/connections/{}", superAdministrator, {}},
    RouteRule{"POST /api/v3/kassa/connections/{}/check", superAdministrator, {}},
    RouteRule{"GET /api/tbank/accounts", superAdministrator, {}},
    RouteRule{"POST /api/tbank/connect", superAdministrator, {}},
    RouteRule{"GET /api/sber/accounts", superAdministrator, {}},
    RouteRule{"POST /api/sber/connect", superAdministrator, {}},
    // Payroll and stock.
    RouteRule{"GET /api/payroll/calculation", staff, {}},
    RouteRule{"GET /api/payroll/calculations", staff, {}},
    RouteRule{"GET /api/payroll/late-shift-rules", staff, {}},
    RouteRule{"PUT /api/payroll/late-shift-rules/{}", administrator, {}},
    RouteRule{"POST /api/payroll/penalties", administrator, {}},
    RouteRule{"GET /api/payroll/operations", staff, {}},
    RouteRule{"GET /api/stock/movements", staff, {}},
    RouteRule{"POST /api/stock/galeon-imports/preview", staff, kPartsEdit},
    RouteRule{"POST /api/stock/galeon-imports/apply", staff, kPartsEdit},
    // Partners: the administrators' management, the partner's cabinet.
    RouteRule{"GET /api/partner-rentals/capabilities", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/partners", staff, {}},
    RouteRule{"POST /api/partner-rentals/partners", administrator, {}},
    RouteRule{"PATCH /api/partner-rentals/partners/{}", administrator, {}},
    RouteRule{"GET /api/partner-rentals/partners/{}/history", anyAccount, {}},
    RouteRule{"POST /api/partner-rentals/partners/{}/payouts", administrator, {}},
    RouteRule{"GET /api/partner-rentals/payouts", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/me", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/payout-readiness", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/settlements", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/bikes", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/bikes/{}", staff, {}},
    RouteRule{"GET /api/partner-rentals/fleet", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/dashboard", anyAccount, {}},
    RouteRule{"GET /api/partner-rentals/rentals", anyAccount, {}},
    RouteRule{"POST /api/partner-rentals/bikes/{}/assignment", administrator, {}},
    RouteRule{"GET /api/partner-rentals/withdrawal-requests", anyAccount, {}},
    RouteRule{"POST /api/partner-rentals/withdrawal-requests", anyAccount, {}},
    RouteRule{"POST /api/partner-rentals/withdrawal-requests/{}/reject", administrator, {}},
    RouteRule{"GET /api/partner-rentals/settings", anyAccount, {}},
    RouteRule{"PUT /api/partner-rentals/settings", administrator, {}},
    RouteRule{"GET /api/partner-agreements/template", anyAccount, {}},
    RouteRule{"POST /api/partner-agreements/prepare", administrator, {}},
    RouteRule{"GET /api/partner-agreements", anyAccount, {}},
    RouteRule{"GET /api/partner-agreements/{}", anyAccount, {}},
    RouteRule{"POST /api/partner-agreements/{}/sign", anyAccount, {}},
    // The control centre: devices, journal, remote support, settings.
    RouteRule{"GET /api/devices", administrator, {}},
    RouteRule{"GET /api/support/devices", administrator, {}},
    RouteRule{"GET /api/support/devices/{}", administrator, {}},
    RouteRule{"POST /api/support/devices/{}/commands", superAdministrator, {}},
    RouteRule{"PUT /api/support/devices/{}/remote-access-policy", superAdministrator, {}},
    RouteRule{"POST /api/support/devices/{}/remote-sessions", superAdministrator, {}},
    RouteRule{"GET /api/support/remote-sessions", superAdministrator, {}},
    RouteRule{"GET /api/support/remote-sessions/{}", superAdministrator, {}},
    RouteRule{"GET /api/support/remote-sessions/{}/signals", superAdministrator, {}},
    RouteRule{"POST /api/support/remote-sessions/{}/signals", superAdministrator, {}},
    RouteRule{"POST /api/support/remote-sessions/{}/end", superAdministrator, {}},
    RouteRule{"GET /api/support/remote-sessions/{}/ice-config", superAdministrator, {}},
    RouteRule{"GET /api/sync/remote-support/requests", staff, {}},
    RouteRule{"POST /api/sync/remote-support/sessions/{}/decision", staff, {}},
    RouteRule{"GET /api/sync/remote-support/sessions/{}/signals", staff, {}},
    RouteRule{"POST /api/sync/remote-support/sessions/{}/signals", staff, {}},
    RouteRule{"POST /api/sync/remote-support/sessions/{}/end", staff, {}},
    RouteRule{"GET /api/sync/remote-support/sessions/{}/ice-config", staff, {}},
    RouteRule{"POST /api/sync/remote-support/sessions/{}/actions", staff, {}},
    RouteRule{"POST /api/sync/support-heartbeat", staff, {}},
    RouteRule{"POST /api/sync/support-commands/{}/result", staff, {}},
    RouteRule{"GET /api/activity-audit", administrator, {}},
    RouteRule{"GET /api/activity-audit/employee-stats", administrator, {}},
    RouteRule{"GET /api/nurv-settings/control", staff, {}},
    RouteRule{"GET /api/nurv-settings/control/heads/{}", staff, {}},
    RouteRule{"POST /api/nurv-settings/control/drafts", superAdministrator, {}},
    RouteRule{"POST /api/nurv-settings/control/drafts/{}/review", superAdministrator, {}},
    RouteRule{"POST /api/nurv-settings/control/drafts/{}/publish", superAdministrator, {}},
    RouteRule{"GET /api/nurv-settings/distribution/{}/history", staff, {}},
    RouteRule{"GET /api/nurv-rules/distribution", staff, {}},
    RouteRule{"POST /api/nurv-rules/shadow-observations", staff, {}},
};

bool isStaffRole(const std::string& role) { return role == "employee" || role == "admin" || role == "super_admin"; }

bool roleAdmits(RouteCaller caller, const std::string& role) {
    switch (caller) {
        case anyone:
            return true;
        case anyAccount:
            return isStaffRole(role) || isPartnerRole(role);
        case staff:
            return isStaffRole(role);
        case administrator:
            return isAdministratorRole(role);
        case superAdministrator:
            return isSuperAdminRole(role);
    }
    return false;
}

std::string refusalText(RouteCaller caller) {
    switch (caller) {
        case administrator:
            return "Нет права: это действие доступно только администратору.";
        case superAdministrator:
            return "Нет права: это действие доступно только суперадминистратору.";
        default:
            return "Нет права на это действие: сервер не выполнил его.";
    }
}

}  // namespace

std::optional<RouteRule> standinRouteRule(std::string_view route) {
    for (const RouteRule& rule : kRouteRules)
        if (rule.route == route) return rule;
    return std::nullopt;
}

std::optional<StandinRefusal> standinRouteRefusal(std::string_view route, const Json& account) {
    const std::optional<RouteRule> rule = standinRouteRule(route);
    if (!rule) return StandinRefusal("route_permission_denied", refusalText(anyone));
    const Json user = account.is_object() ? account.value("user", Json::object()) : Json::object();
    const std::string role = user.is_object() ? user.value("role", std::string()) : std::string();
    const std::string permissions = user.is_object() ? user.value("permissions", std::string()) : std::string();
    if (!roleAdmits(rule->caller, role)) return StandinRefusal("route_permission_denied", refusalText(rule->caller));
    if (rule->right && !hasSectionRight(OperationActor{"", role, "", permissions}, *rule->right))
        return sectionRightRefusal(*rule->right);
    return std::nullopt;
}

}  // namespace nurv::standin
