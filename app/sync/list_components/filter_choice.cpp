#include "sync/list_components/filter_choice.h"

namespace nurv {

std::vector<FilterChoiceEntry> filterChoiceEntries(const FilterChoiceSpec& spec) {
    std::vector<FilterChoiceEntry> entries;
    entries.reserve(spec.optionValues.size() + 1);
    entries.push_back({"", spec.allLabel});
    for (const std::string& value : spec.optionValues) {
        const auto label = spec.optionLabels.find(value);
        entries.push_back({value, label == spec.optionLabels.end() ? value : label->second});
    }
    return entries;
}

std::optional<std::size_t> filterChoiceSelectedIndex(const FilterChoiceSpec& spec) {
    const std::vector<FilterChoiceEntry> entries = filterChoiceEntries(spec);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == spec.currentValue) return i;
    }
    return std::nullopt;
}

void chooseFilterChoice(const FilterChoiceSpec& spec, const std::optional<std::string>& chosenValue) {
    if (spec.onChanged) spec.onChanged(chosenValue.value_or(std::string()));
}

}  // namespace nurv
