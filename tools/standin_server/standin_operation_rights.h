#pragma once
// The rights the stand-in asks of the sender of an operation, as the
// organisation's server asks them: each business operation kind and each
// pushed entity type belongs to a section of the rights matrix and needs one
// right of it (a new record "create", a change "edit", a removal "delete"),
// read from the permissions text the stand-in serves for the account, with
// the desk's own reading of it. A partner has no section; an empty role (an
// operation applied without a signed-in sender) passes.

#include "standin_operation_support.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv::standin {

enum class SectionRight { access, create, edit, delete_ };

struct OperationRight {
    std::string_view section;  // key of the rights matrix
    SectionRight right;
};

// The right a business operation kind needs; none for a kind of no section
// (every kind the stand-in carries out has one).
std::optional<OperationRight> operationKindRight(std::string_view kind);
// The section a pushed entity type belongs to; none for a type of no section
// (the home page's tasks).
std::optional<std::string_view> pushedEntitySection(std::string_view type);

// Refuses with "section_permission_denied" (a StandinRefusal) when the actor
// lacks `right` of `section`.
void requireSectionRight(const OperationActor& actor, const OperationRight& right);
// The business operation of `kind`: its right, "create" turned into "edit"
// when the record the payload names under `id_key` of the kind exists.
void requireOperationKindRight(const StandinState& state, const OperationActor& actor, std::string_view kind,
                               const Json& payload);
// The refusal of a pushed entity event the actor may not make (a new record
// needs "create", a change of a stored one "edit", a delete "delete"); none
// when it may.
std::optional<StandinRefusal> pushedEventRefusal(const StandinState& state, const OperationActor& actor,
                                                 const std::string& type, const std::string& id,
                                                 const std::string& operation);

}  // namespace nurv::standin
