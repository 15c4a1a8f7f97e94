/*
 * Supports editing a user's section rights as a matrix from section key to rights. A matrix is
 * built from a permissions text, changed one section at a time by setSectionRight, and turned into
 * server rows by permissionRowsForServer. Both of the latter apply the special rules for the shop
 * and the control sections. rightsMatrixAsSent shows a matrix as those rules leave it, and
 * sameSectionRights compares two of them.
 */
#include "session/access/section_rights_matrix.h"

#include "core/base/text.h"
#include "session/records/role_words.h"

#include <algorithm>

namespace nurv {

// Copies the catalog into owned strings on the first call; later calls return the same list in
// catalog order.
const std::vector<RightsSection>& rightsSectionList() {
    static const std::vector<RightsSection> list = [] {
        std::vector<RightsSection> out;
        for (const PermissionSection& section : permissionSections())
            out.push_back({std::string(section.key), std::string(section.label)});
        return out;
    }();
    return list;
}

const std::vector<std::string>& controlCentreSectionKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const PermissionSection& section : permissionSections())
            if (section.control) out.emplace_back(section.key);
        return out;
    }();
    return keys;
}

bool isControlCentreSectionKey(std::string_view key) {
    const std::vector<std::string>& keys = controlCentreSectionKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The result has an entry for each catalog section, also for those the text does not mention, with
// the parser's defaults filled in.
SectionRightsMatrix rightsMatrixFromPermissions(std::string_view permissionsText) {
    const SectionPermissionMap map = parseSectionPermissions(permissionsText);
    SectionRightsMatrix matrix;
    const auto& sections = permissionSections();
    for (std::size_t i = 0; i < sections.size(); ++i) matrix[std::string(sections[i].key)] = map.at(i);
    return matrix;
}

// A section missing from the matrix reads as no rights, so sparse and full matrices can be handled
// alike.
SectionPermission sectionRightOf(const SectionRightsMatrix& matrix, std::string_view key) {
    const auto found = matrix.find(key);
    return found == matrix.end() ? SectionPermission::none() : found->second;
}

SectionRightsMatrix setSectionRight(const SectionRightsMatrix& matrix, std::string_view key, SectionPermission wanted,
                                    std::string_view signedInRole) {
    // Only a super-administrator word may change rights; for any other role the caller gets an
    // unchanged copy and no error.
    if (!isSuperAdminRoleWord(signedInRole)) return matrix;
    SectionRightsMatrix out = matrix;
    SectionPermission entry;
    // Control sections know access alone, so the other wanted rights are discarded. The shop keeps
    // access and create whatever is wanted.
    if (isControlCentreSectionKey(key)) {
        entry = {wanted.access, false, false, false};
    } else if (key == "shop") {
        entry = {true, true, wanted.edit, wanted.delete_};
    } else if (wanted.access) {
        entry = {true, wanted.create, wanted.edit, wanted.delete_};
    }
    out[std::string(key)] = entry;
    return out;
}

Json permissionRowsForServer(const SectionRightsMatrix& matrix) {
    Json rows = Json::array();
    // Walks the catalog, not the matrix, so each section gets a row and keys outside the catalog
    // are not sent. Absent sections go out as explicit false, which matters because
    // permissionsTextFromRows takes a missing can_access as granted.
    for (const RightsSection& section : rightsSectionList()) {
        const SectionPermission right = sectionRightOf(matrix, section.key);
        const bool control = isControlCentreSectionKey(section.key);
        const bool shop = section.key == "shop";
        Json row = Json::object();
        row["section"] = section.key;
        row["can_access"] = shop || right.access;
        row["can_create"] = !control && (shop || right.create);
        row["can_edit"] = !control && right.edit;
        row["can_delete"] = !control && right.delete_;
        rows.push_back(std::move(row));
    }
    return rows;
}

SectionRightsMatrix rightsMatrixAsSent(const SectionRightsMatrix& matrix) {
    SectionRightsMatrix sent;
    // Reads the values back from the real rows, so the sending rules stay in one place. The const
    // lookups need all the names used here to be present; a column renamed in
    // permissionRowsForServer must be renamed here too.
    for (const Json& row : permissionRowsForServer(matrix))
        sent[row["section"].get<std::string>()] = {row["can_access"].get<bool>(), row["can_create"].get<bool>(),
                                                   row["can_edit"].get<bool>(), row["can_delete"].get<bool>()};
    return sent;
}

// Compares catalog sections only, and an absent entry equals one with all rights off.
bool sameSectionRights(const SectionRightsMatrix& a, const SectionRightsMatrix& b) {
    return std::all_of(rightsSectionList().begin(), rightsSectionList().end(), [&](const RightsSection& section) {
        return sectionRightOf(a, section.key) == sectionRightOf(b, section.key);
    });
}

std::string normaliseServerRole(std::string_view role) {
    const std::string word = toLowerText(trimText(role));
    // Tested from the highest role down, so a word that both role tests accept becomes
    // super_admin. Whatever matches nothing ends as employee.
    if (isSuperAdminRoleWord(word)) return "super_admin";
    if (isAdministratorRoleName(word)) return "admin";
    if (word == "manager" || word == "partner") return word;
    return "employee";
}

bool roleNeedsEmployee(std::string_view role) {
    std::string word = toLowerText(trimText(role));
    // Lets "super-admin" match "super_admin". Any word not listed below needs an employee, an
    // empty role included.
    std::replace(word.begin(), word.end(), '-', '_');
    return word != "partner" && word != "admin" && word != "super_admin" && word != "superadmin";
}

}  // namespace nurv
