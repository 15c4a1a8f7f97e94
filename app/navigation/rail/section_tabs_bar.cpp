/*
 * Builds the compact layout's tab row once, in the SectionTabsBar constructor, from a copy of the
 * navigation inputs. buildPlain or buildFolders, depending on whether the layout has folders,
 * decides which ids appear and records them in editing_. In normal mode they also put the finished
 * tabs into a scrolled strip; in editing mode they get no row, and the constructor makes draggable
 * boxes from editing_ instead. entryTab and folderTab make the widgets for both modes, and their
 * clicks end in openNavigationEntry or, for a custom chip, in openCustomSection.
 */
#include "navigation/rail/section_tabs_bar.h"

#include "navigation/rail/task_navigation_menu.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"

#include "navigation/layout/layout_navigation.h"
#include "navigation/layout/menu_layout_operations.h"
#include "navigation/rail/carried_fill.h"
#include "navigation/sections/workspace_sections.h"
#include "ui/kit/reorderable_list.h"
#include "ui/theme/app_colors.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace nurv {

namespace {

QLabel* gripHandle(const QString& key) {
    QLabel* grip = drawnIconLabel(appDragIcon(), currentAppColors().primaryStrong, 18, nullptr, key);
    grip->setFixedSize(34, 30);
    return grip;
}

// Makes the tab of a key that has no built-in navigation item. The result has no parent yet; the
// layout it is added to takes it over.
QWidget* customChip(const SectionNavigationInputs& inputs, const std::string& id, const std::string& title) {
    const AppColors& c = currentAppColors();
    const bool selected = inputs.selectedCustomSection == id;
    auto* chip = new QPushButton(QString::fromStdString(title));
    chip->setObjectName(QStringLiteral("custom_section_tab_") + QString::fromStdString(id));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setEnabled(!inputs.busy);
    chip->setMinimumHeight(36);
    // The radius of 18 is half the minimum height of 36, which rounds the ends of the chip fully.
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 18px; padding: 0 14px; }")
            .arg((selected ? c.primary : c.surface).name(), (selected ? c.onPrimary : c.text).name(), c.border.name()));
    // The inputs and the id are captured by value, because the click comes long after the
    // references passed in here may have ended.
    QObject::connect(chip, &QPushButton::clicked, chip, [inputs, id] {
        if (inputs.openCustomSection) inputs.openCustomSection(id);
    });
    return chip;
}

}  // namespace

QString activeBookingBadgeText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

// The button's own text stays empty: icon, title and badge are child labels in a layout on the
// button, with a stretch on both sides to keep them centred. Colours are chosen once from the
// selected flag, so a change of selection needs a new button.
SectionNavButton::SectionNavButton(const NavigationItem& item, int badge, bool selected, bool busy,
                                   std::function<void()> action, QWidget* parent,
                                   std::shared_ptr<NavigationFillMemory> fills)
    : QPushButton(parent), selected_(selected) {
    const AppColors& c = currentAppColors();
    // The name must be set before the CarriedFill below is made, since it is passed there as the
    // key under which the fill is remembered from one button to the next.
    setObjectName(QStringLiteral("section_tab_") + QString::fromStdString(appSectionKey(item.section)));
    setMinimumSize(126, 40);
    setEnabled(!busy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addStretch(1);
    const QColor ink = selected ? c.onPrimary : c.text;
    row->addWidget(drawnIconLabel(navigationEntryIcon(appSectionKey(item.section), item.icon), ink, 16, this));
    auto* title = new QLabel(QString::fromStdString(item.title));
    title->setObjectName(QStringLiteral("section_nav_title"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; background: transparent;")
                             .arg(ink.name(), selected ? QStringLiteral("700") : QStringLiteral("500")));
    row->addWidget(title);
    // Zero or a negative count draws no pill. The object name carries the full count while the
    // text is capped: 120 shows 99+ but is named active-booking-badge-120.
    if (badge >= 1) {
        auto* pill = new QLabel(activeBookingBadgeText(badge));
        pill->setObjectName(QStringLiteral("active-booking-badge-") + QString::number(badge));
        pill->setMinimumSize(22, 22);
        pill->setAlignment(Qt::AlignCenter);
        pill->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 11px; padding: 0 6px;"
                           " font-size: 11px; font-weight: 800;")
                .arg((selected ? c.surface : c.danger).name(), (selected ? c.primaryStrong : c.onPrimary).name()));
        row->addWidget(pill);
    }
    row->addStretch(1);
    // These three colours come before the CarriedFill, which starts from rest_ and whose callback
    // reads border_.
    rest_ = selected ? c.primary : c.navItemFill;
    hover_ = selected ? c.primaryStrong : c.navItemHover;
    border_ = selected ? c.primarySoft : c.border;
    // Each new fill rewrites the whole style sheet, border included, because setStyleSheet
    // replaces the earlier one. HexArgb keeps the alpha of the fill, which a plain name() would
    // drop.
    fill_ = new CarriedFill(this, std::move(fills), objectName(), rest_, [this](const QColor& fill) {
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(fill.name(QColor::HexArgb), border_.name()));
    });
    // A selected button stays enabled, so it still gets clicks; the check on selected_ is what
    // stops the open section from being opened again.
    connect(this, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (!selected_ && isEnabled() && action) action();
    });
}

QColor SectionNavButton::fill() const { return fill_->fill(); }

void SectionNavButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    fill_->moveTo(hover_);
}

void SectionNavButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    fill_->moveTo(rest_);
}

// The two modes share the choice of entries but not the widgets. Editing mode returns early with
// the reorderable list; the rest of the body builds the normal strip.
SectionTabsBar::SectionTabsBar(SectionNavigationInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("section_tabs_bar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    const bool folders = inputs_.layout != nullptr && !inputs_.layout->sectionFolders().empty();
    if (inputs_.editorOpen) {
        // The positions refer to editing_, which holds the ids in the same order as the boxes
        // added below. The moved order goes to the callback alone; the bar does not reorder
        // editing_ itself.
        auto* list = new ReorderableList(Qt::Horizontal, [this](int from, int to) {
            if (inputs_.applyVisibleSectionOrder)
                inputs_.applyVisibleSectionOrder(moveListEntry(editing_, std::size_t(from), std::size_t(to)));
        });
        list->setObjectName(QStringLiteral("editable_windows_section_tabs"));
        list->setFixedHeight(folders ? 50 : 46);
        // With a null row the builders create no widgets and just fill editing_, which the loop
        // below then reads.
        if (folders)
            buildFolders(nullptr);
        else
            buildPlain(nullptr);
        const AppColors& c = currentAppColors();
        for (const std::string& id : editing_) {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("editable_section_tab_") + QString::fromStdString(id));
            QColor fill = c.surface;
            fill.setAlphaF(0.78);
            // The selector names this one box, so its fill and border do not spread to the grip
            // and the tab inside it. The id is therefore part of both the object name and the
            // style sheet, and the two must stay equal.
            box->setStyleSheet(QStringLiteral("QFrame#editable_section_tab_%1 { background: %2; border: 1px solid %3;"
                                              " border-radius: 10px; }")
                                   .arg(QString::fromStdString(id), fill.name(QColor::HexArgb), c.primary.name()));
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 2, 4, 2);
            row->setSpacing(0);
            QLabel* grip = gripHandle(QStringLiteral("drag_section_tab_") + QString::fromStdString(id));
            row->addWidget(grip);
            // Without folders in the layout the lookup is skipped and each id is treated as a
            // single entry.
            const std::optional<SectionFolder> folder =
                folders ? findSectionFolder(*inputs_.layout, id) : std::optional<SectionFolder>();
            row->addWidget(folder ? folderTab(*folder) : entryTab(id, folders));
            list->addItem(box, grip, 6);
        }
        outer->addWidget(list);
        return;
    }
    // The strip can grow wider than the window, so it sits in a scroll area. Only the vertical bar
    // is switched off; the horizontal one keeps Qt's default and appears when needed.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (folders)
        buildFolders(row);
    else
        buildPlain(row);
    // The stretch takes the spare width, so a few tabs stay together at the left instead of
    // spreading out.
    row->addStretch(1);
    scroll->setWidget(strip);
    outer->addWidget(scroll);
}

// Handles three cases. A key without a navigation item becomes a custom chip. With folders the
// title comes from layoutEntryTitle. Without folders the built-in title stands unless the layout
// has its own title for the section.
QWidget* SectionTabsBar::entryTab(const std::string& id, bool folderMode) {
    const std::optional<NavigationItem> item = navigationItemForKey(id);
    if (!item) return customChip(inputs_, id, layoutEntryTitle(*inputs_.layout, id));
    NavigationItem shown = *item;
    if (folderMode)
        shown.title = layoutEntryTitle(*inputs_.layout, id);
    else if (const std::optional<std::string> title = inputs_.layout->sectionTitle(id))
        shown.title = *title;
    // In plain mode the built-in section is compared directly with the selected one; in folder
    // mode the shared rule in isNavigationEntrySelected decides, as it does for the entries inside
    // folders.
    const bool selected =
        folderMode ? isNavigationEntrySelected(inputs_, id) : item->section == inputs_.selectedSection;
    const SectionNavigationInputs inputs = inputs_;
    // Only the bookings section gets the count; the others pass 0, which draws no pill. The click
    // works on copies of the inputs and the id, so it does not depend on this bar.
    return new SectionNavButton(
        shown, item->section == AppSection::bookings ? inputs_.badge : 0, selected, inputs_.busy,
        [inputs, id] { openNavigationEntry(inputs, id); }, nullptr, inputs_.fills);
}

// The folder has no selected state of its own: it is lit when one of its visible members is
// selected. With no members any_of gives false and the tab stays plain.
QWidget* SectionTabsBar::folderTab(const SectionFolder& folder) {
    const AppColors& c = currentAppColors();
    std::vector<std::string> members;
    for (const std::string& id : visibleFolderSections(*inputs_.layout, folder.id, allowedSectionKeys(inputs_))) {
        if (isMenuEntryVisible(inputs_, id)) members.push_back(id);
    }
    const bool memberSelected = std::any_of(
        members.begin(), members.end(), [&](const std::string& id) { return isNavigationEntrySelected(inputs_, id); });
    auto* tab = new QToolButton;
    tab->setObjectName(QStringLiteral("section_folder_tab_") + QString::fromStdString(folder.id));
    tab->setText(QString::fromStdString(folder.title));
    // The folder's grid before its title and a chevron after it, drawn.
    tab->setIcon(tintedIcon(appIconNamed(QStringLiteral("grid_view")), memberSelected ? c.onPrimary : c.text, 16));
    tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tab->setToolTip(QStringLiteral("Открыть папку «") + QString::fromStdString(folder.title) + QStringLiteral("»"));
    tab->setEnabled(!inputs_.busy);
    tab->setMinimumHeight(40);
    // InstantPopup opens the menu on the press itself, so the tab needs no click handler; the
    // actions of the menu do the opening.
    tab->setPopupMode(QToolButton::InstantPopup);
    tab->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 10px; font-weight: 800; padding: 0 12px; }"
                                      " QToolButton::menu-indicator { image: none; }")
                           .arg((memberSelected ? c.primary : c.surface).name(),
                                (memberSelected ? c.onPrimary : c.text).name(), c.primary.name()));
    // setMenu does not take ownership of the menu, so the tab is made its parent here and deletes
    // it.
    auto* menu = new QMenu(tab);
    for (const std::string& id : members) {
        // A custom section has no item; an empty sign then goes to navigationEntryIcon, and its
        // title still comes from the layout.
        const std::optional<NavigationItem> item = navigationItemForKey(id);
        QAction* action =
            menu->addAction(tintedIcon(navigationEntryIcon(id, item ? item->icon : std::string()), c.text, 16),
                            QString::fromStdString(layoutEntryTitle(*inputs_.layout, id)));
        action->setObjectName(QStringLiteral("section_folder_entry_") + QString::fromStdString(id));
        const SectionNavigationInputs inputs = inputs_;
        connect(action, &QAction::triggered, tab, [inputs, id] { openNavigationEntry(inputs, id); });
    }
    tab->setMenu(menu);
    return tab;
}

// Sorts the visible keys into built-in and custom ones, while editing_ keeps the layout's mixed
// order. For home, a custom section x, then cash, editing_ holds home, x, cash, but the normal row
// shows home, cash, x. A key that is neither a visible section nor a custom one is left out of
// both.
void SectionTabsBar::buildPlain(QLayout* row) {
    const std::vector<std::string> keys = visibleSectionOrder(*inputs_.layout, allowedSectionKeys(inputs_));
    std::vector<std::string> items;
    std::vector<std::string> customs;
    for (const std::string& key : keys) {
        const std::optional<NavigationItem> item = navigationItemForKey(key);
        if (item && isSectionTabVisible(inputs_, item->section)) {
            items.push_back(key);
            editing_.push_back(key);
        } else if (!item && inputs_.layout->isCustomSection(key)) {
            customs.push_back(key);
            editing_.push_back(key);
        }
    }
    if (row == nullptr) return;
    // Custom sections come after every section button in normal mode.
    for (const std::string& key : items) row->addWidget(entryTab(key, false));
    for (const std::string& key : customs) row->addWidget(entryTab(key, false));
}

// Keeps the order of the layout's top level, with custom sections in their own places rather than
// at the end. It appends to editing_ without clearing it, so it must run once per bar, as the
// constructor does.
void SectionTabsBar::buildFolders(QLayout* row) {
    const std::set<std::string> allowed = allowedSectionKeys(inputs_);
    for (const std::string& id : visibleTopLevelEntries(*inputs_.layout, allowed)) {
        if (const std::optional<SectionFolder> folder = findSectionFolder(*inputs_.layout, id)) {
            const std::vector<std::string> members = visibleFolderSections(*inputs_.layout, id, allowed);
            // none_of is also true for an empty list, so a folder without members is skipped just
            // like one whose members are hidden. Such a folder is missing from editing_ too.
            if (std::none_of(members.begin(), members.end(),
                             [&](const std::string& m) { return isMenuEntryVisible(inputs_, m); }))
                continue;
            editing_.push_back(id);
            if (row != nullptr) row->addWidget(folderTab(*folder));
        } else if (isMenuEntryVisible(inputs_, id)) {
            editing_.push_back(id);
            if (row != nullptr) row->addWidget(entryTab(id, true));
        }
    }
}

}  // namespace nurv
