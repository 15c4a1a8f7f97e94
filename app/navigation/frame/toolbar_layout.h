#pragma once
// How a section toolbar's elements follow the layout: their stored
// identities (panel ids from the element's kind key), the order and
// visibility the scope's overrides give them, and the sizes the editor's
// drags store. A removed button keeps its action; it is only not shown.

#include "navigation/frame/workspace_layout_scope.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// One fixed word per element type enters the panel ids; stored layouts
// refer to them, so they never change (the words are the toolbar kit's).
using ToolbarElementKind = ToolbarItemKind;

struct ToolbarElementDescription {
    ToolbarElementKind kind = ToolbarElementKind::button;
    std::string text;  // the button's label, the field's caption, the label's text, the metric's label
};

std::string toolbarElementTypeName(ToolbarElementKind kind);
// The element's kind and naming text as the toolbar kit marked the widget.
ToolbarElementDescription describeToolbarWidget(const QWidget* widget);
// "button:" + label, "divider:" + position, "field:" + caption, "label:" +
// text, "metric:" + label; other types: type name + ":" + position.
std::string toolbarElementKindKey(const ToolbarElementDescription& element, std::size_t position);
// What the drag label shows: the text; "Разделитель"; "Внутренний блок".
std::string toolbarElementLabel(const ToolbarElementDescription& element);

// 32-bit FNV-1a over the UTF-16 code units of the text (each unit XORed
// whole), from the offset basis 2166136261 with the prime 16777619.
std::uint32_t fnv1aUtf16(const std::string& utf8);
// The hash as 8 lower-case hexadecimal digits with leading zeros.
std::string toolbarHashText(std::uint32_t hash);

// normalised(group id + "_" + type name + "_" + 8 lower-case hex digits of
// the kind key's hash); normalised: lower-case, runs outside [a-z0-9_] one
// "_", "panel_" in front unless it starts with a letter, at most 64.
std::string toolbarElementPanelId(const std::string& groupId, const ToolbarElementDescription& element,
                                  std::size_t position);
// normalised(group id + "_item_" + position): names the handles' keys.
std::string toolbarElementSlotId(const std::string& groupId, std::size_t position);

struct ToolbarEntry {
    std::size_t position = 0;
    std::string label;
    std::string slotId;
    std::string panelId;
    bool isButton = false;
};

struct ToolbarEntries {
    std::vector<ToolbarEntry> shown;          // in display order
    std::vector<ToolbarEntry> hiddenButtons;  // offered by "Добавить кнопку"
};

// The entries sorted as blocks are (override order unless 100, else 200 +
// position); an override with visible false hides its entry. No scope:
// everything in its own order.
ToolbarEntries arrangeToolbarEntries(const WorkspaceLayoutScope* scope, const std::string& groupId,
                                     const std::vector<ToolbarElementDescription>& elements);

// Hides the button (its order kept, 100 without override; sizes kept).
void hideToolbarButton(WorkspaceLayoutScope& scope, const std::string& panelId);
// Shows it again at its natural place (order 100; sizes kept).
void restoreToolbarButton(WorkspaceLayoutScope& scope, const std::string& panelId);
// The element's order for a reset or a drag: the override's, else 100.
int toolbarElementOrder(const WorkspaceLayoutScope& scope, const std::string& panelId);

// An element's dragged size: (current + drag) / reference × 10000, rounded,
// 100..9999 (a dragged element is always explicit).
int draggedToolbarElementSize(double current, double drag, double reference);
// The whole toolbar's dragged width (100..10000) and height (100..9999).
int draggedToolbarWidth(double current, double dx, double available);
int draggedToolbarHeight(double current, double dy, double windowHeight);

}  // namespace nurv
