#include "ui/kit/row_context_menu.h"

#include "ui/theme/app_colors.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QHelpEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kHintDelayMs = 350;
constexpr const char* kChosenId = "chosenId";
constexpr const char* kActionId = "contextActionId";

QMenu* topMenu(QMenu* menu) {
    QMenu* top = menu;
    while (auto* parent = qobject_cast<QMenu*>(top->parentWidget())) top = parent;
    return top;
}

QString menuStyle() {
    const AppColors& c = currentAppColors();
    return QStringLiteral(
               "QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px 0; color: %3; }"
               "QMenu::item { padding: 0 16px; min-height: %4px; }"
               "QMenu::item:selected { background: %5; }"
               "QMenu::item:disabled { color: %6; }"
               "QMenu::separator { height: 1px; background: %2; margin: 4px 0; }")
        .arg(c.surface.name(), c.border.name(), c.text.name())
        .arg(kContextMenuEntryHeight)
        .arg(c.surfaceMuted.name(), c.textMuted.name());
}

// A submenu that places itself by our rule instead of the toolkit's, and
// shows entry hints on hover after 350 ms.
class ContextSubmenu final : public QMenu {
public:
    explicit ContextSubmenu(QWidget* parent) : QMenu(parent) {
        setMinimumWidth(kContextMenuMinWidth);
        setMaximumWidth(kContextMenuMaxWidth);
        setToolTipsVisible(false);
        hintTimer_.setSingleShot(true);
        hintTimer_.setInterval(kHintDelayMs);
        connect(this, &QMenu::hovered, this, [this](QAction* action) {
            QToolTip::hideText();
            hinted_ = action;
            if (!action->toolTip().isEmpty() && action->property("hasHint").toBool()) hintTimer_.start();
        });
        connect(&hintTimer_, &QTimer::timeout, this, [this] {
            if (hinted_ && activeAction() == hinted_)
                QToolTip::showText(mapToGlobal(actionGeometry(hinted_).topRight()), hinted_->toolTip(), this);
        });
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMenu::showEvent(event);
        auto* parentMenu = qobject_cast<QMenu*>(parentWidget());
        if (parentMenu == nullptr) return;
        QAction* entry = menuAction();
        QWidget* overlay = topMenu(this)->property("overlay").value<QWidget*>();
        if (overlay == nullptr) return;
        const QRect entryRect(parentMenu->mapToGlobal(parentMenu->actionGeometry(entry).topLeft()),
                              parentMenu->actionGeometry(entry).size());
        const QPoint entryInOverlay = overlay->mapFromGlobal(entryRect.topLeft());
        const int left = contextSubmenuLeft(entryInOverlay.x(), entryRect.width(), overlay->width());
        move(overlay->mapToGlobal(QPoint(left, entryInOverlay.y())));
    }

private:
    QTimer hintTimer_;
    QPointer<QAction> hinted_;
};

}  // namespace

QPoint rowContextMenuOrigin(QPoint pointer, QSize overlay) {
    int x = pointer.x();
    if (x + kContextMenuMinWidth > overlay.width()) {
        x = std::clamp(x - kContextMenuMinWidth, 0, std::max(0, overlay.width() - kContextMenuMinWidth));
    }
    const int y = std::clamp(pointer.y(), 0, std::max(0, overlay.height()));
    return {x, y};
}

int contextSubmenuLeft(int entryLeft, int entryWidth, int overlayWidth) {
    const int right = entryLeft + entryWidth - 4;
    if (right + kContextMenuMinWidth <= overlayWidth) return right;
    return std::clamp(entryLeft - kContextMenuMinWidth + 4, 0, std::max(0, overlayWidth - kContextMenuMinWidth));
}

void buildContextMenuEntries(QMenu* menu, const std::vector<RowContextAction>& actions) {
    const AppColors& c = currentAppColors();
    for (const RowContextAction& action : actions) {
        if (action.dividerBefore && !menu->actions().isEmpty()) menu->addSeparator();
        if (!action.nested.empty()) {
            auto* submenu = new ContextSubmenu(menu);
            submenu->setTitle(action.label);
            submenu->setIcon(action.icon);
            submenu->setStyleSheet(menuStyle());
            submenu->setObjectName(QStringLiteral("context-submenu-") + action.id);
            buildContextMenuEntries(submenu, action.nested);
            QAction* entry = menu->addMenu(submenu);
            entry->setEnabled(action.enabled);
            entry->setProperty(kActionId, action.id);
            continue;
        }
        QAction* entry = menu->addAction(action.icon, action.label);
        entry->setObjectName(QStringLiteral("context-action-") + action.id);
        entry->setProperty(kActionId, action.id);
        entry->setEnabled(action.enabled);
        const QString hint = action.hint.trimmed();
        if (!hint.isEmpty()) {
            entry->setToolTip(hint);
            entry->setProperty("hasHint", true);
        }
        QFont font = entry->font();
        if (action.emphasised && action.enabled) {
            font.setBold(true);
            entry->setFont(font);
        }
        // Colour by role: disabled, destructive, emphasised, else default.
        if (action.enabled && action.destructive) {
            entry->setProperty("roleColor", c.danger);
        } else if (action.enabled && action.emphasised) {
            entry->setProperty("roleColor", c.primary);
        }
        const QString id = action.id;
        QObject::connect(entry, &QAction::triggered, menu, [menu, id] { topMenu(menu)->setProperty(kChosenId, id); });
    }
}

QMenu* showRowContextMenu(const std::vector<RowContextAction>& actions, QWidget* context,
                          ContextActionHandler onContextAction, QPoint globalPosition, std::function<void()> onClosed) {
    if (context == nullptr || actions.empty()) return nullptr;
    QWidget* overlay = context->window();
    auto* menu = new ContextSubmenu(overlay);
    menu->setObjectName(QStringLiteral("row-context-menu"));
    menu->setProperty("overlay", QVariant::fromValue(overlay));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menuStyle());
    buildContextMenuEntries(menu, actions);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, onContextAction, onClosed] {
        const QString id = menu->property(kChosenId).toString();
        // After the menu has closed: the handler may open another menu.
        QTimer::singleShot(0, [id, onContextAction, onClosed] {
            if (!id.isEmpty() && onContextAction) onContextAction(id);
            if (onClosed) onClosed();
        });
        menu->deleteLater();
    });
    const QPoint origin = rowContextMenuOrigin(overlay->mapFromGlobal(globalPosition), overlay->size());
    menu->popup(overlay->mapToGlobal(origin));
    return menu;
}

}  // namespace nurv
