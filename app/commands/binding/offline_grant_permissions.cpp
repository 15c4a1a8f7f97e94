/*
 * Decides whether a grant's section rights cover the command kinds it allows. A fixed table ties a
 * command kind to one section and one right, and the lookup wants that right together with
 * "access" in the same section. The full check validates the shape of the whole permissions object
 * first and then runs the lookup for each allowed kind, so a malformed section is refused even
 * when no allowed kind needs it. The lookup itself answers with a bool, and the full check turns a
 * false into a refusal.
 */
#include "commands/binding/binding_field_rules.h"
#include "commands/binding/offline_actor_grant.h"

#include <map>

namespace nurv {

namespace {

struct GrantSectionRight {
    std::string_view section;
    std::string_view right;
};

// The section right each command kind needs.
const std::map<std::string_view, GrantSectionRight>& grantCommandRights() {
    // Built once, on the first call; the string_view keys and values point at literals, so they
    // stay valid for the whole run. Kinds match by their full text, version and suffix included:
    // "client.update.v3" is found, "client.update.v2" is not. A new kind needs a row here, or
    // grants that list it are refused as insufficient.
    static const std::map<std::string_view, GrantSectionRight> rights = {
        {"client.create.v3", {"clients", "create"}},
        {"client.update.v3", {"clients", "edit"}},
        {"club_card.issue.v2", {"clients", "edit"}},
        {"consent.record.v2", {"clients", "edit"}},
        {"consent.record.v3", {"clients", "edit"}},
        {"club_card.activate.v2", {"clients", "edit"}},
        {"client.blacklist.set.v1", {"clients", "edit"}},
        {"client.blacklist.clear.v1", {"clients", "edit"}},
        {"rental.create.v3", {"rental", "create"}},
        {"rental.cash_payout_adjudicate.v3", {"rental", "edit"}},
        {"rental.close.v3", {"rental", "edit"}},
        {"rental.close.v3:partial_preserve", {"rental", "edit"}},
        {"rental.close.v3:final_preserve_no_deposit", {"rental", "edit"}},
        {"rental.close.v3:final_preserve_cash_deposit_return", {"rental", "edit"}},
        {"cash_shift.open.v3", {"cash", "create"}},
        {"cash_operation.record.v3", {"cash", "create"}},
        {"cash_shift.close.v3", {"cash", "edit"}},
        {"cash_operation.correct.v3", {"cash", "edit"}},
        {"payroll_advance.record.v3", {"payroll", "create"}},
        {"salary_payout.record.v3", {"payroll", "create"}},
        {"shop_sale.create.v3", {"shop", "create"}},
        {"repair.create.v3", {"repair", "create"}},
        {"repair.update.v3", {"repair", "edit"}},
        {"repair.issue.v3", {"repair", "edit"}},
        {"stock.receive.v3", {"parts", "edit"}},
        {"stock.write_off.v3", {"parts", "edit"}},
        {"stock.count.v3", {"parts", "edit"}},
    };
    return rights;
}

// ^[a-z][a-z0-9_]{0,63}$
bool isGrantSectionKey(std::string_view key) {
    // The empty test must come first, since front() on an empty view is undefined. "cash_2"
    // passes, "2_cash" fails on its first character.
    if (key.empty() || key.size() > 64 || key.front() < 'a' || key.front() > 'z') return false;
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool grantRightIsTrue(const Json& rights, std::string_view right) {
    // A missing right or a non-boolean value such as 1 or "true" counts as not granted. The type
    // test also keeps get<bool>() from throwing.
    const Json* value = findMember(rights, right);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

void checkGrantPermissions(const Json& permissions, const std::vector<std::string>& allowedCommandKinds) {
    if (!permissions.is_object() || permissions.empty()) refuseRuntimeBinding("runtime_binding_permissions_invalid");
    for (const auto& [section, rights] : permissions.items()) {
        if (!isGrantSectionKey(section)) refuseRuntimeBinding("runtime_binding_permissions_invalid");
        if (!rights.is_object()) refuseRuntimeBinding(runtimeBindingInvalidCode("permission"));
        // Object keys are unique, so four entries with these four names present leave no room for
        // a fifth or a misspelt one.
        if (rights.size() != 4 || !rights.contains("access") || !rights.contains("create") ||
            !rights.contains("edit") || !rights.contains("delete")) {
            refuseRuntimeBinding("runtime_binding_keys_invalid");
        }
        for (const auto& [right, granted] : rights.items()) {
            if (!granted.is_boolean()) refuseRuntimeBinding("runtime_binding_permissions_invalid");
        }
    }
    // An empty list passes, since there is nothing to grant; the sections above have been checked
    // all the same.
    for (const std::string& kind : allowedCommandKinds) {
        if (!grantAllowsCommand(kind, permissions)) refuseRuntimeBinding("runtime_binding_permissions_insufficient");
    }
}

bool grantAllowsCommand(std::string_view commandKind, const Json& permissions) {
    const auto& rights = grantCommandRights();
    const auto found = rights.find(commandKind);
    if (found == rights.end()) return false;
    const Json* section = findMember(permissions, found->second.section);
    // With "rental" holding access true and edit true, "rental.close.v3" is allowed; with access
    // false it is not, whatever edit says.
    return section && section->is_object() && grantRightIsTrue(*section, "access") &&
           grantRightIsTrue(*section, found->second.right);
}

}  // namespace nurv
