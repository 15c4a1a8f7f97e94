#pragma once
// The forms of the two document dialogs: the contract profile editor (name,
// active flag, parameters with default values, the terms block) and the
// document rule of one category (flags, profile, per-category values). Both
// start from a copy and give back a freshly written object, or a message.

#include "core/base/json.h"
#include "rentals/tariffs/documents/contract_rule_profiles.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// One parameter row: a code and a value.
struct ContractParameterRow {
    std::string code;
    std::string value;
};

inline constexpr const char* kCustomParameterChoice = "__custom__";

struct ContractProfileEditorState {
    std::string name;
    std::string terms;
    bool active = true;
    std::vector<ContractParameterRow> rows;
    std::string errorText;
};

// "rdp_" + 32 hexadecimal digits.
std::string newContractProfileId();
ContractProfileEditorState initContractProfileEditor(const std::optional<Json>& profile);
// The known codes no row has yet, in their order (the add menu).
std::vector<std::string> addableContractParameters(const ContractProfileEditorState& state);
// The add menu's action: kCustomParameterChoice adds an empty code.
void addContractParameter(ContractProfileEditorState& state, const std::string& choice);
// The profile written fresh, or none with the error text set. `newId` gives
// the id of a new profile (empty: newContractProfileId).
std::optional<Json> saveContractProfileEdit(ContractProfileEditorState& state, const std::optional<Json>& profile,
                                            const std::function<std::string()>& newId = {});

struct CategoryDocumentRuleDialogState {
    bool documentsEnabled = false;
    bool signatureRequired = false;
    bool qrShownAutomatically = true;
    bool handoverBlocked = false;
    bool passportScanRequired = false;
    std::string profileId;
    std::vector<ContractParameterRow> rows;
    std::string errorText;
};

// The profiles must not be empty.
CategoryDocumentRuleDialogState initCategoryDocumentRule(const std::vector<Json>& profiles,
                                                         const std::optional<Json>& rule);
// The profile of the id, else the first.
const Json& selectedRuleProfile(const CategoryDocumentRuleDialogState& state, const std::vector<Json>& profiles);
// Rows rebuilt empty from the chosen profile's defaults; an empty choice is
// ignored.
void changeRuleProfile(CategoryDocumentRuleDialogState& state, const std::vector<Json>& profiles,
                       const std::string& profileId);
// The rule written fresh, or none with the error text set.
std::optional<Json> completeCategoryDocumentRule(CategoryDocumentRuleDialogState& state, const std::string& categoryId,
                                                 const std::vector<Json>& profiles);

}  // namespace nurv
