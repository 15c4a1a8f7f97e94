/*
 * Works out what the editor panels may show and allow from plain inputs, touching no widget and
 * keeping nothing between calls. In sparePartEditorState later fields are built from earlier ones,
 * so the order of the assignments matters. A category missing from the list is replaced for a
 * spare part but kept as an extra choice for a service.
 */
#include "ui/catalog/catalog_item_editors.h"

#include <algorithm>

namespace nurv {

std::vector<std::string> serviceCategoryChoices(const std::vector<std::string>& names, const std::string& current) {
    std::vector<std::string> choices = names;
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end()) choices.push_back(current);
    return choices;
}

std::string sparePartShownCategory(const std::string& category, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), category) != names.end() ? category : std::string(kNoPartCategory);
}

SparePartEditorState sparePartEditorState(const SparePartEditorInputs& inputs) {
    SparePartEditorState state;
    state.isNew = !inputs.editedPartId.has_value();
    state.writable = state.isNew ? inputs.mayCreateParts : inputs.mayEditParts;
    // With no points there is nothing to choose, so saving is not held up; with two points and
    // none chosen, it is.
    const bool pointReady = inputs.points.empty() || inputs.chosenPointId.has_value();
    state.saveEnabled = !inputs.busy && state.writable && pointReady;
    state.newActionEnabled = !inputs.busy && inputs.mayCreateParts;
    state.pointSelectShown = !inputs.points.empty();
    state.pointSelectEnabled = state.pointSelectShown && !inputs.busy && state.writable && state.isNew;
    state.pointNoteShown = state.pointSelectShown && !inputs.chosenPointId.has_value();
    state.fieldsEnabled = !inputs.busy && state.writable;
    const bool mayCount = inputs.administrator && inputs.mayEditParts;
    state.quantityEnabled = state.fieldsEnabled && mayCount && state.isNew;
    // Leaves busy out, so the note does not come and go while the fields are locked for a moment.
    state.quantityNoteShown = !(state.isNew && mayCount);
    state.shownCategory = sparePartShownCategory(inputs.texts.category, inputs.categoryNames);
    state.categoryKey = "part-category-" + state.shownCategory;
    state.submitLabel = !state.writable ? "Только просмотр" : state.isNew ? "Добавить запчасть" : "Сохранить запчасть";
    state.title = state.isNew ? "Новая запчасть" : "Запчасть";
    return state;
}

}  // namespace nurv
