#pragma once
// The organisation's rental documents configuration as it crosses the wire
// (GET and PUT /api/rental-documents): its reading, the publish body, and
// the texts the rules screen derives from it. Profiles and rules are kept as
// whole JSON objects so that keys this client does not know survive a load
// and a publish.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/json.h"
#include "core/json/lenient_values.h"
#include "rentals/tariffs/fleet_category_options.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Text keys and text values in the object's order.
using TextMap = std::vector<std::pair<std::string, std::string>>;

struct ContractRuleProfilesDocument {
    std::int64_t revision = 0;
    std::string baseTemplate;
    std::vector<Json> profiles;
    std::vector<Json> rules;
    std::vector<IdTitleOption> options;
};

// An integer unchanged; any other value's text form read as a decimal
// integer; 0 when it is not one (null, 7.0, 7.5, a word).
std::int64_t readRevisionNumber(const Json& value);
// A deep copy through the JSON text.
Json copyJsonObject(const Json& value);
// An object's keys and values by their text form (null as empty); anything
// else gives an empty map.
TextMap toTextMap(const Json& value);
// The value under the code, or none.
std::optional<std::string> textMapValue(const TextMap& map, const std::string& code);

// Reads the document; FormatError when `profiles`, `category_rules` or
// `category_options` is present and neither null nor a list.
ContractRuleProfilesDocument readContractRuleProfiles(const Json& document);

// The PUT body in its key order; the lists deep-copied.
Json rentalDocumentsPublishRequest(std::int64_t expectedRevision, const std::string& operationId,
                                   const std::string& occurredAt, const std::string& baseTemplate,
                                   const std::vector<Json>& profiles, const std::vector<Json>& rules);

// The load failure as the rules screen shows it: the not-supported text for
// a server without the documents interface, else the generic one with the
// failure's text on the next line.
std::string rentalDocumentsLoadErrorText(const std::string& errorText);
// The same for a caught failure: the server without the documents is told
// as such, any other failure in the person's words.
std::string rentalDocumentsLoadErrorText(const std::exception_ptr& failure);
inline constexpr const char* kRentalDocumentsPublishFailureText =
    "Не удалось опубликовать правила. Проверь данные и повтори.";

// Lower-cased titles compared code unit by code unit.
bool compareOptionTitles(const IdTitleOption& a, const IdTitleOption& b);
void sortOptionsByTitle(std::vector<IdTitleOption>& options);
// Later sources replace the title of an earlier one with the same id; the
// result ordered by title.
std::vector<IdTitleOption> mergeOptionSources(const std::vector<std::vector<IdTitleOption>>& sources);
// A category with a main category: the main category's name (or its id),
// " → " and the title; otherwise the title.
std::string categoryDisplayTitle(const std::optional<InventoryCategoryCatalog>& catalog, const std::string& id,
                                 const std::string& title);
// The document's options, then the panel's, retitled and ordered.
std::vector<IdTitleOption> mergedCategoryOptions(const std::vector<IdTitleOption>& documentOptions,
                                                 const std::vector<IdTitleOption>& panelOptions,
                                                 const std::optional<InventoryCategoryCatalog>& catalog);
// The merged options plus one for every rule whose category no option
// names (titled with its id), ordered again.
std::vector<IdTitleOption> categoriesTabOptions(const std::vector<IdTitleOption>& merged,
                                                const std::vector<Json>& rules);

// The first profile whose `id` by text form equals the id.
const Json* findContractProfile(const std::vector<Json>& profiles, const std::string& id);
// The index of the first rule of the category, or -1.
int firstRuleIndex(const std::vector<Json>& rules, const std::string& categoryId);

// Only the value true counts: a rule is on when `enabled` is true, signs when
// on and `requires_signature` is true; QR and the handover block count only
// with the signature.
struct CategoryRuleMarks {
    bool on = false;
    bool signature = false;
    bool qr = false;
    bool blocksHandover = false;
};
CategoryRuleMarks categoryRuleMarks(const Json& rule);
// The category card's subtitle.
std::string categoryRuleSubtitle(const std::optional<Json>& rule, const std::vector<Json>& profiles);
// The profile card's subtitle: "Активен"/"Отключён", the parameter count
// and the categories that name the profile.
std::string contractProfileSubtitle(const Json& profile, const std::vector<Json>& rules,
                                    const std::vector<IdTitleOption>& options);
// "1 параметр", "3 параметра", "5 параметров".
std::string contractParameterCountText(std::int64_t count);
// `name` by text form, or the fallback when it is missing.
std::string contractProfileName(const Json& profile, const std::string& fallback = "Без названия");

}  // namespace nurv
