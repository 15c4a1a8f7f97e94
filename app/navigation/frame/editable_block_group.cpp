/*
 * Arranges blocks in wrapping rows and, in layout editing, lets the user drag them to a new order
 * and resize them. Sizes are stored as basis points, widths of the available row and heights of
 * the window, and the free functions convert between them and pixels in both directions. One pass
 * over the sorted frames serves both measuring and placing, so the height reported to Qt agrees
 * with what is placed. Drags and resizes write an override to the scope found around the group and
 * then refresh, which reads it back; without a scope the group shows its defaults and cannot be
 * edited. A frame holds the content in a scroll area and puts its handles around it.
 */
#include "navigation/frame/editable_block_group.h"

#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

constexpr int kHandleTop = 30;     // the content sits below the drag label
constexpr int kHandleBottom = 16;  // and leaves room for the height drag

// A block never gets less than its content's minimum height (a content of
// fixed height keeps it even when its layout asks for less).
int naturalHeight(const QWidget* child, int width) {
    if (child == nullptr) return 0;
    // Wrapped text gets taller as it gets narrower, so contents that support it are asked for
    // their height at this width; the others give their size hint.
    const int natural = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    return std::max(natural, child->minimumHeight());
}

}  // namespace

// A partial width gives up one spacing so that neighbours fit in a row. With 1000 px available and
// a spacing of 12, 5000 gives 488, and two such blocks take 488 + 12 + 488 = 988. A full width
// gives up nothing and takes all 1000. The upper bound is at least 24 because std::clamp needs a
// lower bound not above the upper one.
int displayedBlockWidth(int widthBasisPoints, double available, int spacing) {
    const double shown = widthBasisPoints < 10000 ? widthBasisPoints * available / 10000.0 - spacing : available;
    return static_cast<int>(std::clamp(std::floor(shown), 24.0, std::max(24.0, available)));
}

// No value means the natural height of the content: there is no override, or its height is 10000
// or more. Otherwise the share is of the window, at least 48 px: 3000 in a window of 800 gives
// 240.
std::optional<int> displayedBlockHeight(const std::optional<PanelOverride>& panel, double windowHeight) {
    if (!panel || panel->heightBasisPoints >= 10000) return std::nullopt;
    const double shown = panel->heightBasisPoints * windowHeight / 10000.0;
    return static_cast<int>(std::clamp(std::floor(shown), 48.0, std::max(48.0, windowHeight)));
}

// The inverse of displayedBlockWidth, so it adds back the spacing that a partial width gave up. A
// block of 488 dragged by 100 with 1000 available gives (488 + 100 + 12) / 1000, that is 6000,
// which is then shown as 588. The result stays within 100 to 10000; without an available width the
// old value is kept.
int draggedBlockWidth(double current, double dx, double available, int spacing, int widthBasisPoints) {
    if (!(available > 0)) return widthBasisPoints;
    const double outer = current + dx + (widthBasisPoints >= 10000 ? 0 : spacing);
    return static_cast<int>(std::clamp(std::lround(outer / available * 10000.0), 100L, 10000L));
}

// Stops at 9999 because 10000 stands for the natural height, and a dragged height must stay
// explicit. In a window of 800, a block of 240 dragged by 40 gives 280 / 800, that is 3500.
int draggedBlockHeight(double current, double dy, double windowHeight) {
    if (!(windowHeight > 0)) return 9999;
    return static_cast<int>(std::clamp(std::lround((current + dy) / windowHeight * 10000.0), 100L, 9999L));
}

// Creates one frame per block as a child of the group, in the given order; that order never
// changes, and sorting yields indexes into it. Nothing is placed yet: that happens on show, resize
// or refresh. The size policy announces height for width, so that a parent layout asks how tall
// the group is at a given width.
EditableBlockGroup::EditableBlockGroup(std::string groupId, std::vector<EditableBlock> blocks, int spacing,
                                       int rowSpacing, QWidget* parent)
    : QWidget(parent),
      groupId_(std::move(groupId)),
      blocks_(std::move(blocks)),
      spacing_(spacing),
      rowSpacing_(rowSpacing),
      drag_([this](const QPoint& global) { return frameAt(global); },
            [](const EditableBlockFrame* frame) { return frame->panelId(); }) {
    setObjectName(QStringLiteral("windows_editable_group_") + QString::fromStdString(groupId_));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const EditableBlock& block : blocks_)
        frames_.push_back(new EditableBlockFrame(this, blockPanelId(groupId_, block.id), block));
}

// Looked up anew on each call and may be null; the callers here then treat the group as not
// editable and without overrides.
WorkspaceLayoutScope* EditableBlockGroup::scope() const { return layoutScopeOf(this); }

bool EditableBlockGroup::editing() const {
    const WorkspaceLayoutScope* s = scope();
    return s != nullptr && s->editing();
}

// A set windowHeight_ wins over the real window. Heights are shares of the window and not of the
// group, whose own height results from the blocks.
double EditableBlockGroup::windowHeight() const {
    if (windowHeight_) return *windowHeight_;
    return window() != nullptr ? window()->height() : height();
}

// The ids in the order shown, which a drop needs to work out the new one.
std::vector<std::string> EditableBlockGroup::orderedPanelIds() const {
    std::vector<std::string> ids;
    for (const EditableBlockFrame* frame : frames_) ids.push_back(frame->panelId());
    std::vector<std::string> ordered;
    for (const std::size_t at : sortPanelsByOverride(scope(), ids)) ordered.push_back(ids[at]);
    return ordered;
}

// Fills rows from left to right and returns the total height; frames move only when place is set,
// so measuring has no side effects. With 1000 px, a spacing of 12 and widths of 5000, 5000 and
// 10000, the first two land at x 0 and 500, and the third no longer fits and starts a new row.
int EditableBlockGroup::arrange(int width, bool place) const {
    const WorkspaceLayoutScope* s = scope();
    const bool edit = s != nullptr && s->editing();
    // Before the group has a width, the window's width stands in for it.
    const double available = width > 0 ? width : (window() != nullptr ? window()->width() : 0);
    std::vector<std::string> ids;
    for (const EditableBlockFrame* frame : frames_) ids.push_back(frame->panelId());
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const std::size_t at : sortPanelsByOverride(s, ids)) {
        EditableBlockFrame* frame = frames_[at];
        const std::optional<PanelOverride> panel = s ? s->findPanelOverride(frame->panelId()) : std::nullopt;
        const int shown = displayedBlockWidth(
            panel ? panel->widthBasisPoints : frame->defaultWidthBasisPoints(available), available, spacing_);
        // Content that needs more than its share widens the block, but never beyond the row. A
        // share of 200 px with a minimum of 320 gives 320, or 300 when only 300 are available.
        const int w = std::max(shown, std::min(frame->minimumWidthFor(edit), static_cast<int>(available)));
        const std::optional<int> explicitHeight = displayedBlockHeight(panel, windowHeight());
        const int h = frame->heightFor(w, edit, explicitHeight);
        // The test for x keeps the first block of a row where it is; without it, a block wider
        // than the row would leave an empty row above itself.
        if (x > 0 && x + w > available) {
            y += rowHeight + rowSpacing_;
            x = 0;
            rowHeight = 0;
        }
        if (place) frame->place(QRect(x, y, w, h), edit, explicitHeight);
        x += w + spacing_;
        rowHeight = std::max(rowHeight, h);
    }
    // The last row has not been added to y yet. A group without blocks gives 0.
    return y + rowHeight;
}

int EditableBlockGroup::heightForWidth(int width) const { return arrange(width, false); }

QSize EditableBlockGroup::sizeHint() const {
    // 640 is only a working width for hints asked before the first resize.
    const int w = width() > 0 ? width() : 640;
    return QSize(w, arrange(w, false));
}

// Must follow every change of overrides or editing state. The frames are placed by hand and not by
// a QLayout, so the group has to set its minimum height itself and tell its parent, or the lower
// rows could be cut off.
void EditableBlockGroup::refresh() {
    const int h = arrange(width(), true);
    setMinimumHeight(h);
    updateGeometry();
    for (EditableBlockFrame* frame : frames_) frame->update();
}

void EditableBlockGroup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void EditableBlockGroup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

double EditableBlockGroup::availableWidth() const {
    return width() > 0 ? width() : (window() != nullptr ? window()->width() : 0);
}

EditableBlockFrame* EditableBlockGroup::frameOf(const std::string& panelId) const {
    for (EditableBlockFrame* frame : frames_)
        if (frame->panelId() == panelId) return frame;
    return nullptr;
}

// Compares in each frame's own coordinates. A point in the gap between blocks hits none and gives
// null.
EditableBlockFrame* EditableBlockGroup::frameAt(const QPoint& global) const {
    for (EditableBlockFrame* frame : frames_) {
        if (frame->rect().contains(frame->mapFromGlobal(global))) return frame;
    }
    return nullptr;
}

// Installed on the drag labels of the frames. The property carries the panel id and marks a
// watched object as such a label, which also justifies the cast to QWidget; other objects' events
// pass through.
bool EditableBlockGroup::eventFilter(QObject* watched, QEvent* event) {
    const QVariant id = watched->property("blockPanelId");
    if (!id.isValid()) return false;
    return drag_.handle(static_cast<QWidget*>(watched), id.toString().toStdString(), event, editing(),
                        [this](const std::string& dragged, EditableBlockFrame* target) {
                            // The scope is looked up again at the drop, so a drop after editing
                            // has ended changes nothing.
                            WorkspaceLayoutScope* s = scope();
                            if (s == nullptr || !s->editing()) return;
                            // A block without a stored size keeps the width
                            // it shows, not the whole row's 10000.
                            const double available = availableWidth();
                            reorderPanels(*s, dragged, orderedPanelIds(), target->panelId(),
                                          [this, available](const std::string& panelId) {
                                              const EditableBlockFrame* frame = frameOf(panelId);
                                              return frame ? frame->defaultWidthBasisPoints(available) : 10000;
                                          });
                            refresh();
                        });
}

// The flags say which sides the handle moves; the corner moves both. The distances are added to
// the frame's size at this call, and the refresh at the end changes that size, so they must be
// steps since the previous call and not totals since the drag began.
void EditableBlockGroup::resizeBlock(EditableBlockFrame* frame, double dx, double dy, bool width, bool height) {
    WorkspaceLayoutScope* s = scope();
    if (s == nullptr || !s->editing()) return;
    const std::optional<PanelOverride> panel = s->findPanelOverride(frame->panelId());
    const double available = availableWidth();
    // A height drag keeps the width the block shows.
    const int current = panel ? panel->widthBasisPoints : frame->defaultWidthBasisPoints(available);
    const int w = width ? draggedBlockWidth(frame->width(), dx, available, spacing_, current) : current;
    // A width drag leaves the height as stored, or at 10000, the natural height, when nothing is
    // stored.
    const int h =
        height ? draggedBlockHeight(frame->height(), dy, windowHeight()) : (panel ? panel->heightBasisPoints : 10000);
    // Saves order, width and height together, so the order is carried over; 100 is used for a
    // block that has no override yet.
    s->savePanelOverride(frame->panelId(), panel ? panel->order : 100, w, h);
    refresh();
}

// Reached by a double click on a handle; like a drag, it does nothing outside editing.
void EditableBlockGroup::resetBlock(EditableBlockFrame* frame) {
    WorkspaceLayoutScope* s = scope();
    if (s == nullptr || !s->editing()) return;
    resetPanelSize(*s, frame->panelId(), 100);
    refresh();
}

EditableBlockFrame::EditableBlockFrame(EditableBlockGroup* group, std::string panelId, const EditableBlock& block)
    : QWidget(group),
      panelId_(std::move(panelId)),
      defaultWidth_(block.defaultWidthBasisPoints),
      defaultWidthFor_(block.defaultWidthFor),
      child_(block.child) {
    const AppColors& c = currentAppColors();
    const QString key = QString::fromStdString(panelId_);
    setObjectName(QStringLiteral("windows_internal_block_") + key);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the content. A block without content is allowed: it has a
    // natural height and a minimum width of 0.
    if (child_ != nullptr) scroll_->setWidget(child_);

    const QString title = QString::fromStdString(block.title);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("drag_windows_block_") + key);
    label_->setToolTip(QStringLiteral("Перетащите блок «") + title + QStringLiteral("»"));
    label_->setCursor(Qt::OpenHandCursor);
    label_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: 700; font-size: 10px;"
                                         " padding: 3px 8px; border-radius: 8px; }")
                              .arg(c.primary.name(), c.onPrimary.name()));
    label_->setMaximumWidth(260);
    // The text is cut at 236 px; with the 8 px padding on both sides that makes 252 and fits the
    // maximum of 260. The tooltip keeps the full title.
    label_->setText(label_->fontMetrics().elidedText(title, Qt::ElideRight, 236));
    // The group's eventFilter ignores a label without this property, so it is needed for dragging
    // to work.
    label_->setProperty("blockPanelId", key);
    label_->installEventFilter(group);

    // Builds one handle; w and h select the sides it resizes and are passed on to resizeBlock. The
    // callbacks may hold plain pointers, since the handle is a child of the frame and the frame a
    // child of the group.
    const auto strip = [&](const QString& name, const QString& caption, bool vertical, Qt::CursorShape cursor,
                           const QString& tip, bool w, bool h, bool arrows = false) {
        ResizeStripOptions options;
        options.onDrag = [group, this, w, h](double dx, double dy) { group->resizeBlock(this, dx, dy, w, h); };
        options.onDoubleClick = [group, this] { group->resetBlock(this); };
        options.cursor = cursor;
        options.toolTip = tip;
        options.caption = caption;
        options.verticalCaption = vertical;
        options.captionArrows = arrows;
        options.alpha = w && h ? 0.45 : 0.2;
        auto* handle = new ResizeStrip(std::move(options), this);
        handle->setObjectName(name + key);
        return handle;
    };
    widthStrip_ = strip(QStringLiteral("resize_windows_block_"), QStringLiteral("ШИРИНА"), true, Qt::SizeHorCursor,
                        QStringLiteral("Потяните ширину. Двойной щелчок — размер по умолчанию."), true, false);
    heightStrip_ =
        strip(QStringLiteral("resize_windows_block_height_"), QStringLiteral("ВЫСОТА"), false, Qt::SizeVerCursor,
              QStringLiteral("Потяните высоту. Двойной щелчок — размер по умолчанию."), false, true, true);
    corner_ = strip(QStringLiteral("resize_windows_block_corner_"), QString(), false, Qt::SizeFDiagCursor, QString(),
                    true, true);
    // Hidden until place() is called with editing on.
    for (QWidget* handle : std::initializer_list<QWidget*>{label_, widthStrip_, heightStrip_, corner_}) handle->hide();
}

int EditableBlockFrame::heightFor(int width, bool editing, std::optional<int> explicitHeight) const {
    // An explicit height is that of the whole frame, so the space for the handles is taken out of
    // it. A natural height gets them on top: content of 120 makes a frame of 166 in editing.
    if (explicitHeight) return *explicitHeight;
    return naturalHeight(child_, width) + (editing ? kHandleTop + kHandleBottom : 0);
}

int EditableBlockFrame::minimumWidthFor(bool editing) const {
    if (child_ == nullptr) return 0;
    const int content = std::max(child_->minimumWidth(), child_->minimumSizeHint().width());
    // The 18 px are what layoutHandles takes from the content's width; the two numbers must change
    // together.
    return content + (editing ? 18 : 0);
}

void EditableBlockFrame::place(const QRect& geometry, bool editing, std::optional<int> explicitHeight) {
    // Set before setGeometry, whose resize event runs layoutHandles, and that reads editing_.
    editing_ = editing;
    explicitHeight_ = explicitHeight;
    // Only an explicit height can be smaller than the content asks for, so only then may a scroll
    // bar appear.
    scroll_->setVerticalScrollBarPolicy(explicitHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    for (QWidget* handle : std::initializer_list<QWidget*>{label_, widthStrip_, heightStrip_, corner_})
        handle->setVisible(editing);
    setGeometry(geometry);
    // Called directly as well, because setGeometry sends no resize event when the size stays the
    // same, as it can when only editing is switched.
    layoutHandles();
}

void EditableBlockFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHandles();
}

void EditableBlockFrame::layoutHandles() {
    const int w = width();
    const int h = height();
    if (!editing_) {
        scroll_->setGeometry(rect());
        return;
    }
    // Leaves room for the handles: in a frame of 300 by 200 the content spans x 2 to 284 and y 30
    // to 184, while the width strip starts at x 286 and the height strip at y 186. The lower bound
    // of 0 avoids negative sizes in a tiny frame.
    scroll_->setGeometry(2, kHandleTop, std::max(0, w - 18), std::max(0, h - kHandleTop - kHandleBottom));
    label_->adjustSize();
    label_->move(6, 5);
    widthStrip_->setGeometry(w - 14, 28, 14, std::max(0, h - 28 - 14));
    heightStrip_->setGeometry(0, h - 14, std::max(0, w - 14), 14);
    corner_->setGeometry(w - 22, h - 22, 22, 22);
    // Raised above the content in list order. The corner comes last because its 22 px square
    // overlaps the ends of both 14 px strips and must get the mouse there.
    for (QWidget* handle : std::initializer_list<QWidget*>{label_, widthStrip_, heightStrip_, corner_}) handle->raise();
}

// Only stores the state and asks for a repaint; the outline is drawn in editing alone.
void EditableBlockFrame::setDropHighlight(bool on) {
    highlighted_ = on;
    update();
}

void EditableBlockFrame::paintEvent(QPaintEvent*) {
    if (!editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = currentAppColors();
    p.setPen(QPen(highlighted_ ? c.primary : c.border, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 2 px pen, so the outline stays fully inside the frame.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

}  // namespace nurv
