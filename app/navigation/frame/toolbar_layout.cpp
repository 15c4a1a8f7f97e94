#include "navigation/frame/toolbar_layout.h"

#include "core/base/text.h"

#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

// Each run of bytes outside [a-z0-9_] becomes one "_" (a layout query asks
// for every entry's ids, so this runs on each of them: no regular expression).
std::string normalisedToolbarId(const std::string& text) {
    std::string id;
    bool inRun = false;
    for (const char c : toLowerText(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            id += c;
            inRun = false;
        } else if (!inRun) {
            id += '_';
            inRun = true;
        }
    }
    if (id.empty() || id[0] < 'a' || id[0] > 'z') id = "panel_" + id;
    if (id.size() > 64) id.resize(64);
    return id;
}

int scaledClamp(double value, double reference, long highest, int fallback) {
    if (!(reference > 0)) return fallback;
    return static_cast<int>(std::clamp(std::lround(value / reference * 10000.0), 100L, highest));
}

}  // namespace

std::string toolbarElementTypeName(ToolbarElementKind kind) { return toolbarItemKindName(kind).toStdString(); }

ToolbarElementDescription describeToolbarWidget(const QWidget* widget) {
    return {toolbarItemKindOf(widget), toolbarItemTextOf(widget).toStdString()};
}

std::string toolbarElementKindKey(const ToolbarElementDescription& element, std::size_t position) {
    switch (element.kind) {
        case ToolbarElementKind::button:
        case ToolbarElementKind::field:
        case ToolbarElementKind::label:
        case ToolbarElementKind::metric:
            return toolbarElementTypeName(element.kind) + ":" + element.text;
        default:
            return toolbarElementTypeName(element.kind) + ":" + std::to_string(position);
    }
}

std::string toolbarElementLabel(const ToolbarElementDescription& element) {
    switch (element.kind) {
        case ToolbarElementKind::button:
        case ToolbarElementKind::field:
        case ToolbarElementKind::label:
        case ToolbarElementKind::metric:
            return element.text;
        case ToolbarElementKind::divider:
            return "Разделитель";
        default:
            return "Внутренний блок";
    }
}

std::uint32_t fnv1aUtf16(const std::string& utf8) {
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : QString::fromStdString(utf8)) {
        hash ^= static_cast<std::uint32_t>(unit.unicode());
        hash *= 16777619u;
    }
    return hash;
}

std::string toolbarHashText(std::uint32_t hash) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return hex;
}

std::string toolbarElementPanelId(const std::string& groupId, const ToolbarElementDescription& element,
                                  std::size_t position) {
    return normalisedToolbarId(groupId + "_" + toolbarElementTypeName(element.kind) + "_" +
                               toolbarHashText(fnv1aUtf16(toolbarElementKindKey(element, position))));
}

std::string toolbarElementSlotId(const std::string& groupId, std::size_t position) {
    return normalisedToolbarId(groupId + "_item_" + std::to_string(position));
}

ToolbarEntries arrangeToolbarEntries(const WorkspaceLayoutScope* scope, const std::string& groupId,
                                     const std::vector<ToolbarElementDescription>& elements) {
    std::vector<ToolbarEntry> entries;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        entries.push_back({i, toolbarElementLabel(elements[i]), toolbarElementSlotId(groupId, i),
                           toolbarElementPanelId(groupId, elements[i], i),
                           elements[i].kind == ToolbarElementKind::button});
        ids.push_back(entries.back().panelId);
    }
    ToolbarEntries result;
    for (const std::size_t at : sortPanelsByOverride(scope, ids)) {
        const std::optional<PanelOverride> panel = scope ? scope->findPanelOverride(ids[at]) : std::nullopt;
        if (panel && !panel->visible) {
            if (entries[at].isButton) result.hiddenButtons.push_back(entries[at]);
        } else {
            result.shown.push_back(entries[at]);
        }
    }
    return result;
}

int toolbarElementOrder(const WorkspaceLayoutScope& scope, const std::string& panelId) {
    const std::optional<PanelOverride> panel = scope.findPanelOverride(panelId);
    return panel ? panel->order : 100;
}

void hideToolbarButton(WorkspaceLayoutScope& scope, const std::string& panelId) {
    scope.savePanelOverride(panelId, toolbarElementOrder(scope, panelId), std::nullopt, std::nullopt, false);
}

void restoreToolbarButton(WorkspaceLayoutScope& scope, const std::string& panelId) {
    scope.savePanelOverride(panelId, 100, std::nullopt, std::nullopt, true);
}

int draggedToolbarElementSize(double current, double drag, double reference) {
    return scaledClamp(current + drag, reference, 9999L, 9999);
}

int draggedToolbarWidth(double current, double dx, double available) {
    return scaledClamp(current + dx, available, 10000L, 10000);
}

int draggedToolbarHeight(double current, double dy, double windowHeight) {
    return scaledClamp(current + dy, windowHeight, 9999L, 9999);
}

}  // namespace nurv
