/*
 * Builds the entries of a filter drop-down and forwards a choice to the callback, with the empty
 * text standing for "all" in both directions.
 */
#include "sync/list_components/filter_choice.h"

namespace nurv {

std::vector<FilterChoiceEntry> filterChoiceEntries(const FilterChoiceOptions& options) {
    std::vector<FilterChoiceEntry> entries;
    entries.reserve(options.optionValues.size() + 1);
    entries.push_back({"", options.allLabel});
    for (const std::string& value : options.optionValues) {
        const auto label = options.optionLabels.find(value);
        // Just a missing key falls back to the value; a label stored as empty text is shown empty.
        entries.push_back({value, label == options.optionLabels.end() ? value : label->second});
    }
    return entries;
}

void chooseFilterChoice(const FilterChoiceOptions& options, const std::optional<std::string>& chosenValue) {
    if (options.onChanged) options.onChanged(chosenValue.value_or(std::string()));
}

}  // namespace nurv
