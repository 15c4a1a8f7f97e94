#pragma once
// The vocabulary of the contract templates ({{code}} variables and
// {{#name}} … {{/name}} sections), the labels of the variables and profile
// parameters, and the preview of a contract filled with sample data.

#include "core/base/json.h"
#include "rentals/tariffs/documents/contract_rule_profiles.h"

#include <string>
#include <vector>

namespace nurv {

// The rental's variables offered with the base template, in order.
const std::vector<std::string>& rentalContractVariableCodes();
// The item variables offered with a profile's terms, in order.
const std::vector<std::string>& itemContractVariableCodes();
// The seven known parameter codes, in order.
const std::vector<std::string>& knownContractParameterCodes();
bool isKnownContractParameter(const std::string& code);
// "^[a-z][a-z0-9_]{0,63}$".
bool isContractParameterCode(const std::string& code);
// The label of a variable, else of a parameter, else "Дополнительный параметр".
std::string contractVariableLabel(const std::string& code);
// The preview's sample values in table order; `category_name` is the
// category title given.
TextMap contractSampleValues(const std::string& categoryTitle);

// Base and terms trimmed and joined by a blank line (an empty part left
// out); samples, then defaults, then overrides fill the variables; section
// tags removed; the variables left shown as ‹label›.
std::string renderContractPreview(const std::string& baseTemplate, const TextMap& profileDefaults,
                                  const TextMap& sampleValues, const TextMap& categoryOverrides,
                                  const std::string& profileTerms);

// One choice of the preview.
struct CategoryRuleOverrides {
    std::string label;
    std::string profileId;
    std::string categoryTitle;
    TextMap overrides;
};
// The rules that are on with a known profile; without any, one choice per
// profile with an id.
std::vector<CategoryRuleOverrides> contractPreviewChoices(const std::vector<Json>& profiles,
                                                          const std::vector<Json>& rules,
                                                          const std::vector<IdTitleOption>& options);
// The option's title, else the id when not empty, else "Категория проката".
std::string previewCategoryTitle(const std::vector<IdTitleOption>& options, const std::string& categoryId);
// The preview of the choice at the index (the first when out of range; the
// base text alone without choices).
std::string contractPreviewText(const std::string& baseTemplate, const std::vector<Json>& profiles,
                                const std::vector<CategoryRuleOverrides>& choices, int index);

inline constexpr const char* kEmptyContractPreviewText =
    "Текст договора пока пуст. Заполни базовый договор или условия профиля.";

}  // namespace nurv
