#pragma once
// The rights the stand-in asks of the sender of an operation, as the
// organisation's server asks them: each business operation kind and each
// pushed entity type belongs to a section of the rights matrix and needs one
// right of it (a new record "create", a change "edit", a removal "delete"),
// read from the permissions text the stand-in serves for the account, with
// the desk's own reading of it. A partner has no section; an empty role (an
// operation applied without a signed-in sender, never one of the routes)
// passes the rights. A kind or type of no rule is refused.

#include "standin_operation_support.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::standin {

enum class SectionRight { access, create, edit, delete_ };

struct OperationRight {
    std::string_view section;  // key of the rights matrix
    SectionRight right;
};

// The right a business operation kind needs; none for a kind without a rule
// (refused; every kind the stand-in carries out has one).
std::optional<OperationRight> operationKindRight(std::string_view kind);
// The section a pushed entity type belongs to; none for a type of no section
// (the home page's tasks) or of no rule.
std::optional<std::string_view> pushedEntitySection(std::string_view type);
// Every entity type a desk may push, in table order; a pushed row of any
// other type is refused.
std::vector<std::string> pushedEntityTypes();

// Whether the actor's served rights grant `right` (the desk's reading of
// the permissions text); an empty role is granted nothing.
bool hasSectionRight(const OperationActor& actor, const OperationRight& right);
// The refusal the stand-in gives for a missing right: "Нет права «…»".
StandinRefusal sectionRightRefusal(const OperationRight& right);
// Refuses with "section_permission_denied" (a StandinRefusal) when the actor
// lacks `right` of `section`.
void requireSectionRight(const OperationActor& actor, const OperationRight& right);
// The business operation of `kind`: its right, "create" turned into "edit"
// when the record the payload names under `id_key` of the kind exists; a
// kind without a rule is refused whoever sends it.
void requireOperationKindRight(const StandinState& state, const OperationActor& actor, std::string_view kind,
                               const Json& payload);
// The refusal of a pushed entity event the actor may not make, judged as
// the desk judges the change it carries: a new record needs "create", a
// change of a stored one "edit", a delete "delete"; a cash income (new or
// changed) is the administrators'; a row of a closed shift keeps its money
// (no delete, no new row there, no change of a money member) whoever sends
// it; a rental is only changed (created by its operation, deleted through
// the deletion route); a type without a rule is refused. None when it may.
// An empty role (no signed-in sender) is judged by the rows' own rules only.
std::optional<StandinRefusal> pushedEventRefusal(const StandinState& state, const OperationActor& actor,
                                                 const std::string& type, const std::string& id,
                                                 const std::string& operation, const Json& payload);

}  // namespace nurv::standin
