#pragma once
// Where a new client heard of the company: the answers the chooser offers
// (the organisation's reference list through hooks the catalog fills, else
// the local list), and the text a choice gives.

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr char kReferralSourceOptionsPreference[] = "client.referral_source_options";
inline constexpr char kReferralCustomEntry[] = "Свой вариант ответа";

struct ReferralSourceOptions {
    std::vector<std::string> titles;
    std::optional<std::string> customTitle;
    // Read from the organisation's list: administrators may edit it.
    bool fromCatalog = false;
};

// The hooks of the organisation's referral_source list; without a reader
// the local list is used and no editing is offered.
struct ReferralSourceCatalogHooks {
    std::function<QCoro::Task<std::optional<ReferralSourceOptions>>()> readCatalog;
    std::function<bool()> isAdministrator;
    std::function<QCoro::Task<std::optional<ReferralSourceOptions>>()> editCatalog;
};

// The built-in list.
std::vector<std::string> defaultReferralSources();
// Each option trimmed, empty ones and exact repeats dropped, the built-in
// list when nothing is left, the custom entry appended when missing.
std::vector<std::string> normalizeReferralSourceOptions(const std::vector<std::string>& options);

// The preference's JSON list trimmed, without empty and repeated entries
// (the built-in list when nothing is left or it does not read), with the
// custom entry appended when missing.
ReferralSourceOptions localReferralSourceOptions(const std::optional<std::string>& preferenceJson);

// The catalog's options when its reader gives some, else the local list.
QCoro::Task<ReferralSourceOptions> loadReferralSourceOptions(ReferralSourceCatalogHooks hooks,
                                                             std::optional<std::string> preferenceJson);

// The edit action is offered for catalog options to an administrator.
bool referralSourceListEditable(const ReferralSourceOptions& options, const ReferralSourceCatalogHooks& hooks);

// The custom text (trimmed) when the custom entry is chosen, else the
// chosen option trimmed, else empty.
std::string chosenReferralSource(const ReferralSourceOptions& options, const std::optional<std::string>& selected,
                                 const std::string& customText);

// The choice kept after the list changed: none when it is gone.
std::optional<std::string> referralChoiceAfterEdit(const ReferralSourceOptions& options,
                                                   const std::optional<std::string>& selected);

}  // namespace nurv
