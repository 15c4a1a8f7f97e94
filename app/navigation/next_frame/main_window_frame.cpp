/*
 * Keeps the sidebar, the top bar, the demo banner and the section content in step with a
 * `MainWindowTopBar` model while touching as little as it can. `setModel` stores the model and
 * calls `rebuild`, which compares a `FrameLook` of it with the last one shown and then marks in
 * place, replaces single parts or, for another theme, builds the whole column. The search field,
 * the notice and the account button are made once and moved out of a part before it is deleted.
 * Sizes that depend on the width are set last, by `layoutTopBar` and `placeNotice`, which also run
 * on resizes.
 */
#include "navigation/next_frame/main_window_frame.h"

#include "core/base/text.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/next_frame/shell_status_notice.h"
#include "navigation/next_frame/sync_buttons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/elided_text.h"
#include "ui/controls/kept_focus.h"
#include "ui/status/status_chips.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// Shared by `TitleRow` and `topBarTitleWidth`, so that the width reckoned for the title matches
// the font it is drawn in.
QFont titleFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(22);
    f.setWeight(QFont::ExtraBold);
    return f;
}

QString qs(const std::string& text) { return toQString(text); }

// Calls a model's callback as it is now, through a copy: the call may hand
// the frame a new model.
template <typename Callback, typename... Args>
void callCurrent(const Callback& callback, Args&&... args) {
    // If the call assigns a new model, the stored function is replaced while it still runs; the
    // copy stays alive until the call returns.
    const Callback call = callback;
    if (call) call(std::forward<Args>(args)...);
}

// The screen title with the point name beside it while 48 px remain.
class TitleRow : public QWidget {
public:
    TitleRow(const QString& title, const QString& point, const AppPalette& palette, QWidget* parent)
        : QWidget(parent),
          title_(new QLabel(this)),
          point_(new QWidget(this)),
          pointText_(new QLabel(point_)),
          fullTitle_(title),
          fullPoint_(point) {
        title_->setObjectName(QStringLiteral("nurv3-title"));
        title_->setFont(titleFont(font()));
        title_->setStyleSheet(QStringLiteral("color: %1;").arg(palette.text.name()));
        point_->setObjectName(QStringLiteral("nurv3-point-name-box"));
        auto* row = new QHBoxLayout(point_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(drawnIconLabel(appPinIcon(), palette.textMuted, 14, point_));
        pointText_->setObjectName(QStringLiteral("nurv3-point-name"));
        pointText_->setStyleSheet(QStringLiteral("color: %1;").arg(palette.textMuted.name()));
        row->addWidget(pointText_, 1);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {200, 40}; }
    // A minimum of 0 lets the layout squeeze the row as far as it must. The title is then cut with
    // an ellipsis instead of pushing the search field and the chip aside.
    QSize minimumSizeHint() const override { return {0, 40}; }

    // A new title in place: the row keeps its widgets.
    void setTitle(const QString& title) {
        if (title == fullTitle_) return;
        fullTitle_ = title;
        placeParts();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeParts(); }

private:
    // Places both parts by hand, as there is no layout over them. In a row of 300 px a title 150
    // px long gets 152, the point box starts at 164 and has 136 px, and its text is cut to 112:
    // the 24 px held back cover the pin, its gap and a little spare. The full strings are kept
    // apart from the labels, so a wider row can show more of them again.
    void placeParts() {
        const QFontMetrics metrics(title_->font());
        const int titleWidth = std::max(0, std::min(metrics.horizontalAdvance(fullTitle_) + 2, width() - 20));
        title_->setText(metrics.elidedText(fullTitle_, Qt::ElideRight, titleWidth));
        title_->setGeometry(0, 0, titleWidth, height());
        const bool showPoint = titleRowShowsPoint(width(), titleWidth);
        point_->setVisible(showPoint);
        // The hidden box keeps its old text and place; both are set again before it is next of
        // use.
        if (!showPoint) return;
        const int left = titleWidth + 12;
        const int room = width() - left;
        pointText_->setText(
            QFontMetrics(pointText_->font()).elidedText(fullPoint_, Qt::ElideRight, std::max(0, room - 24)));
        point_->setGeometry(left, 0, room, height());
    }

    QLabel* title_;
    QWidget* point_;
    QLabel* pointText_;
    QString fullTitle_;
    QString fullPoint_;
};

QToolButton* smallIconButton(const QString& glyph, const QString& tooltip, const QString& name,
                             std::function<void()> action, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // An empty action is how callers ask for a disabled button, as the arrows at the ends of the
    // menu do. This has to be read before the action is moved into the connection below.
    button->setEnabled(static_cast<bool>(action));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 4px; } "
                                         "QToolButton:disabled { color: rgba(143,161,178,90); }")
                              .arg(color.name()));
    showGlyphAsDrawnIcon(button, color);
    if (action) QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

// A navigation button drawn as the selected group's or as another's.
void markNavButton(QPushButton& button, bool selected, const AppPalette& palette) {
    // The check mark, the description for screen readers and the style sheet change together, so
    // that what is drawn and what is read out agree.
    button.setChecked(selected);
    button.setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    const QString sheet = selected ? QStringLiteral(
                                         "QPushButton { background: %1; color: %2; font-weight: 700; border: "
                                         "none; border-radius: 10px; text-align: left; padding: 0 14px; }")
                                         .arg(palette.brandAccent.name(), palette.onBrandAccent.name())
                                   : QStringLiteral(
                                         "QPushButton { background: transparent; color: %1; border: none; "
                                         "border-radius: 10px; text-align: left; padding: 0 14px; } "
                                         "QPushButton:hover { background: rgba(255,255,255,20); }")
                                         .arg(palette.onBrandMuted.name());
    // Qt parses and polishes a shown button again for the same sheet: a
    // section change marks only the two buttons whose choice changed.
    if (button.styleSheet() != sheet) button.setStyleSheet(sheet);
}

}  // namespace

// Falls back to `kNoEntryTitle` both without a selection and when the selected id isn't among the
// groups.
std::string frameScreenTitle(const MainWindowTopBar& model) {
    if (model.selectedGroupId)
        for (const NavGroupEntry& group : model.groups)
            if (group.groupId == *model.selectedGroupId) return group.title;
    return kNoEntryTitle;
}

// `d` is the room left for the connection chip after the search field, two gaps of 12 px and the
// title. With a 360 px field and a 250 px title, a region of 700 px leaves 66 and the full chip
// fits; a region of 680 leaves 46 and the chip is cut to its short form. `layoutTopBar` repeats
// the same sum for the chip's width, so the two must change together.
TopBarLayout topBarLayoutFor(double barWidth, double regionWidth, double titleWidth) {
    TopBarLayout layout;
    layout.wide = barWidth >= kTopBarWideWidth;
    layout.veryWide = barWidth >= kTopBarVeryWideWidth;
    layout.searchWidth = layout.wide ? 360 : 260;
    const double d = std::max(0.0, regionWidth - layout.searchWidth - 24 - titleWidth);
    layout.fullConnectionChip = d >= 52;
    return layout;
}

// Gives the title 24 px more than its text and at least 200 px, so that the chip doesn't take the
// whole room beside a short title.
int topBarTitleWidth(const QString& title, const QFont& base) {
    return std::max(200, QFontMetrics(titleFont(base)).horizontalAdvance(title) + 24);
}

// The 12 px are the gap that `placeParts` leaves after the title. A row of 212 px with a title of
// 152 leaves exactly 48 and shows the point; one of 211 px doesn't.
bool titleRowShowsPoint(int rowWidth, int titleWidth) { return rowWidth - titleWidth - 12 >= 48; }

QWidget* buildShellScreenTabs(const NavGroupEntry& group, const std::string& currentSectionKey,
                              const std::function<void(const std::string&)>& selectScreen, QWidget* content,
                              const AppPalette& palette) {
    // With fewer than two sections there is nothing to choose, and the content comes back
    // unwrapped, null included. The caller's screen area and its content are then the same widget,
    // which `replaceContent` has to allow for when it deletes.
    if (group.sectionKeys.size() < 2) return content;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("nurv3-screen-tabs"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    // The bar scrolls by the wheel; a scroll bar would cover the tabs.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The height is the tab's 40 px, the margins of 10 above and below and the border line of 1.
    scroll->setFixedHeight(61);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("nurv3-screen-tab-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#nurv3-screen-tab-bar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(palette.surface.name(), palette.border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    for (const std::string& key : group.sectionKeys) {
        const auto title = group.sectionTitles.find(key);
        // A section without a title shows its key.
        auto* tab = new QPushButton(qs(title != group.sectionTitles.end() ? title->second : key), bar);
        tab->setObjectName(qs("nurv3-screen-" + key));
        const bool selected = key == currentSectionKey;
        tab->setCheckable(true);
        tab->setChecked(selected);
        tab->setMinimumHeight(40);
        tab->setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
        tab->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        tab->setStyleSheet(
            selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: "
                                      "10px; padding: 0 16px; font-weight: 700; }")
                           .arg(palette.primary.name(), palette.onPrimary.name())
                     : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                      "border-radius: 10px; padding: 0 16px; }")
                           .arg(palette.text.name(), palette.border.name()));
        // A click flips a checkable button by itself, so the state is put back first: the choice
        // moves when a new model arrives, not at the click. The selected tab calls nothing.
        // `selectScreen` is captured as a copy, since the parameter is a reference that ends with
        // this function.
        QObject::connect(tab, &QPushButton::clicked, tab, [tab, key, selected, selectScreen] {
            tab->setChecked(selected);
            if (!selected && selectScreen) selectScreen(key);
        });
        row->addWidget(tab);
    }
    row->addStretch(1);
    scroll->setWidget(bar);
    layout->addWidget(scroll);
    if (content) layout->addWidget(content, 1);
    return column;
}

// The palette is registered first because the parts read it from the frame. The three lasting
// widgets must exist before `rebuild`, which puts the field and the account button into the bar
// and the notice over the content.
MainWindowFrame::MainWindowFrame(MainWindowTopBar model, Clock& clock, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), clock_(clock) {
    setObjectName(QStringLiteral("nurv3-shell"));
    registerAppPalette(this, currentAppColors().isDark);
    root_ = new QHBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    search_ = new TopBarSearchField(clock_, model_.search, model_.openSearchResult, this);
    notice_ = new TopBarStatusMessage(clock_, this);
    account_ = new ShellAccountMenu(model_, width() < kTopBarVeryWideWidth, this);
    rebuild();
}

void MainWindowFrame::setModel(MainWindowTopBar model) {
    // A status notice or a sync state leaves the screen and search field
    // as they are; a part rebuilt around the field being typed in leaves it
    // the keyboard.
    keptFocus_.rebuild(*this, [this, &model] {
        model_ = std::move(model);
        // The field outlives the models, so it is handed the callbacks of the new one here, even
        // when the bar around it isn't rebuilt.
        search_->setCallbacks(model_.search, model_.openSearchResult);
        rebuild();
    });
}

// Returning true without moving tells Qt that the focus move has been dealt with, so the focus
// stays where it is.
bool MainWindowFrame::focusNextPrevChild(bool next) {
    if (keptFocus_.declinesFocusMove()) return true;
    return QWidget::focusNextPrevChild(next);
}

// Takes a comparable picture of what the model draws. Callbacks can't be compared, so they enter
// as present or absent; the buttons look them up in `model_` when pressed, and a replaced callback
// needs no redraw. Some count only where they show, such as `signOut` while a sign-in is required
// or the banner in the demo edition. A newly drawn value has to be added here, or a change of it
// alone redraws nothing.
MainWindowFrame::FrameLook MainWindowFrame::lookOfModel(bool dark) const {
    const MainWindowTopBar& m = model_;
    FrameLook look;
    look.dark = dark;
    look.sidebar = {m.groups,
                    m.selectedGroupId,
                    m.navigationEditMode,
                    m.hiddenGroups,
                    m.neverHiddenGroupIds,
                    static_cast<bool>(m.moveGroup),
                    static_cast<bool>(m.setGroupHidden),
                    m.demoEdition};
    look.topBar = {frameScreenTitle(m),
                   m.pointCaption,
                   static_cast<bool>(m.wrapTitleStrip),
                   m.connection,
                   m.connection == Nurv3ShellConnection::signInRequired && static_cast<bool>(m.signOut),
                   m.queueCounters,
                   static_cast<bool>(m.runManualSync),
                   m.syncRunning,
                   static_cast<bool>(m.quickActionsMenu),
                   m.quickActionsShown,
                   static_cast<bool>(m.windowButtons),
                   m.demoEdition && static_cast<bool>(m.demoBanner)};
    const SectionContentSlot& slot = m.content;
    look.content = {slot.content, slot.group, slot.sectionKey, static_cast<bool>(slot.openSection)};
    return look;
}

void MainWindowFrame::rebuild() {
    const bool dark = currentAppColors().isDark;
    registerAppPalette(this, dark);
    const FrameLook look = lookOfModel(dark);
    // On the first run there is no `shown_`, so this is true and the comparisons below, which read
    // `shown_`, are skipped by the short circuit.
    const bool restyle = !shown_ || shown_->dark != dark;
    // A section of another group marks its button and shows its title in
    // place: the sidebar and the bars stay as they are drawn.
    SidebarLook sidebarBeside = look.sidebar;
    TopBarLook barBeside = look.topBar;
    if (shown_) {
        // The old selection is copied in so that a change of selection alone doesn't count as a
        // new sidebar. This holds outside the edit mode only: edit rows are coloured as they are
        // built and have no button that `markSelectedGroup` could find, so there a new selection
        // rebuilds the list.
        if (!look.sidebar.editMode && !shown_->sidebar.editMode)
            sidebarBeside.selectedGroupId = shown_->sidebar.selectedGroupId;
        barBeside.title = shown_->topBar.title;
    }
    const bool newSidebar = restyle || shown_->sidebar != sidebarBeside;
    // A sidebar built anew already draws the selection, so marking is left for one that stays.
    const bool newSelection = !newSidebar && shown_->sidebar.selectedGroupId != look.sidebar.selectedGroupId;
    const bool newContent = restyle || shown_->content != look.content;
    const bool newTopBar = restyle || shown_->topBar != barBeside;
    const bool newTitle = !newTopBar && shown_->topBar.title != look.topBar.title;
    // The field and the account button outlive the bar they sit in (the
    // account button so that a rebuild does not close its open menu under
    // the person's pointer); they take the colours of a switched theme here.
    if (newTopBar) {
        // Both would be deleted with the old bar if they were still its children. Changing the
        // parent also hides a widget, which is why `buildTopBar` shows them again.
        search_->setParent(this);
        account_->setParent(this);
    }
    if (restyle) {
        search_->applyPalette();
        notice_->applyPalette();
    }
    // A new part takes its place before the old one goes, so that the
    // parts beside it keep their geometry (and are not repainted).
    if (newSidebar) {
        // `sidebar_` is overwritten on the next line, so the old widget is held here until the new
        // one is in place; on the first run it is null and the delete does nothing.
        const QPointer<QWidget> old = sidebar_;
        sidebar_ = buildSidebar();
        root_->insertWidget(0, sidebar_);
        delete old.data();
    } else if (newSelection) {
        markSelectedGroup();
    }
    // New colours build the whole column; a new section replaces the
    // screen in its tabs and keeps the bars above it.
    if (restyle) {
        buildColumn();
    } else {
        if (newTopBar)
            replaceTopBar();
        else
            account_->setModel(model_);
        // The cast relies on `titleRow_` being set in `buildTopBar` alone, to a `TitleRow`.
        if (newTitle) static_cast<TitleRow*>(titleRow_.data())->setTitle(qs(look.topBar.title));
        if (newContent) replaceContent();
    }
    // Stored after the parts are built, since the steps above compare against the look that was on
    // the screen until now.
    shown_ = look;
    // The new parts are shown at once, together. Left to their layout they
    // show on later turns, and the kept focus shows the column at once:
    // for a turn the frame lays the content out across the whole window
    // under the hidden sidebar, and a click delivered then reaches another
    // widget than the one drawn under it.
    if (newSidebar) sidebar_->show();
    if (restyle) column_->show();
    if (newTopBar) {
        topBar_->show();
        if (banner_) banner_->show();
    }
    // A screen its owner hid stays hidden, as it would under a new column.
    if (newContent && screenArea_ &&
        !(screenArea_->isHidden() && screenArea_->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        screenArea_->show();
    // The text comes before the placing, because the notice's height follows from it.
    notice_->setStatus(model_.statusMessage, model_.statusChangeCount);
    placeNotice();
    layoutTopBar();
}

// Walks all groups, so the button that loses the mark is reset as well as the one that gains it. A
// group without a button is skipped.
void MainWindowFrame::markSelectedGroup() {
    const AppPalette& palette = appPaletteOf(this);
    const std::optional<std::string>& current = model_.selectedGroupId;
    for (const NavGroupEntry& group : model_.groups)
        if (auto* button = sidebar_->findChild<QPushButton*>(qs("nurv3-nav-" + group.groupId)))
            markNavButton(*button, current && *current == group.groupId, palette);
}

void MainWindowFrame::replaceTopBar() {
    // `buildTopBar` overwrites `topBar_`, so the old widgets are held here. The new bar goes in at
    // 0 and the new banner at 1, which makes the order new bar, new banner, old bar, old banner,
    // content; deleting the old pair then leaves the right order without a moment in which the
    // content jumps up.
    const QPointer<QWidget> oldTopBar = topBar_;
    const QPointer<QWidget> oldBanner = banner_;
    auto* column = static_cast<QVBoxLayout*>(column_->layout());
    column->insertWidget(0, buildTopBar());
    banner_ = nullptr;
    if (model_.demoEdition && model_.demoBanner) {
        banner_ = model_.demoBanner();
        column->insertWidget(1, banner_);
    }
    delete oldTopBar.data();
    delete oldBanner.data();
}

void MainWindowFrame::buildColumn() {
    // The notice sits in the content area and would be deleted with the old column, so it waits
    // under the frame until the new area exists.
    notice_->setParent(this);
    const QPointer<QWidget> oldColumn = column_;
    // Set before `buildTopBar` runs, which makes the bar a child of `column_`.
    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    banner_ = nullptr;
    if (model_.demoEdition && model_.demoBanner) {
        banner_ = model_.demoBanner();
        column->addWidget(banner_);
    }
    contentArea_ = new QWidget(column_);
    contentArea_->setObjectName(QStringLiteral("nurv3-content"));
    auto* area = new QVBoxLayout(contentArea_);
    area->setContentsMargins(0, 0, 0, 0);
    // The kept screen moves into the new tabs before the old column goes.
    const QPointer<QWidget> oldContent = shownContent_;
    // Read before `fillContentArea`, which clears the pointer in the model when no entry is
    // current.
    QWidget* handed = model_.content.content;
    fillContentArea();
    // The old screen is deleted only if the model brought another one. If it is the same,
    // `fillContentArea` has already moved it out of the old column, so the delete below doesn't
    // take it along.
    if (oldContent && oldContent != handed) delete oldContent.data();
    delete oldColumn.data();
    column->addWidget(contentArea_, 1);
    root_->addWidget(column_, 1);
    notice_->setParent(contentArea_);
    // The area is a new object after each build, so the filter is installed again; `placeNotice`
    // depends on its resizes.
    contentArea_->installEventFilter(this);
}

void MainWindowFrame::replaceContent() {
    // `fillContentArea` overwrites both members, so the old pair is kept here to be deleted
    // afterwards.
    const QPointer<QWidget> oldArea = screenArea_;
    const QPointer<QWidget> oldContent = shownContent_;
    QWidget* handed = model_.content.content;
    auto* area = static_cast<QVBoxLayout*>(contentArea_->layout());
    // The empty area's stretch goes with the old screen.
    while (QLayoutItem* item = area->takeAt(0)) delete item;
    fillContentArea();
    // The area can be the screen itself when there were no tabs, so it is spared if it was handed
    // in again. Deleting old tabs also deletes the old screen inside them; its QPointer is then
    // null and the next line does nothing. A screen handed in again has moved into the new tabs by
    // now and survives.
    if (oldArea && oldArea != handed) delete oldArea.data();
    if (oldContent && oldContent != handed) delete oldContent.data();
}

// Fills an area whose layout holds nothing, with the screen in its tabs or with a stretch. It sets
// `shownContent_` and `screenArea_`, from which the next rebuild knows what to replace, and leaves
// deleting the former screen to the callers.
void MainWindowFrame::fillContentArea() {
    auto* area = static_cast<QVBoxLayout*>(contentArea_->layout());
    const SectionContentSlot& slot = model_.content;
    QWidget* shown = nullptr;
    if (slot.group && slot.content) {
        std::function<void(const std::string&)> open;
        // The tabs hold a call through `model_` instead of the slot's own function, so a later
        // model's callback is used without building the tabs again.
        if (slot.openSection) open = [this](const std::string& key) { callCurrent(model_.content.openSection, key); };
        shown = buildShellScreenTabs(*slot.group, slot.sectionKey, open, slot.content, appPaletteOf(this));
        shownContent_ = slot.content;
    } else {
        // No entry is current: an empty box stands in; content handed anyway is dropped.
        // The kept screen waits outside the area, as it was handed.
        if (slot.content && slot.content != shownContent_)
            delete slot.content;
        else if (slot.content)
            slot.content->setParent(this);
        shownContent_ = nullptr;
        model_.content.content = nullptr;
    }
    screenArea_ = shown;
    if (shown)
        area->addWidget(shown, 1);
    else
        area->addStretch(1);
}

QWidget* MainWindowFrame::buildSidebar() {
    const AppPalette& palette = appPaletteOf(this);
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("nurv3-sidebar"));
    // `layoutTopBar` takes the same constant off the frame's width to get the bar's, so the two
    // must stay equal.
    sidebar->setFixedWidth(kShellSidebarWidth);
    sidebar->setAttribute(Qt::WA_StyledBackground);
    sidebar->setStyleSheet(QStringLiteral("#nurv3-sidebar { background: %1; }").arg(palette.brandBackground.name()));
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(14, 16, 14, 12);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* badge = new QLabel(QStringLiteral("3.0"), sidebar);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-weight: 800;")
                             .arg(palette.brandAccent.name(), palette.onBrandAccent.name()));
    header->addWidget(badge);
    auto* mark = new QVBoxLayout;
    mark->setSpacing(0);
    auto* product = new QLabel(QStringLiteral("НУРВ"), sidebar);
    product->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(palette.onBrand.name()));
    mark->addWidget(product);
    if (model_.demoEdition) {
        auto* subtitle = new QLabel(QStringLiteral("Демо"), sidebar);
        subtitle->setObjectName(QStringLiteral("nurv3-brand-subtitle"));
        subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(palette.onBrandMuted.name()));
        mark->addWidget(subtitle);
    }
    header->addLayout(mark, 1);
    const bool dark = palette.isDark;
    // The button shows the theme it switches to, not the current one: the sun and "Светлая тема"
    // while the dark theme is on.
    auto* theme = smallIconButton(
        dark ? QStringLiteral("☀") : QStringLiteral("☾"),
        dark ? QStringLiteral("Светлая тема") : QStringLiteral("Тёмная тема"), QStringLiteral("nurv3-theme-toggle"),
        [this] { callCurrent(model_.toggleTheme); }, palette.onBrand, sidebar);
    theme->setEnabled(true);
    header->addWidget(theme);
    column->addLayout(header);

    auto* scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    scroll->setWidget(buildNavList());
    column->addWidget(scroll, 1);
    return sidebar;
}

// Builds one of two lists: plain selectable buttons, or in the edit mode rows with buttons for
// moving and hiding, followed by the hidden groups. Object names carry the group id, and
// `markSelectedGroup` finds the plain buttons by them.
QWidget* MainWindowFrame::buildNavList() {
    const AppPalette& palette = appPaletteOf(this);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("nurv3-nav-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto& groups = model_.groups;
    const std::optional<std::string>& current = model_.selectedGroupId;
    if (!model_.navigationEditMode) {
        for (const NavGroupEntry& group : groups) {
            auto* button = new QPushButton(qs(group.title), list);
            button->setObjectName(qs("nurv3-nav-" + group.groupId));
            button->setCheckable(true);
            button->setFixedHeight(48);
            button->setCursor(Qt::PointingHandCursor);
            markNavButton(*button, current && *current == group.groupId, palette);
            // The group selected at the click: a kept button is marked anew
            // when another group is chosen.
            QObject::connect(button, &QPushButton::clicked, button, [this, button, group] {
                const std::optional<std::string>& now = model_.selectedGroupId;
                // The click has already flipped the button, so its mark is set back to the model's
                // selection; it moves once the callback's owner sends a model with another group.
                button->setChecked(now && *now == group.groupId);
                callCurrent(model_.selectGroup, group);
            });
            column->addWidget(button);
        }
        column->addStretch(1);
        return list;
    }
    QColor outline = palette.onBrandMuted;
    outline.setAlphaF(0.5);
    // Captures by reference and must not be stored: it is called only while this function runs.
    // The handlers made inside it outlive it and so capture `this` and copies of the group or its
    // key.
    auto editRow = [&](const NavGroupEntry& group, bool hidden, std::size_t index) {
        auto* row = new QWidget(list);
        row->setObjectName(qs((hidden ? "nurv3-nav-hidden-" : "nurv3-nav-edit-") + group.groupId));
        row->setFixedHeight(44);
        row->setAttribute(Qt::WA_StyledBackground);
        const bool isCurrent = !hidden && current && *current == group.groupId;
        // The outline is half transparent, so its name is written with the alpha part; the short
        // form would draw it opaque.
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg(row->objectName(),
                                    isCurrent ? palette.brandAccent.name() : QStringLiteral("transparent"),
                                    outline.name(QColor::HexArgb)));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 0, 4, 0);
        layout->setSpacing(0);
        // A long title ends with an ellipsis before the row's buttons.
        auto* title = new ElidedTextButton(qs(group.title), row);
        title->setObjectName(QStringLiteral("title"));
        title->setFlat(true);
        const QColor color = hidden ? palette.onBrandMuted : isCurrent ? palette.onBrandAccent : palette.onBrand;
        title->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; background: "
                                            "transparent; }")
                                 .arg(color.name()));
        if (!hidden)
            QObject::connect(title, &QPushButton::clicked, title,
                             [this, group] { callCurrent(model_.selectGroup, group); });
        else
            title->setEnabled(false);
        layout->addWidget(title, 1);
        const std::string key = group.groupId;
        if (hidden) {
            std::function<void()> restore;
            // Without the callback `restore` stays empty, and the button is shown but disabled.
            if (model_.setGroupHidden) restore = [this, key] { callCurrent(model_.setGroupHidden, key, false); };
            layout->addWidget(smallIconButton(QStringLiteral("↺"), QStringLiteral("Вернуть в меню"),
                                              QStringLiteral("restore"), restore, palette.onBrand, row));
            return row;
        }
        std::function<void()> up, down, hide;
        // The ends of the list get no way out: of three groups, the first has "down" alone, the
        // middle one both and the last "up" alone. `index + 1 < size` also holds up without
        // groups, where `size - 1` would wrap around.
        if (model_.moveGroup && index > 0) up = [this, key] { callCurrent(model_.moveGroup, key, -1); };
        if (model_.moveGroup && index + 1 < groups.size())
            down = [this, key] { callCurrent(model_.moveGroup, key, +1); };
        // A group that may not be hidden keeps a disabled button whose tooltip says so, so that
        // the rows stay aligned.
        const bool fixed = model_.neverHiddenGroupIds.count(key) != 0;
        if (model_.setGroupHidden && !fixed) hide = [this, key] { callCurrent(model_.setGroupHidden, key, true); };
        layout->addWidget(smallIconButton(QStringLiteral("↑"), QStringLiteral("Выше"), QStringLiteral("up"), up,
                                          palette.onBrand, row));
        layout->addWidget(smallIconButton(QStringLiteral("↓"), QStringLiteral("Ниже"), QStringLiteral("down"), down,
                                          palette.onBrand, row));
        layout->addWidget(smallIconButton(
            QStringLiteral("⊘"), fixed ? QStringLiteral("Этот раздел нельзя скрыть") : QStringLiteral("Скрыть из меню"),
            QStringLiteral("hide"), hide, palette.onBrand, row));
        return row;
    };
    for (std::size_t i = 0; i < groups.size(); ++i) column->addWidget(editRow(groups[i], false, i));
    if (!model_.hiddenGroups.empty()) {
        auto* caption = new QLabel(QStringLiteral("Скрытые разделы"), list);
        caption->setObjectName(QStringLiteral("nurv3-nav-hidden-caption"));
        caption->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 800; padding-top: 10px;")
                                   .arg(palette.onBrandMuted.name()));
        column->addWidget(caption);
        for (std::size_t i = 0; i < model_.hiddenGroups.size(); ++i)
            column->addWidget(editRow(model_.hiddenGroups[i], true, i));
    }
    column->addStretch(1);
    return list;
}

// Builds a bar under `column_`, which must exist, and moves the lasting search field and account
// button into it. The region takes the free width for title, field and chip, while the fixed items
// at the right keep their own. Final widths come later from `layoutTopBar`.
QWidget* MainWindowFrame::buildTopBar() {
    const AppPalette& palette = appPaletteOf(this);
    auto* bar = new QWidget(column_);
    bar->setObjectName(QStringLiteral("nurv3-top-bar"));
    bar->setFixedHeight(kShellTopBarHeight);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#nurv3-top-bar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(palette.surface.name(), palette.border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(12);

    region_ = new QWidget(bar);
    auto* regionRow = new QHBoxLayout(region_);
    regionRow->setContentsMargins(0, 0, 0, 0);
    regionRow->setSpacing(12);
    auto* title = new TitleRow(qs(frameScreenTitle(model_)), qs(model_.pointCaption), palette, region_);
    // Remembered before the wrapping, so that a new title can be set in place whatever the wrapper
    // puts around the row.
    titleRow_ = title;
    QWidget* wrapped = model_.wrapTitleStrip ? model_.wrapTitleStrip(title) : title;
    regionRow->addWidget(wrapped, 1);
    search_->setParent(region_);
    search_->show();
    regionRow->addWidget(search_);
    // Without counters the chip gets no counts at all, which is not the same as counts of zero.
    std::optional<ShellQueueCounts> counts;
    if (model_.queueCounters)
        counts = ShellQueueCounts{model_.queueCounters->unsentChanges, model_.queueCounters->rejectedChanges,
                                  model_.queueCounters->sendingChanges, model_.queueCounters->unseenRefusals,
                                  model_.queueCounters->stuckFront};
    auto* connection = new ConnectionStatusChip(model_.connection, counts, region_);
    // While the server refuses the session the chip leads to the sign-in;
    // online over a stopped or held queue, to the journal that says why.
    if (model_.connection == Nurv3ShellConnection::signInRequired && model_.signOut)
        connection->setAction([this] { callCurrent(model_.signOut, false); });
    else if (model_.connection == Nurv3ShellConnection::online && model_.openJournal && counts &&
             (counts->deadLetters > 0 || counts->stuckFront))
        connection->setAction([this] { callCurrent(model_.openJournal); });
    connection_ = connection;
    regionRow->addWidget(connection_);
    row->addWidget(region_, 1);

    fixedItems_ = new QWidget(bar);
    auto* fixed = new QHBoxLayout(fixedItems_);
    fixed->setContentsMargins(0, 0, 0, 0);
    fixed->setSpacing(10);
    const long long dead = model_.queueCounters ? model_.queueCounters->rejectedChanges : 0;
    // The first text is chosen by the frame's width; `layoutTopBar` sets it again by the bar's.
    if (dead > 0) fixed->addWidget(new AttentionChip(dead, width(), fixedItems_));
    // The menu, like the window buttons below, is made anew for each bar, and its maker may return
    // null to leave the place out.
    if (model_.quickActionsMenu)
        if (QWidget* quick = model_.quickActionsMenu()) fixed->addWidget(quick);
    if (model_.runManualSync || model_.syncRunning) {
        std::function<void()> press;
        // While a sync runs the button is shown but gets no action, so a second one can't be
        // started from here.
        if (!model_.syncRunning && model_.runManualSync) press = [this] { callCurrent(model_.runManualSync); };
        fixed->addWidget(new ShellSyncButton(model_.syncRunning, palette.primaryStrong, std::move(press), fixedItems_));
    }
    account_->setParent(fixedItems_);
    account_->setModel(model_);
    fixed->addWidget(account_);
    // The move from the frame to this bar has hidden the button, so it is shown explicitly.
    account_->show();
    if (model_.windowButtons)
        if (QWidget* buttons = model_.windowButtons()) fixed->addWidget(buttons);
    row->addWidget(fixedItems_);
    topBar_ = bar;
    bar->installEventFilter(this);
    return bar;
}

void MainWindowFrame::layoutTopBar() {
    // Nothing to lay out before the first bar is built.
    if (!topBar_ || !region_) return;
    const int barWidth = width() - kShellSidebarWidth;
    const QString title = qs(frameScreenTitle(model_));
    const int titleWidth = topBarTitleWidth(title, font());
    // Takes off the bar's side margins of 20 and 12 px, the gap of 12 and the fixed items: a bar
    // of 1100 px with 200 px of fixed items leaves 856. It is reckoned and not read from
    // `region_`, whose width is out of date until the new bar has been laid out.
    const int regionWidth = barWidth - 32 - 12 - fixedItems_->sizeHint().width();
    layout_ = topBarLayoutFor(barWidth, regionWidth, titleWidth);
    search_->setFixedWidth(layout_.searchWidth);
    if (auto* chip = qobject_cast<ConnectionStatusChip*>(connection_.data())) {
        const int d = std::max(0, regionWidth - layout_.searchWidth - 24 - titleWidth);
        // A full chip takes its natural width but no more than the room left; otherwise it shrinks
        // to 32 px.
        chip->setFixedWidth(layout_.fullConnectionChip ? std::min(chip->sizeHint().width(), d) : 32);
    }
    // A chip exists only if the bar was built with rejected changes, and other counters build
    // another bar, so `queueCounters` has a value whenever this loop finds one.
    for (AttentionChip* chip : fixedItems_->findChildren<AttentionChip*>())
        chip->textLabel()->setText(qs(attentionChipText(model_.queueCounters->rejectedChanges, barWidth)));
    if (account_) account_->setCompact(!layout_.veryWide);
}

void MainWindowFrame::placeNotice() {
    if (!contentArea_) return;
    // Leaves 16 px at each side of a narrow area; an area under 32 px gives 0, not a negative
    // width.
    const int width = std::min(kStatusNoticeMaxWidth, std::max(0, contentArea_->width() - 32));
    notice_->setFixedWidth(width);
    QFont bold = notice_->font();
    bold.setWeight(QFont::DemiBold);
    // The height is that of the text wrapped in bold at the width inside the notice: 26 px go off
    // for the padding across, and the same 26 come back on for the padding down. The width is at
    // least 1, so that the text has a box to wrap in.
    const int textHeight = QFontMetrics(bold)
                               .boundingRect(QRect(0, 0, std::max(1, width - 26), 0), Qt::TextWordWrap, notice_->text())
                               .height();
    notice_->setFixedHeight(textHeight + 26);
    // At the foot of the content, so that it hides neither the screen tabs
    // nor a section's header and first rows.
    const int top = std::max(0, contentArea_->height() - notice_->height() - 16);
    // Centred in the area: a notice of 600 px in an area of 1000 starts at 200 and leaves 200 on
    // the right.
    notice_->move(16 + (contentArea_->width() - 32 - width) / 2, top);
    // A screen put in after the notice would lie above it, so it is brought to the front each
    // time.
    notice_->raise();
}

void MainWindowFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTopBar();
}

// The area and the bar can change size without the frame doing so, for instance the area when the
// banner comes or goes, so their own resizes are watched. The event is passed on, and the watched
// widget still handles it.
bool MainWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == contentArea_) placeNotice();
        if (watched == topBar_) layoutTopBar();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
