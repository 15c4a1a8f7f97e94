#pragma once
// The workspace frame of the next backend ("nurv3-shell"): the dark sidebar
// with the mark, the theme switch and the navigation groups (with their
// edit rows for a super-administrator), the top bar, the screen tabs of the
// open group and the status notice over the content. It draws the model it
// is given and calls its callbacks; the search field and the notice stay
// across new models so that typed text and shown notices survive rebuilds.

#include "core/base/clock.h"
#include "navigation/next_frame/main_window_top_bar.h"
#include "ui/controls/kept_focus.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

struct AppPalette;
class ShellAccountMenu;
class TopBarSearchField;
class TopBarStatusMessage;
class ShellSyncButton;

inline constexpr int kShellSidebarWidth = 232;
inline constexpr int kShellTopBarHeight = 68;
inline constexpr double kTopBarWideWidth = 1400;
inline constexpr double kTopBarVeryWideWidth = 1500;
inline constexpr const char* kNoEntryTitle = "НУРВ 3.0";

// The title of the current entry, else "НУРВ 3.0".
std::string frameScreenTitle(const MainWindowTopBar& model);

struct TopBarLayout {
    bool wide = false;      // 1400 px or more
    bool veryWide = false;  // 1500 px or more
    int searchWidth = 260;
    bool fullConnectionChip = false;
};
// The bar of `barWidth` whose flexible region is `regionWidth` wide and
// whose title needs `titleWidth` (measured + 24, at least 200).
TopBarLayout topBarLayoutFor(double barWidth, double regionWidth, double titleWidth);
int topBarTitleWidth(const QString& title, const QFont& base);
// The title row: whether the point name fits beside the title (48 px).
bool titleRowShowsPoint(int rowWidth, int titleWidth);

// The tabs of the open group, or the content alone for fewer than two screens.
QWidget* buildShellScreenTabs(const NavGroupEntry& group, const std::string& currentSectionKey,
                              const std::function<void(const std::string&)>& selectScreen, QWidget* content,
                              const AppPalette& palette);

class MainWindowFrame : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowFrame(MainWindowTopBar model, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    void setModel(MainWindowTopBar model);
    const MainWindowTopBar& model() const { return model_; }

    TopBarSearchField* searchField() const { return search_; }
    TopBarStatusMessage* statusNotice() const { return notice_; }
    const TopBarLayout& topBarLayout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What each part draws of the model. A new model builds again only the
    // parts whose look differs: a notice alone redraws the notice, and the
    // screen, its tabs and the bars around it stay as drawn. The parts'
    // buttons call the model's callbacks as they are at the click.
    struct SidebarLook {
        std::vector<NavGroupEntry> groups;
        std::optional<std::string> selectedGroupId;
        bool editMode = false;
        std::vector<NavGroupEntry> hiddenGroups;
        std::set<std::string> neverHiddenGroupIds;
        bool canMoveGroups = false;
        bool canHideGroups = false;
        bool demoEdition = false;
        bool operator==(const SidebarLook&) const = default;
    };
    struct TopBarLook {
        std::string title;
        std::string pointCaption;
        bool dragArea = false;
        Nurv3ShellConnection connection = Nurv3ShellConnection::checking;
        bool signInAgain = false;
        std::optional<SendQueueCounters> queueCounters;
        bool canSync = false;
        bool syncRunning = false;
        bool quickActions = false;
        std::string quickActionsShown;
        bool windowButtons = false;
        bool demoBanner = false;
        bool operator==(const TopBarLook&) const = default;
    };
    struct ContentLook {
        QWidget* content = nullptr;
        std::optional<NavGroupEntry> group;
        std::string sectionKey;
        bool canOpenSection = false;
        bool operator==(const ContentLook&) const = default;
    };
    struct FrameLook {
        bool dark = false;
        SidebarLook sidebar;
        TopBarLook topBar;
        ContentLook content;
    };
    FrameLook lookOfModel(bool dark) const;

    void rebuild();
    // The column right of the sidebar: the top bar, the demo banner and the
    // content area with the screen in its tabs.
    void buildColumn();
    // The top bar and the demo banner built again above the kept content area.
    void replaceTopBar();
    // The screen in its tabs built again in the kept content area, under
    // the kept bars.
    void replaceContent();
    // The content area's screen in the tabs of its group, or an empty box.
    void fillContentArea();
    // The sidebar's buttons marked for the model's selected group.
    void markSelectedGroup();
    QWidget* buildSidebar();
    QWidget* buildNavList();
    QWidget* buildTopBar();
    void layoutTopBar();
    void placeNotice();

    KeptFocus keptFocus_;
    MainWindowTopBar model_;
    Clock& clock_;
    QHBoxLayout* root_ = nullptr;
    QPointer<QWidget> sidebar_;
    QPointer<QWidget> column_;
    QPointer<QWidget> topBar_;
    QPointer<QWidget> region_;
    QPointer<QWidget> titleRow_;
    QPointer<QWidget> connection_;
    QPointer<QWidget> fixedItems_;
    QPointer<ShellAccountMenu> account_;
    QPointer<QWidget> banner_;
    QPointer<QWidget> contentArea_;
    // What the content area shows: the tabs with the screen, or the screen
    // alone.
    QPointer<QWidget> screenArea_;
    QPointer<QWidget> shownContent_;
    TopBarSearchField* search_ = nullptr;
    TopBarStatusMessage* notice_ = nullptr;
    TopBarLayout layout_;
    std::optional<FrameLook> shown_;
};

}  // namespace nurv
