/*
 * Chooses and builds the navigation column of the wider layouts. buildSidebarSectionList returns
 * the cards of editingList while the layout editor is open, and otherwise a TaskNavigationMenu
 * filled from the inputs and services. The two builder functions at the end wrap this choice and
 * the compact tab bar as callables, which make a new widget on each call. Widgets are not updated
 * in place here: what they show is fixed by the inputs they were built from.
 */
#include "navigation/rail/sidebar_section_list.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "navigation/layout/layout_navigation.h"
#include "navigation/layout/menu_layout_operations.h"
#include "navigation/rail/menu_entry_rules.h"
#include "navigation/rail/section_tabs_bar.h"
#include "navigation/rail/task_navigation_menu.h"
#include "ui/kit/reorderable_list.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// A card of the editing list; a tap opens its entry unless busy.
class SidebarEditingCard : public QFrame {
public:
    SidebarEditingCard(std::function<void()> tap) : tap_(std::move(tap)) {}

protected:
    // An empty tap is allowed and makes the card inert, which is how folder cards ignore clicks.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && tap_) tap_();
    }

private:
    std::function<void()> tap_;
};

// The column with its line on the right.
class SidebarEditingColumn : public QWidget {
protected:
    // The line is the last pixel column, at x 239 for a width of 240. The layout of the column
    // keeps a right margin of 1 so that its children do not cover it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentAppColors().surfaceSubtle);
        p.fillRect(QRect(width() - 1, 0, 1, height()), currentAppColors().border);
    }
};

// Builds one card for each id of sidebarEditingEntries, in that order. The id order, the card
// order and the positions reported by the list must agree, or a drag would move the wrong section.
QWidget* editingList(const SectionNavigationInputs& inputs) {
    const AppColors& c = currentAppColors();
    const UiLayoutProfile& profile = *inputs.layout;
    const bool folders = !profile.sectionFolders().empty();
    const std::vector<std::string> ids = sidebarEditingEntries(inputs);
    auto* column = new SidebarEditingColumn;
    column->setObjectName(QStringLiteral("sidebar_section_list_editing"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(folders ? QStringLiteral("☰ — ПОРЯДОК. ПАПКИ — В ОКНЕ «РАЗДЕЛЫ И ПОДРАЗДЕЛЫ»")
                                       : QStringLiteral("ПЕРЕТАЩИТЕ РАЗДЕЛЫ ЗА ☰"));
    heading->setWordWrap(true);
    heading->setContentsMargins(12, 12, 12, 6);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 900;")
                               .arg(c.primaryStrong.name(), folders ? QStringLiteral("10") : QStringLiteral("11")));
    layout->addWidget(heading);
    // The column outlives this call, so inputs and ids are copied into the callback. Its copy of
    // ids never changes: after a move, a list built anew from the new layout is needed for
    // positions to match again.
    auto* list = new ReorderableList(Qt::Vertical, [inputs, ids](int from, int to) {
        if (inputs.applyVisibleSectionOrder)
            inputs.applyVisibleSectionOrder(moveListEntry(ids, std::size_t(from), std::size_t(to)));
    });
    list->setObjectName(QStringLiteral("editable_windows_sidebar_sections"));
    list->setContentsMargins(8, 4, 8, 12);
    const std::set<std::string> allowed = allowedSectionKeys(inputs);
    for (const std::string& id : ids) {
        const std::optional<SectionFolder> folder = findSectionFolder(profile, id);
        std::vector<std::string> members;
        // Only members that are allowed and visible in the menu are kept. The same list decides
        // the highlight and the number in the subtitle.
        if (folder) {
            for (const std::string& m : visibleFolderSections(profile, id, allowed)) {
                if (isMenuEntryVisible(inputs, m)) members.push_back(m);
            }
        }
        // Empty for a folder or a custom section, so the title and icon below must do without it.
        const std::optional<NavigationItem> item = navigationItemForKey(id);
        bool selected = false;
        std::string title;
        if (folder) {
            selected = std::any_of(members.begin(), members.end(),
                                   [&](const std::string& m) { return isNavigationEntrySelected(inputs, m); });
            title = folder->title;
        } else {
            selected = isNavigationEntrySelected(inputs, id);
            // Follows the rule of SectionTabsBar::entryTab: with folders, or for a custom section,
            // the layout names the entry; otherwise the section's own title in the layout wins
            // over the built-in one.
            if (folders || !item)
                title = layoutEntryTitle(profile, id);
            else
                title = profile.sectionTitle(id).value_or(item->title);
        }
        std::function<void()> tap;
        // A folder has nothing to open, so its tap stays empty. For the others busy is read from
        // the copied inputs, which means its value when the list was built.
        if (!folder)
            tap = [inputs, id] {
                if (!inputs.busy) openNavigationEntry(inputs, id);
            };
        auto* card = new SidebarEditingCard(tap);
        card->setObjectName(QStringLiteral("editable_sidebar_section_") + QString::fromStdString(id));
        // Selection shows as a light tint of the primary colour at 18 percent, while an unselected
        // card is a denser surface colour at 74 percent. The alpha reaches the style sheet through
        // HexArgb below.
        QColor fill = selected ? c.primary : c.surface;
        fill.setAlphaF(selected ? 0.18 : 0.74);
        card->setStyleSheet(
            QStringLiteral("QFrame#editable_sidebar_section_%1 { background: %2; border-radius: 10px; }")
                .arg(QString::fromStdString(id), fill.name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(4, 4, 10, 4);
        row->setSpacing(6);
        QLabel* grip = drawnIconLabel(appDragIcon(), c.primaryStrong, 18, nullptr,
                                      QStringLiteral("drag_sidebar_section_") + QString::fromStdString(id));
        grip->setFixedSize(28, 30);
        row->addWidget(grip);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* titleLabel = new QLabel(QString::fromStdString(title));
        titleLabel->setObjectName(QStringLiteral("editable_sidebar_section_title"));
        titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.text.name()));
        texts->addWidget(titleLabel);
        // The subtitle counts the members kept above, not the whole folder: with five members of
        // which three are visible, it is made for 3.
        if (folder) {
            auto* subtitle = new QLabel(QString::fromStdString(folderMemberCountText(members.size())));
            subtitle->setObjectName(QStringLiteral("editable_sidebar_section_subtitle"));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        // A folder has the fixed grid icon; a single entry uses the same lookup as the rail, so
        // both modes show the same icon for a key.
        row->addWidget(drawnIconLabel(folder ? appIconNamed(QStringLiteral("grid_view"))
                                             : navigationEntryIcon(id, item ? item->icon : std::string()),
                                      c.text, 17));
        // The card is the item that moves and the grip is passed as its handle, so both must
        // belong to the same entry.
        list->addItem(card, grip, 6);
    }
    layout->addWidget(list, 1);
    return column;
}

}  // namespace

// Hands over the noun forms that go with 1, 2 and 5 in Russian and leaves the choice to
// russianCount.
std::string folderMemberCountText(std::size_t count) {
    return russianCount(static_cast<long long>(count), "подраздел", "подраздела", "подразделов");
}

// Editing needs both the open editor and a layout; without a layout the rail is built even while
// the editor is open. The rail dereferences store and clock, so both must be set before normal
// mode is used. The editing list uses neither.
QWidget* buildSidebarSectionList(const SectionNavigationInputs& inputs, const SidebarServices& services) {
    if (inputs.editorOpen && inputs.layout != nullptr) return editingList(inputs);
    TaskNavigationMenuOptions options;
    options.entries = sidebarNavigationEntries(inputs);
    options.expandedWidth = inputs.sidebarWidthPixels;
    options.showTransientMessage = services.showTransientMessage;
    options.fills = inputs.fills;
    return new TaskNavigationMenu(std::move(options), *services.store, *services.clock);
}

SectionNavigationBuilder sidebarSectionListBuilder(SidebarServices services) {
    // The services are copied into the builder, so it can be called again after this function has
    // returned. The copy still points at the same store and clock, which must outlive the
    // builder's use.
    return [services](const SectionNavigationInputs& inputs) { return buildSidebarSectionList(inputs, services); };
}

SectionNavigationBuilder sectionTabsBarBuilder() {
    return [](const SectionNavigationInputs& inputs) -> QWidget* { return new SectionTabsBar(inputs); };
}

}  // namespace nurv
