/*
 * Builds a row's context menu from a tree of actions, places it inside the window and reports the
 * chosen id once it has closed. Showing the menu fills it recursively, one submenu per nested
 * list, each parented to the menu above it. That parent chain is how every level finds the top
 * menu, which holds the window used for placement and the chosen id. Choosing an entry records its
 * id, the hide queues the handler, and the handler runs from the event loop. The placement and
 * look functions keep no state, so they work on plain numbers and values.
 */
#include "ui/kit/row_context_menu.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <map>
#include <memory>

namespace nurv {

namespace {

constexpr int kHintDelayMs = 350;
// Set on the top menu by whichever entry is triggered, at any depth, and read when that menu
// hides.
constexpr const char* kChosenId = "chosenId";
constexpr const char* kActionId = "contextActionId";

// Climbs the parent widgets for as long as they are menus. This relies on each submenu being
// created with its containing menu as parent; the row menu's own parent is the window, which ends
// the climb.
QMenu* topMenu(QMenu* menu) {
    QMenu* top = menu;
    while (auto* parent = qobject_cast<QMenu*>(top->parentWidget())) top = parent;
    return top;
}

// Where an entry's label starts without an icon: the plain entries' padding
// and the painted entries' own, so that both kinds stand in one column; with
// an icon, where the menu's style draws a plain entry's icon and label.
constexpr int kEntryTextLeft = 24;
constexpr int kEntryIconLeft = 8;
constexpr int kEntryIconTextLeft = 44;

// The arguments fill the markers by number, lowest first, not by their place in the text. The left
// padding therefore comes last, for %7, although its rule stands second.
QString menuStyle() {
    const AppColors& c = currentAppColors();
    return QStringLiteral(
               "QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px 0; color: %3; }"
               "QMenu::item { padding: 0 16px 0 %7px; min-height: %4px; }"
               "QMenu::item:selected { background: %5; }"
               "QMenu::item:disabled { color: %6; }"
               // The icon as far from the edge as the painted entries' own.
               "QMenu::icon { padding-left: 16px; }"
               "QMenu::separator { height: 1px; background: %2; margin: 4px 0; }")
        .arg(c.surface.name(), c.border.name(), c.text.name())
        .arg(kContextMenuEntryHeight)
        .arg(c.surfaceMuted.name(), c.textMuted.name())
        .arg(kEntryTextLeft);
}

// A submenu that places itself by our rule instead of the toolkit's, and
// shows entry hints on hover after 350 ms.
class ContextSubmenu final : public QMenu {
public:
    // Follows the nested menu of an entry: open while it is shown.
    void trackEntry(QAction* entry, const RowContextAction& action) {
        // The entry must already carry its submenu. The action is captured by copy, because the
        // caller's list need not live as long as the menu. The toolkit does the opening itself;
        // the call only marks the state as open.
        QMenu* nested = entry->menu();
        connect(nested, &QMenu::aboutToShow, this,
                [this, entry, action] { openNestedActionMenu(entries_[entry], action); });
        // Cleared only while this menu is still shown.
        connect(nested, &QMenu::aboutToHide, this, [this, entry] { entries_[entry].open = false; });
    }

    explicit ContextSubmenu(QWidget* parent) : QMenu(parent) {
        setMinimumWidth(kContextMenuMinWidth);
        setMaximumWidth(kContextMenuMaxWidth);
        setToolTipsVisible(false);
        hintTimer_.setSingleShot(true);
        hintTimer_.setInterval(kHintDelayMs);
        connect(this, &QMenu::hovered, this, [this](QAction* action) {
            QToolTip::hideText();
            hinted_ = action;
            // An action without a tooltip of its own answers with its text, so a non-empty tooltip
            // does not prove there is a hint; the hasHint property does. Starting a running timer
            // restarts it, so moving between hinted entries begins the delay again.
            if (!action->toolTip().isEmpty() && action->property("hasHint").toBool()) hintTimer_.start();
        });
        connect(&hintTimer_, &QTimer::timeout, this, [this] {
            // The active entry may have changed or gone during the delay, so the hint appears only
            // if it still belongs to the entry that started it.
            if (hinted_ && activeAction() == hinted_)
                QToolTip::showText(mapToGlobal(actionGeometry(hinted_).topRight()), hinted_->toolTip(), this);
        });
    }

protected:
    // Entries with nested actions take the submenu entry's own look over
    // the toolkit's item: the action's icon, its label on one line, the
    // chevron, the danger colour only while destructive and enabled, and
    // 45 % opacity while disabled (the toolkit then opens nothing).
    void paintEvent(QPaintEvent* event) override {
        // The toolkit paints the whole menu first; the loop then covers only the visible submenu
        // entries that touch the repainted area.
        QMenu::paintEvent(event);
        const AppColors& c = currentAppColors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (QAction* action : actions()) {
            if (action->menu() == nullptr || !action->isVisible()) continue;
            const QRect box = actionGeometry(action);
            if (!box.intersects(event->rect())) continue;
            PopupSubmenuEntry entry;
            entry.action.label = action->text();
            entry.action.icon = action->icon();
            entry.action.enabled = action->isEnabled();
            entry.action.destructive = action->property("destructive").toBool();
            PopupSubmenuEntryState& state = entries_[action];
            // The active action counts as hovered too, so an entry reached with the keyboard gets
            // the same background as one under the pointer.
            state.hovered = action == hovered_ || action == activeAction();
            const PopupSubmenuEntryLook look = popupSubmenuEntryLook(entry, state, c.danger, c.surfaceMuted);
            // Filled at full opacity, before the entry's own opacity is set; otherwise the
            // toolkit's label would show through a disabled entry drawn at 45 %.
            p.fillRect(box, look.background.value_or(c.surface));
            p.setOpacity(look.opacity);
            const QColor ink = look.content.value_or(c.text);
            int x = box.left() + kSubmenuEntryPadding;
            const int middle = box.center().y();
            if (look.showsIcon) {
                // The icon is tinted only when the look gives a content colour; otherwise it keeps
                // its own colours.
                const QIcon icon = look.content ? tintedIcon(action->icon(), ink, kSubmenuEntryIcon) : action->icon();
                icon.paint(&p, QRect(x, middle - kSubmenuEntryIcon / 2, kSubmenuEntryIcon, kSubmenuEntryIcon));
                x += kSubmenuEntryIcon + kSubmenuEntryGap;
            }
            const int chevronLeft = box.right() - kSubmenuEntryPadding - kSubmenuEntryIcon;
            // The label takes what is left between icon and chevron. In a box 236 px wide starting
            // at 0 with an icon, x is 16 + 18 + 10 = 44 and the chevron's square starts at 235 -
            // 16 - 18 = 201, which leaves 201 - 10 - 44 = 147 px before the text is elided.
            const QRect label(x, box.top(), chevronLeft - kSubmenuEntryGap - x, box.height());
            p.setPen(ink);
            p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(action->text(), Qt::ElideRight, label.width()));
            QPainterPath chevron;
            chevron.moveTo(chevronLeft + 7, middle - 5);
            chevron.lineTo(chevronLeft + 12, middle);
            chevron.lineTo(chevronLeft + 7, middle + 5);
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(chevron);
            // Restored for the next entry, whose background must again cover the toolkit's drawing
            // completely.
            p.setOpacity(1.0);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        QMenu::mouseMoveEvent(event);
        QAction* over = actionAt(event->position().toPoint());
        // Repaints only when the pointer crosses to another entry, not on each move inside one.
        if (over != hovered_) {
            hovered_ = over;
            update();
        }
    }
    void leaveEvent(QEvent* event) override {
        QMenu::leaveEvent(event);
        hovered_ = nullptr;
        update();
    }
    void showEvent(QShowEvent* event) override {
        QMenu::showEvent(event);
        // Only the top menu carries this property. A menu built without it keeps the toolkit's
        // placement.
        QWidget* overlay = topMenu(this)->property("overlay").value<QWidget*>();
        if (overlay == nullptr) return;
        auto* parentMenu = qobject_cast<QMenu*>(parentWidget());
        if (parentMenu == nullptr) {
            // The row menu itself: its bottom stays inside the window too.
            const QPoint origin = overlay->mapFromGlobal(pos());
            // The height is known only now, so the vertical correction happens here and not when
            // the origin is worked out before the popup.
            const int top = contextSubmenuTop(origin.y(), height(), overlay->height());
            if (top != origin.y()) placeAt(overlay->mapToGlobal(QPoint(origin.x(), top)));
            return;
        }
        QAction* entry = menuAction();
        const QRect entryRect(parentMenu->mapToGlobal(parentMenu->actionGeometry(entry).topLeft()),
                              parentMenu->actionGeometry(entry).size());
        // The placement rules work in window coordinates, so the entry's global position is
        // converted to them and the result is converted back for the move.
        const QPoint entryInOverlay = overlay->mapFromGlobal(entryRect.topLeft());
        const int left = contextSubmenuLeft(entryInOverlay.x(), entryRect.width(), overlay->width());
        const int top = contextSubmenuTop(entryInOverlay.y(), height(), overlay->height());
        placeAt(overlay->mapToGlobal(QPoint(left, top)));
    }

private:
    // The toolkit may place a popup again once it is shown, so the place is
    // applied now and once more after the show has finished.
    void placeAt(QPoint global) {
        move(global);
        // The menu is the timer's context object, so the call is dropped if the menu is destroyed
        // first. A menu hidden in the meantime is left alone.
        QTimer::singleShot(0, this, [this, global] {
            if (isVisible() && pos() != global) move(global);
        });
    }

private:
    QTimer hintTimer_;
    QPointer<QAction> hinted_;
    QPointer<QAction> hovered_;
    // Filled on demand, by the first paint of a submenu entry or the first opening of its menu; a
    // new state starts as neither hovered nor open.
    std::map<QAction*, PopupSubmenuEntryState> entries_;
};

// An entry drawn in a role colour (danger for destructive, primary on a
// tint for emphasised), which menu style sheets cannot give one entry.
class ColouredContextEntry final : public QWidget {
public:
    ColouredContextEntry(QAction* action, QMenu* menu, QColor color, bool emphasised)
        : QWidget(menu), action_(action), menu_(menu), color_(color), emphasised_(emphasised) {
        setFixedHeight(kContextMenuEntryHeight);
        // As wide as its icon and label need, within the menu's bounds: the
        // menu grows to hold a long label whole («Переместить на другую
        // точку» in bold) before it cuts it.
        QFont f = font();
        // Measured in the weight used for painting, since bold text is wider and would otherwise
        // be cut.
        f.setBold(emphasised_);
        // With an icon, a text of 150 px needs 44 + 150 + 16 = 210 and gets the minimum of 236;
        // one of 200 px gets 260; one of 250 px needs 310 and is held at 280, where painting
        // elides it.
        const int needed = textLeft() + QFontMetrics(f).horizontalAdvance(action->text()) + 16;
        setMinimumWidth(std::clamp(needed, kContextMenuMinWidth, kContextMenuMaxWidth));
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        if (!action->toolTip().isEmpty()) setToolTip(action->toolTip());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = currentAppColors();
        QPainter p(this);
        if (emphasised_) p.fillRect(rect(), c.primaryTint);
        // Drawn over the emphasis tint, so hovering an emphasised entry deepens its colour and
        // does not replace it with the neutral one.
        if (underMouse()) p.fillRect(rect(), emphasised_ ? c.primarySoft : c.surfaceMuted);
        if (!action_->icon().isNull()) action_->icon().paint(&p, QRect(kEntryIconLeft, (height() - 18) / 2, 18, 18));
        const int x = textLeft();
        QFont f = font();
        f.setBold(emphasised_);
        p.setFont(f);
        p.setPen(color_);
        const QRect box(x, 0, width() - x - 16, height());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(action_->text(), Qt::ElideRight, box.width()));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // The trigger must come before the close: it stores the chosen id on the top menu at once,
        // and the hide that follows reads it from there.
        action_->trigger();
        topMenu(menu_)->close();
    }

private:
    // After the icon when there is one, else in the plain entries' column.
    int textLeft() const { return action_->icon().isNull() ? kEntryTextLeft : kEntryIconTextLeft; }

    QAction* action_;
    QMenu* menu_;
    QColor color_;
    bool emphasised_;
};

}  // namespace

// Keeps the pointer's x when the minimum width fits to its right, else flips the menu to the left.
// In a window 800 px wide, x = 700 would reach 936, so the menu starts at 464. In one 300 px wide,
// x = 100 flips to -136 and is clamped to 0.
QPoint rowContextMenuOrigin(QPoint pointer, QSize overlay) {
    int x = pointer.x();
    if (x + kContextMenuMinWidth > overlay.width()) {
        x = std::clamp(x - kContextMenuMinWidth, 0, std::max(0, overlay.width() - kContextMenuMinWidth));
    }
    const int y = std::clamp(pointer.y(), 0, std::max(0, overlay.height()));
    return {x, y};
}

// With an entry 236 px wide in an 800 px window, an entry at 100 puts the submenu at 332, as 332 +
// 236 fits. An entry at 500 would put it at 732, so it goes left to 500 - 236 + 4 = 268.
int contextSubmenuLeft(int entryLeft, int entryWidth, int overlayWidth) {
    const int right = entryLeft + entryWidth - 4;
    if (right + kContextMenuMinWidth <= overlayWidth) return right;
    return std::clamp(entryLeft - kContextMenuMinWidth + 4, 0, std::max(0, overlayWidth - kContextMenuMinWidth));
}

int contextSubmenuTop(int entryTop, int menuHeight, int overlayHeight) {
    if (entryTop + menuHeight <= overlayHeight) return entryTop;
    // A menu 200 px high at 500 in a 600 px window moves up to 400. One taller than the window
    // starts at 0.
    return std::max(0, overlayHeight - menuHeight);
}

PopupSubmenuEntryLook popupSubmenuEntryLook(const PopupSubmenuEntry& entry, const PopupSubmenuEntryState& state,
                                            QColor danger, QColor hover) {
    PopupSubmenuEntryLook look;
    // A disabled destructive entry gets no content colour, so it is drawn in the default text
    // colour and only faded.
    if (entry.action.destructive && entry.action.enabled) look.content = danger;
    if (state.hovered) look.background = hover;
    look.opacity = entry.action.enabled ? 1.0 : 0.45;
    look.clickable = entry.action.enabled;
    look.showsIcon = !entry.action.icon.isNull();
    return look;
}

// A refusal leaves the state as it was. After a success, further calls return false until the hide
// of the nested menu clears the flag.
bool openNestedActionMenu(PopupSubmenuEntryState& state, const RowContextAction& action) {
    if (state.open || !action.enabled || action.nested.empty()) return false;
    state.open = true;
    return true;
}

void buildRowMenuEntries(QMenu* menu, const std::vector<RowContextAction>& actions) {
    const AppColors& c = currentAppColors();
    for (const RowContextAction& action : actions) {
        // A divider asked for by the first entry is dropped, so no menu starts with a line.
        if (action.dividerBefore && !menu->actions().isEmpty()) menu->addSeparator();
        // An action with nested ones only opens its submenu: its hint and emphasis are not used,
        // and no choice is recorded for it here.
        if (!action.nested.empty()) {
            auto* submenu = new ContextSubmenu(menu);
            submenu->setTitle(action.label);
            submenu->setIcon(action.icon);
            submenu->setStyleSheet(menuStyle());
            submenu->setObjectName(QStringLiteral("context-submenu-") + action.id);
            buildRowMenuEntries(submenu, action.nested);
            QAction* entry = menu->addMenu(submenu);
            entry->setEnabled(action.enabled);
            entry->setProperty(kActionId, action.id);
            entry->setProperty("destructive", action.destructive);
            // Tracking needs the entry with its submenu attached, so it follows addMenu. A plain
            // QMenu passed by a caller has no tracking, and its submenu entries keep the toolkit's
            // look.
            if (auto* owner = dynamic_cast<ContextSubmenu*>(menu)) owner->trackEntry(entry, action);
            continue;
        }
        // A disabled entry stays a plain item even when destructive or emphasised, so that the
        // style sheet's disabled colour applies.
        const bool coloured = action.enabled && (action.destructive || action.emphasised);
        QAction* entry = nullptr;
        if (coloured) {
            auto* widgetEntry = new QWidgetAction(menu);
            // Icon and text are set before the widget is created, because its constructor measures
            // them for its width.
            widgetEntry->setIcon(action.icon);
            widgetEntry->setText(action.label);
            // Destructive wins when both flags are set: the entry is drawn in the danger colour,
            // without tint or bold.
            widgetEntry->setDefaultWidget(new ColouredContextEntry(
                widgetEntry, menu, action.destructive ? c.danger : c.primary, !action.destructive));
            menu->addAction(widgetEntry);
            entry = widgetEntry;
        } else {
            entry = menu->addAction(action.icon, action.label);
        }
        entry->setObjectName(QStringLiteral("context-action-") + action.id);
        entry->setProperty(kActionId, action.id);
        entry->setEnabled(action.enabled);
        const QString hint = action.hint.trimmed();
        if (!hint.isEmpty()) {
            entry->setToolTip(hint);
            entry->setProperty("hasHint", true);
        }
        // Copied for the lambda, which runs long after the caller's list may be gone.
        const QString id = action.id;
        QObject::connect(entry, &QAction::triggered, menu, [menu, id] { topMenu(menu)->setProperty(kChosenId, id); });
    }
}

QMenu* showRowContextMenu(const std::vector<RowContextAction>& actions, QWidget* context,
                          ContextActionHandler onContextAction, QPoint globalPosition, std::function<void()> onClosed) {
    // With nothing to show, no menu is created and neither callback runs.
    if (context == nullptr || actions.empty()) return nullptr;
    QWidget* overlay = context->window();
    auto* menu = new ContextSubmenu(overlay);
    menu->setObjectName(QStringLiteral("row-context-menu"));
    // Must be set before the popup, as the show event reads it to place the menu and its submenus.
    menu->setProperty("overlay", QVariant::fromValue(overlay));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menuStyle());
    buildRowMenuEntries(menu, actions);
    // A clicked entry hides the menu before it triggers, so the choice is
    // read after the hide, once the triggered entry has been told.
    auto chosen = std::make_shared<QString>();
    QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction* entry) {
        const QString id = entry->property(kActionId).toString();
        if (!id.isEmpty()) *chosen = id;
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, chosen, onContextAction, onClosed] {
        // The id stored on the top menu takes precedence over the one noted by the triggered
        // signal.
        const QString marked = menu->property(kChosenId).toString();
        if (!marked.isEmpty()) *chosen = marked;
        // After the menu has closed: the handler may open another menu.
        QTimer::singleShot(0, [chosen, onContextAction, onClosed] {
            // The string is shared with the triggered slot, so a choice noted after the hide still
            // arrives here. Without a choice only onClosed runs; with one, it runs after the
            // handler.
            if (!chosen->isEmpty() && onContextAction) onContextAction(*chosen);
            if (onClosed) onClosed();
        });
        menu->deleteLater();
    });
    const QPoint origin = rowContextMenuOrigin(overlay->mapFromGlobal(globalPosition), overlay->size());
    menu->popup(overlay->mapToGlobal(origin));
    return menu;
}

}  // namespace nurv
