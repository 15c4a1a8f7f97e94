#pragma once
// The navigation rail of the standard and wide layouts: the menu entries
// with icon, title and badge, pinned open with titles or collapsed to a strip
// of icons whose titles float beside it while hovered. The expanded choice is
// the user's "navigation.expanded" preference; the rail publishes its width
// in `navigationRailWidth`.

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "navigation/frame/navigation_fill_memory.h"
#include "navigation/rail/navigation_group.h"
#include "navigation/workspace/navigation_sidebar_state.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

class QPropertyAnimation;

namespace nurv {

// The drawn icon of a menu entry: its key's, else the drawn icon of the sign
// of a section of the person's own, where the program has one.
QIcon navigationEntryIcon(const std::string& key, const std::string& sign);

inline constexpr int kNavigationRowPitch = 44;
inline constexpr int kNavigationGap = 10;
inline constexpr auto kNavigationLabelsHideDelay = std::chrono::milliseconds(180);

struct TaskNavigationMenuOptions {
    std::vector<NavigationGroup> entries;
    double expandedWidth = 240;
    // The 4-second notice at the bottom of the window.
    std::function<void(const std::string&)> showTransientMessage;
    // The entries' last fills across rebuilds (a selection change animates).
    std::shared_ptr<NavigationFillMemory> fills;
};

class TaskNavigationMenu : public QWidget {
public:
    TaskNavigationMenu(TaskNavigationMenuOptions options, UiPreferenceStore& store, Clock& clock,
                       QWidget* parent = nullptr);
    ~TaskNavigationMenu() override;

    bool expanded() const { return expanded_; }
    bool saving() const { return saving_; }
    bool labelsShown() const;
    const std::optional<std::string>& hoveredKey() const { return hoveredKey_; }
    QWidget* labelsPanel() const { return panel_; }
    // The panel's opacity while it fades in (1 when shown in full).
    double labelsPanelOpacity() const;

    void toggleNavigationExpanded();
    void showNavigationLabels();
    void hideNavigationLabels();
    void scheduleNavigationLabelsHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void rebuildPanel();
    void placePanel();
    QWidget* entryRow(const NavigationGroup& entry);
    void runEntry(const NavigationGroup& entry);
    void setHovered(const std::string& key);
    void followPointerAfterScroll();
    NavigationSidebarHooks hooks();

    TaskNavigationMenuOptions options_;
    UiPreferenceStore& store_;
    Clock& clock_;
    bool expanded_ = true;
    bool saving_ = false;
    std::optional<std::string> hoveredKey_;
    ScheduledCall hideTimer_;
    QScrollArea* list_ = nullptr;
    QScrollArea* panelList_ = nullptr;
    QWidget* panel_ = nullptr;
    QPropertyAnimation* panelFade_ = nullptr;  // 100 ms from transparent each time it shows
    QToolButton* toggle_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nurv
