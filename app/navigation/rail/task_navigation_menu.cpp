/*
 * Draws the navigation rail and, while it is collapsed, a floating panel with the title of the
 * hovered entry. rebuild makes the rail rows from the options and then rebuildPanel, which lays
 * out slots of the same heights so that both lists scroll alike. Rows and panel labels carry their
 * entry key as a property; the event filter reads it to set hoveredKey_, show the panel or run the
 * entry's action. toggleNavigationExpanded saves the new state first and rebuilds after. Since
 * saving and entry actions can outlast the menu, alive_ and the order of the steps guard against
 * use after deletion.
 */
#include "navigation/rail/task_navigation_menu.h"

#include "navigation/rail/carried_fill.h"
#include "navigation/rail/sliding_title.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

// The drawn icon of the key wins; the entry's own sign is used only for a key the rail has no
// drawing for.
QIcon navigationEntryIcon(const std::string& key, const std::string& sign) {
    const std::string drawnName = navigationRailIcon(key);
    return drawnName.empty() ? appIconForGlyph(QString::fromStdString(sign))
                             : appAssetIcon(QString::fromStdString(drawnName));
}

namespace {

const QColor kRailBackground(0x10, 0x2E, 0x4A);
const QColor kSelectedFill(0x08, 0xA6, 0xD1);
// The text on the selected fill and on the badge: white on that cyan reads
// at 2.9:1, the rail's navy at 4.9:1.
const QColor kNavigationMenuOnSelectedFill(0x10, 0x2E, 0x4A);
const QColor kEntryText(0xDC, 0xE8, 0xF1);
const QColor kLabelPlate(0x34, 0x3A, 0x40);

// Both scroll bars are hidden, not removed: they keep their range and value, through which the
// rail and the panel are kept in step.
QScrollArea* entryList(const QString& key) {
    auto* list = new QScrollArea;
    list->setObjectName(key);
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("background: transparent;"));
    return list;
}

}  // namespace

TaskNavigationMenu::TaskNavigationMenu(TaskNavigationMenuOptions options, UiPreferenceStore& store, Clock& clock,
                                       QWidget* parent)
    : QWidget(parent), options_(std::move(options)), store_(store), clock_(clock) {
    setObjectName(QStringLiteral("task_navigation_") + QString::fromStdString(store_.boundUser().value_or("")));
    setMouseTracking(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list_ = entryList(QStringLiteral("navigation_main_list"));
    column->addWidget(list_, 1);
    auto* toggleArea = new QWidget;
    auto* toggleRow = new QHBoxLayout(toggleArea);
    toggleRow->setContentsMargins(8, 8, 8, 8);
    toggle_ = new QToolButton;
    toggle_->setObjectName(QStringLiteral("navigation_toggle"));
    toggle_->setFixedHeight(40);
    toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggle_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }").arg(kEntryText.name()));
    connect(toggle_, &QToolButton::clicked, this, [this] { toggleNavigationExpanded(); });
    toggleRow->addWidget(toggle_);
    column->addWidget(toggleArea, 0);

    // The panel reaches past the fixed width of the rail, so it is a child of the window and not
    // of this menu. Without a parent it starts without one, and placePanel attaches it later.
    panel_ = new QWidget(parent != nullptr ? parent->window() : nullptr);
    panel_->setObjectName(QStringLiteral("navigation_labels_panel"));
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* panelColumn = new QVBoxLayout(panel_);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelList_ = entryList(QStringLiteral("navigation_label_list"));
    panelColumn->addWidget(panelList_);
    // Lets eventFilter see the pointer enter and leave the panel, which stops or starts the
    // delayed hiding.
    panel_->installEventFilter(this);
    // setGraphicsEffect hands the effect to the panel, so the effect dies with it. The animation
    // belongs to the menu and merely points at the effect, which is why the destructor stops it
    // before deleting the panel.
    auto* opacity = new QGraphicsOpacityEffect(panel_);
    opacity->setOpacity(1.0);
    panel_->setGraphicsEffect(opacity);
    panelFade_ = new QPropertyAnimation(opacity, "opacity", this);
    panelFade_->setDuration(100);
    panelFade_->setStartValue(0.0);
    panelFade_->setEndValue(1.0);
    panel_->hide();

    // Both lists get their content before their scroll bars and the hooks are handed on, and the
    // hooks may call rebuild from then on.
    rebuild();
    initNavigationSidebarState(this, list_->verticalScrollBar(), panelList_->verticalScrollBar(), store_, hooks());
    // Scrolling under a pointer that stays put brings another row under it:
    // no enter or leave arrives until the pointer moves, so the hover follows
    // the pointer here.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followPointerAfterScroll(); });
}

// Goes over all the rows and not just the one under the pointer, so the title of the row that was
// scrolled away slides back.
void TaskNavigationMenu::followPointerAfterScroll() {
    QWidget* content = list_->widget();
    if (content == nullptr) return;
    const QPoint pointer = QCursor::pos();
    std::optional<std::string> under;
    for (QWidget* row : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant key = row->property("navigationKey");
        // Gap rows carry no key and are passed over.
        if (!key.isValid()) continue;
        const bool hovered = row->isVisible() && row->rect().contains(row->mapFromGlobal(pointer));
        if (hovered) under = key.toString().toStdString();
        // A scroll can come while the old rows are torn down: their titles
        // are plain labels by then, which the checked cast leaves out.
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (auto* title = dynamic_cast<SlidingTitle*>(label)) title->slideTo(hovered);
        }
    }
    // With the pointer over a gap or outside the rail no row is found, and the last hovered key
    // stays.
    if (under) setHovered(*under);
}

TaskNavigationMenu::~TaskNavigationMenu() {
    *alive_ = false;
    // The delayed call would touch the panel, so it is cancelled before the panel goes.
    hideTimer_.cancel();
    panelFade_->stop();
    // The panel belongs to the window, or to nobody if it was never attached, so the menu's own
    // children do not include it.
    delete panel_;
}

// The hooks can be held longer than the menu lives. isMounted works through a weak pointer and may
// be asked at any time; the others use this directly and must be called only after isMounted has
// returned true. setExpanded changes the view without saving it.
NavigationSidebarHooks TaskNavigationMenu::hooks() {
    NavigationSidebarHooks hooks;
    const std::weak_ptr<bool> alive = alive_;
    hooks.isMounted = [alive] { return !alive.expired() && *alive.lock(); };
    hooks.isExpanded = [this] { return expanded_; };
    hooks.expandedWidth = [this] { return options_.expandedWidth; };
    hooks.setExpanded = [this](bool expanded) {
        expanded_ = expanded;
        rebuild();
    };
    return hooks;
}

bool TaskNavigationMenu::labelsShown() const { return panel_ != nullptr && panel_->isVisible(); }

// Makes one row for the current mode. The row has no click handler of its own: the cursor is set
// here, but hover and clicks are handled in eventFilter, which finds the entry by the
// navigationKey property.
QWidget* TaskNavigationMenu::entryRow(const NavigationGroup& entry) {
    const QString mode = expanded_ ? QStringLiteral("label") : QStringLiteral("icon");
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("navigation_") + mode + QStringLiteral("_") + QString::fromStdString(entry.key));
    row->setFixedHeight(kNavigationRowPitch);
    row->setProperty("navigationKey", QString::fromStdString(entry.key));
    row->installEventFilter(this);
    row->setCursor(Qt::PointingHandCursor);
    // The collapsed row shows just an icon, so the title is given to screen readers here. Expanded
    // rows have it as a visible label.
    if (!expanded_) row->setAccessibleName(QString::fromStdString(entry.title));
    auto* outer = new QHBoxLayout(row);
    outer->setContentsMargins(4, 0, 4, 2);
    auto* face = new QFrame;
    face->setObjectName(QStringLiteral("navigation_face"));
    // Unselected is the selected fill made transparent, so the change fades
    // the one colour in and out.
    QColor rest = kSelectedFill;
    if (!entry.selected) rest.setAlpha(0);
    // The object name is the key of the remembered fill, and it contains the mode. The label and
    // icon forms of one entry therefore carry their fills separately.
    new CarriedFill(face, options_.fills, row->objectName(), rest, [face](const QColor& fill) {
        face->setProperty("fill", fill);
        face->setStyleSheet(QStringLiteral("QFrame#navigation_face { background: %1; border-radius: 10px; }")
                                .arg(fill.name(QColor::HexArgb)));
    });
    auto* inner = new QHBoxLayout(face);
    // The 8 px gap follows the title; the collapsed row holds the icon cell alone.
    inner->setContentsMargins(0, 0, expanded_ ? 8 : 0, 0);
    inner->setSpacing(0);
    QLabel* icon = drawnIconLabel(navigationEntryIcon(entry.key, entry.icon),
                                  entry.selected ? kNavigationMenuOnSelectedFill : kEntryText, 18);
    icon->setFixedWidth(48);
    icon->setAlignment(Qt::AlignCenter);
    inner->addWidget(icon, 0);
    if (entry.badge >= 1) {
        // The badge is a child of the icon label and in no layout, so it takes no room from the
        // title. Placed at x 28 with a width of 18, it ends at 46, inside the icon cell of 48.
        auto* badge = new QLabel(QString::number(entry.badge), icon);
        badge->setObjectName(QStringLiteral("navigation_badge_") + mode + QStringLiteral("_") +
                             QString::fromStdString(entry.key));
        badge->setFixedSize(18, 18);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; font-size: 10px;"
                                            " font-weight: 700;")
                                 .arg(kSelectedFill.name(), kNavigationMenuOnSelectedFill.name()));
        badge->move(28, 2);
    }
    if (expanded_) {
        auto* title = new SlidingTitle(QString::fromStdString(entry.title));
        // This filter is installed after the menu's own, so Qt calls it first. It returns false,
        // and the menu still gets the same enter and leave events.
        title->followHoverOf(row);
        title->setObjectName(QStringLiteral("navigation_title"));
        title->setWordWrap(true);
        QFont font = title->font();
        font.setWeight(entry.selected ? QFont::Bold : QFont::Medium);
        title->setFont(font);
        title->setStyleSheet(
            QStringLiteral("color: %1;").arg((entry.selected ? kNavigationMenuOnSelectedFill : kEntryText).name()));
        inner->addWidget(title, 1);
    } else {
        inner->addStretch(1);
    }
    outer->addWidget(face);
    return row;
}

// Replaces all the rows at once. It is used for the first build, after the toggle and by the
// setExpanded hook, so it also sets the width, the text of the toggle and its enabled state.
void TaskNavigationMenu::rebuild() {
    const std::vector<NavigationRailRow> rows = listSidebarEntries(options_.entries);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (const NavigationRailRow& row : rows) {
        if (row.gap) {
            auto* gap = new QWidget;
            gap->setObjectName(QString::fromStdString(row.key));
            gap->setFixedHeight(kNavigationGap);
            column->addWidget(gap);
        } else {
            column->addWidget(entryRow(row.entry));
        }
    }
    column->addStretch(1);
    // setWidget deletes the previous content with its rows, so no pointer to a row may be kept
    // across a rebuild.
    list_->setWidget(content);
    setFixedWidth(static_cast<int>(expanded_ ? options_.expandedWidth : kNavigationRailCollapsedWidth));
    toggle_->setText(expanded_ ? QStringLiteral("‹  Свернуть меню") : QStringLiteral("›"));
    toggle_->setToolTip(expanded_ ? QStringLiteral("Свернуть меню") : QStringLiteral("Закрепить меню с названиями"));
    // A rebuild that comes while a save is running must not make the toggle usable again.
    toggle_->setEnabled(!saving_);
    rebuildPanel();
}

void TaskNavigationMenu::rebuildPanel() {
    // The panel keeps its content widget: a new one would put the panel's
    // scroll position back to the top, and the rail's, which follows it,
    // with it.
    QWidget* content = panelList_->widget();
    // Null both on the first call, when there is no content yet, and for a layout of another type;
    // either way a new content widget is made.
    QVBoxLayout* column = content != nullptr ? qobject_cast<QVBoxLayout*>(content->layout()) : nullptr;
    if (column == nullptr) {
        content = new QWidget;
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        panelList_->setWidget(content);
    }
    // takeAt removes an item from the layout without deleting anything, so the widget and the item
    // are deleted separately. The final stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const NavigationRailRow& row : listSidebarEntries(options_.entries)) {
        auto* slot = new QWidget;
        // Each rail row has a slot of the same height here even when no label is shown. The equal
        // heights let one scroll value mean the same row in both lists.
        slot->setFixedHeight(row.gap ? kNavigationGap : kNavigationRowPitch);
        // Only the slot of the hovered key gets a label; the others stay empty spacers.
        if (!row.gap && hoveredKey_ == row.key) {
            auto* line = new QHBoxLayout(slot);
            line->setContentsMargins(8, 0, 4, 2);
            QString text = QString::fromStdString(row.entry.title);
            if (row.entry.badge >= 1) text += QStringLiteral("  ") + QString::number(row.entry.badge);
            auto* label = new QLabel(text);
            label->setObjectName(QStringLiteral("navigation_label_") + QString::fromStdString(row.key));
            label->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 12px; font-weight: 500;"
                                                " border-radius: 8px; padding: 4px 10px;")
                                     .arg(kLabelPlate.name()));
            // With the key and the filter the label acts like its rail row: moving onto it keeps
            // the hover, and a click on it runs the entry.
            label->setProperty("navigationKey", QString::fromStdString(row.key));
            label->installEventFilter(this);
            line->addWidget(label, 0, Qt::AlignVCenter);
            line->addStretch(1);
        }
        column->addWidget(slot);
        // Shown now, not at the next event: the layout counts shown rows only,
        // and the panel's scroll range must be the rail's at once.
        slot->show();
    }
    column->addStretch(1);
}

void TaskNavigationMenu::placePanel() {
    // Attaches a panel made without a parent, once the menu itself sits in a window. setParent
    // hides a widget, so this has to come before show.
    if (panel_->parentWidget() == nullptr && window() != this) panel_->setParent(window());
    const QPoint corner = mapTo(window(), QPoint(width(), 0));
    // The height leaves out the toggle area, which is the button's 40 plus margins of 8 above and
    // below, 56 in all. A menu 600 high gives a panel of 544, and the floor of zero covers a menu
    // lower than that area.
    panel_->setGeometry(corner.x(), corner.y(), std::max(0, int(options_.expandedWidth) - 32),
                        std::max(0, height() - 56));
    // The panel overlaps its sibling widgets in the window and would otherwise be drawn under
    // those created later.
    panel_->raise();
}

// Can be called again while the panel is already open, since each entered row does so. It then
// renews the position and scroll value but does not restart the fade. An expanded rail shows its
// own titles, so nothing opens there.
void TaskNavigationMenu::showNavigationLabels() {
    hideTimer_.cancel();
    if (expanded_) return;
    placePanel();
    if (!panel_->isVisible()) {
        panelFade_->stop();
        // The opacity goes to zero before show, so the panel is not seen at full strength for a
        // moment before the fade.
        static_cast<QGraphicsOpacityEffect*>(panel_->graphicsEffect())->setOpacity(0.0);
        panel_->show();
        panelFade_->start();
    }
    // The floating titles stand beside the rail's rows.
    panelList_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value());
}

double TaskNavigationMenu::labelsPanelOpacity() const {
    return static_cast<const QGraphicsOpacityEffect*>(panel_->graphicsEffect())->opacity();
}

void TaskNavigationMenu::hideNavigationLabels() {
    hideTimer_.cancel();
    panel_->hide();
}

// The panel is hidden after a delay so that the pointer can cross from the rail to it: entering
// the panel cancels the timer. Coming back to the rail cancels it too, through
// showNavigationLabels.
void TaskNavigationMenu::scheduleNavigationLabelsHide() {
    hideTimer_ = ScheduledCall(clock_, kNavigationLabelsHideDelay, [this] { panel_->hide(); });
}

void TaskNavigationMenu::setHovered(const std::string& key) {
    // Does more than save work. A label in the panel sends its own enter event with the key
    // already hovered; rebuilding then would delete that label while its event is still being
    // handled.
    if (hoveredKey_ == key) return;
    hoveredKey_ = key;
    rebuildPanel();
}

// The action comes last because it may replace the whole navigation; after it nothing of the menu
// is touched here.
void TaskNavigationMenu::runEntry(const NavigationGroup& entry) {
    hideNavigationLabels();
    if (entry.action) entry.action();
}

// The view changes only after the store has taken the new value. The toggle is locked meanwhile,
// and saving_ turns away a second call that comes before the first has finished.
void TaskNavigationMenu::toggleNavigationExpanded() {
    if (saving_) return;
    hideNavigationLabels();
    saving_ = true;
    toggle_->setEnabled(false);
    const bool next = !expanded_;
    // Taken before the save, as a local copy, so that it can still be asked afterwards whether the
    // menu was deleted in the meantime.
    const std::weak_ptr<bool> alive = alive_;
    try {
        const bool sameAccount = store_.saveUserViewPreferences({{"navigation.expanded", next ? "true" : "false"}});
        // expanded_ changes only when the store returns true. On false or on an exception it keeps
        // its old value and the rebuild below shows the menu as it was.
        if (!alive.expired() && sameAccount) {
            expanded_ = next;
            registerNavigationWidthListener(this, hooks());
        }
    } catch (const std::exception&) {
        if (options_.showTransientMessage)
            options_.showTransientMessage("Не удалось сохранить вид меню. Попробуй ещё раз.");
    }
    // Past this point members are used again, so a deleted menu has to leave here.
    if (alive.expired()) return;
    saving_ = false;
    // Also needed when nothing was saved, since it is the rebuild that enables the toggle again.
    rebuild();
}

bool TaskNavigationMenu::eventFilter(QObject* watched, QEvent* event) {
    // The panel is handled first, as it carries no key; its events steer just the hide timer and
    // go on to the panel unchanged.
    if (watched == panel_) {
        if (event->type() == QEvent::Enter)
            hideTimer_.cancel();
        else if (event->type() == QEvent::Leave)
            scheduleNavigationLabelsHide();
        return false;
    }
    const QVariant key = watched->property("navigationKey");
    if (!key.isValid()) return false;
    const std::string entryKey = key.toString().toStdString();
    // Enter moves the hover in both modes, but the floating labels open only beside a collapsed
    // rail.
    if (event->type() == QEvent::Enter) {
        setHovered(entryKey);
        if (!expanded_) showNavigationLabels();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The flat list is a copy that lives until the loop ends, so the entry and its action stay
        // valid even if the action replaces the menu's options or the menu itself. The break
        // leaves the loop right after the action, and the return below uses no member.
        for (const NavigationGroup& entry : flattenSidebarEntries(options_.entries)) {
            if (entry.key == entryKey) {
                runEntry(entry);
                break;
            }
        }
        return true;
    }
    return false;
}

// Entering the rail anywhere opens the panel, also over a gap or the toggle; which label it holds
// depends on the last hovered key.
void TaskNavigationMenu::enterEvent(QEnterEvent* event) {
    showNavigationLabels();
    QWidget::enterEvent(event);
}

void TaskNavigationMenu::leaveEvent(QEvent* event) {
    scheduleNavigationLabelsHide();
    QWidget::leaveEvent(event);
}

void TaskNavigationMenu::keyPressEvent(QKeyEvent* event) {
    // Plain Escape closes the labels and goes no further, whether or not they were open. With a
    // modifier it is passed on like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hideNavigationLabels();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The lists and the toggle have transparent backgrounds, so this one fill is the background of the
// whole rail.
void TaskNavigationMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kRailBackground);
}

}  // namespace nurv
