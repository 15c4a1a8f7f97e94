/*
 * Registers a callback that pairs each toolbar widget with its description, keeping the given
 * order, and nests the widgets in an editor inside a box; the editor is created without a parent
 * and the box's scroll area adopts it.
 */
#include "navigation/frame/section_toolbar_arranger.h"

#include "navigation/frame/section_toolbar_box.h"
#include "navigation/frame/toolbar_editor.h"
#include "ui/kit/section_toolbar.h"

namespace nurv {

void installWorkspaceToolbarArranger() {
    installSectionToolbarArranger([](const QString& toolbarId, std::vector<QWidget*> items, QWidget* parent) {
        std::vector<ToolbarElement> elements;
        elements.reserve(items.size());
        for (QWidget* item : items) elements.push_back({describeToolbarWidget(item), item});
        const std::string id = toolbarId.toStdString();
        auto* editor = new ToolbarEditor(id + "_items", std::move(elements));
        return static_cast<QWidget*>(new SectionToolbarBox(id, editor, parent));
    });
}

}  // namespace nurv
