#include "sync/screens/filter_choice_dropdown.h"

#include "core/base/text.h"

namespace nurv {

namespace {

std::vector<ChoiceOption> choiceOptionsOf(const FilterChoiceOptions& options) {
    std::vector<ChoiceOption> choices;
    for (const FilterChoiceEntry& entry : filterChoiceEntries(options)) {
        choices.push_back({toQString(entry.value), toQString(entry.label)});
    }
    return choices;
}

}  // namespace

FilterChoiceDropdown::FilterChoiceDropdown(const FilterChoiceOptions& options, int width, QWidget* parent)
    : ListFilterDropdown(
          toQString(options.currentValue), choiceOptionsOf(options),
          [options](const QString& value) {
              chooseFilterChoice(options, value.isNull() ? std::nullopt : std::optional(toStdString(value)));
          },
          true, width, parent) {}

}  // namespace nurv
