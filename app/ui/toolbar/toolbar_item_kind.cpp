/*
 * Stores a toolbar element's kind and text as dynamic properties on the widget and reads them
 * back. One table serves both directions, so a word written by the setter resolves to the same
 * kind later.
 */
#include "ui/toolbar/toolbar_item_kind.h"

#include <QWidget>

#include <array>
#include <utility>

namespace nurv {

namespace {

// A new kind needs a pair here and a larger array size; without the pair it is written as "block"
// and reads back as that.
constexpr std::array<std::pair<ToolbarItemKind, const char*>, 11> kKindWords{{
    {ToolbarItemKind::button, "button"},
    {ToolbarItemKind::divider, "divider"},
    {ToolbarItemKind::field, "field"},
    {ToolbarItemKind::label, "label"},
    {ToolbarItemKind::metric, "metric"},
    {ToolbarItemKind::search, "search"},
    {ToolbarItemKind::dropdown, "dropdown"},
    {ToolbarItemKind::filter, "filter"},
    {ToolbarItemKind::date, "date"},
    {ToolbarItemKind::toggle, "toggle"},
    {ToolbarItemKind::block, "block"},
}};

}  // namespace

QString toolbarItemKindName(ToolbarItemKind kind) {
    for (const auto& [value, word] : kKindWords) {
        if (value == kind) return QString::fromLatin1(word);
    }
    return QStringLiteral("block");
}

// Replaces both properties on each call, so leaving out the text clears an earlier one.
void setToolbarItemKind(QWidget* item, ToolbarItemKind kind, const QString& text) {
    item->setProperty("toolbarItemKind", toolbarItemKindName(kind));
    item->setProperty("toolbarItemText", text);
}

ToolbarItemKind toolbarItemKindOf(const QWidget* item) {
    const QString word = item->property("toolbarItemKind").toString();
    for (const auto& [value, name] : kKindWords) {
        if (word == QLatin1String(name)) return value;
    }
    return ToolbarItemKind::block;
}

QString toolbarItemTextOf(const QWidget* item) { return item->property("toolbarItemText").toString(); }

}  // namespace nurv
