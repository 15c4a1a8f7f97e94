#pragma once
// The filter drop-down of list screens: its entries and what a choice
// passes on.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct FilterChoiceOptions {
    std::string currentValue;  // "" for all
    std::string allLabel;      // "Все точки"
    std::vector<std::string> optionValues;
    std::map<std::string, std::string> optionLabels;  // a value without a label shows itself
    std::function<void(const std::string& value)> onChanged;
};

struct FilterChoiceEntry {
    std::string value;
    std::string label;
};

// The all-entry (value "") first, then one entry per option value in order.
std::vector<FilterChoiceEntry> filterChoiceEntries(const FilterChoiceOptions& options);

// Calls the change callback (when set) with the chosen value, the empty
// text when the choice carries none.
void chooseFilterChoice(const FilterChoiceOptions& options, const std::optional<std::string>& chosenValue);

}  // namespace nurv
