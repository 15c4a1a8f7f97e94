#include "ui/fields/select_menu_overlay.h"

#include "ui/fields/select_menu_panel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

namespace {

// The close function of the open menu, or nothing.
std::function<void()>& activeMenuSlot() {
    static std::function<void()> slot;
    return slot;
}

struct OpenMenu {
    QPointer<SelectMenuPanel> panel;
    SelectMenuCallback onResult;
    bool completed = false;
    bool removed = false;
};

void removePanel(const std::shared_ptr<OpenMenu>& menu) {
    if (menu->removed) return;
    menu->removed = true;
    if (menu->panel) menu->panel->closeSelectMenuOverlay();
}

void complete(const std::shared_ptr<OpenMenu>& menu, SelectMenuResult result) {
    if (menu->completed) return;
    menu->completed = true;
    SelectMenuCallback onResult = std::move(menu->onResult);
    removePanel(menu);
    if (onResult) onResult(std::move(result));
}

}  // namespace

void dismissActiveDropdownMenu() {
    std::function<void()> close = std::move(activeMenuSlot());
    activeMenuSlot() = nullptr;
    if (close) close();
}

bool selectMenuIsOpen() { return static_cast<bool>(activeMenuSlot()); }

void showSelectMenuOverlay(QWidget* context, std::optional<QVariant> currentValue, std::vector<SelectMenuItem> items,
                           QRect anchorGlobal, SelectMenuStyle style, SelectMenuCallback onResult) {
    dismissActiveDropdownMenu();
    auto menu = std::make_shared<OpenMenu>();
    menu->onResult = std::move(onResult);
    // The slot holds a token so that a menu clears it only while it is still
    // this menu's close function.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weakToken = token;
    auto closeMenu = [menu] { complete(menu, SelectMenuResult{}); };
    auto dismiss = [menu, weakToken] {
        if (!weakToken.expired() && activeMenuSlot()) activeMenuSlot() = nullptr;
        complete(menu, SelectMenuResult{});
    };
    activeMenuSlot() = [closeMenu, token] { closeMenu(); };
    if (context == nullptr || context->window() == nullptr) {
        dismissActiveDropdownMenu();
        return;
    }
    QWidget* overlay = context->window();
    const QRect anchor(overlay->mapFromGlobal(anchorGlobal.topLeft()), anchorGlobal.size());
    auto choose = [menu, weakToken, items](int index) {
        if (index < 0 || index >= static_cast<int>(items.size()) || !items[static_cast<std::size_t>(index)].enabled)
            return;
        if (!weakToken.expired()) activeMenuSlot() = nullptr;
        complete(menu, SelectMenuResult{true, items[static_cast<std::size_t>(index)].value});
    };
    menu->panel = new SelectMenuPanel(overlay, anchor, std::move(currentValue), items, style, choose, dismiss);
}

}  // namespace nurv
