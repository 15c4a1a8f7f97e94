/*
 * Lays toolbar elements out in wrapping rows and, while the layout scope is being edited, lets the
 * user reorder, resize, hide and restore them. Each element sits in a block, and a block's index
 * in blocks_ is its element's position in the list the editor was built from.
 * arrangeToolbarEntries picks the blocks to show and their order, and arrange() either measures or
 * places them with the same arithmetic. Edits check for an editing scope, write to it and call
 * refresh(), so the scope stays the one source of the layout.
 */
#include "navigation/frame/toolbar_editor.h"

#include "navigation/editor/editor_dialog_frame.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Used both between neighbours in a row and between rows.
constexpr int kElementSpacing = 8;
constexpr int kLabelHeight = 18;  // the drag label sits above the element
constexpr int kHandleRoom = 14;   // border and drag strips around an element being edited

}  // namespace

// Runs a modal dialog with one row per hidden button and returns the chosen panel id, or nothing
// when the dialog ends without an answer.
std::optional<std::string> chooseHiddenToolbarButton(QWidget* parent, const std::vector<ToolbarEntry>& hidden) {
    ScreenDialog<QDialog> dialog(parent);
    QVBoxLayout* column = prepareEditorDialog(*dialog, QStringLiteral("restore_toolbar_button_dialog"),
                                              QStringLiteral("Добавить кнопку"), 420);
    std::optional<std::string> chosen;
    const AppColors& c = currentAppColors();
    for (const ToolbarEntry& entry : hidden) {
        auto* row = new QPushButton(QStringLiteral("⊕  ") + QString::fromStdString(entry.label) +
                                    QStringLiteral("\nЗарегистрированное действие NURV"));
        row->setObjectName(QStringLiteral("restore_windows_toolbar_button_") + QString::fromStdString(entry.panelId));
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; color: %1;"
                                          " background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg(c.text.name(), c.surfaceSubtle.name(), c.border.name()));
        const std::string id = entry.panelId;
        // chosen and dialog are captured by reference, which holds because exec() below returns
        // before they leave scope. The id is copied, so each row keeps its own. It is stored
        // before accept() ends the dialog.
        QObject::connect(row, &QPushButton::clicked, dialog.get(), [&chosen, &dialog, id] {
            chosen = id;
            dialog->accept();
        });
        column->addWidget(row);
    }
    QPushButton* cancel =
        editorDialogButton(QStringLiteral("Отмена"), QStringLiteral("cancel_restore_toolbar_button"), false);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);
    dialog.exec();
    if (!dialog.answered()) return std::nullopt;
    return chosen;
}

ToolbarEditor::ToolbarEditor(std::string groupId, std::vector<ToolbarElement> elements,
                             ChooseHiddenToolbarButton chooseHidden, QWidget* parent)
    : QWidget(parent),
      groupId_(std::move(groupId)),
      chooseHidden_(std::move(chooseHidden)),
      drag_([this](const QPoint& global) { return blockAt(global); },
            [](const ToolbarInternalBlockEditor* block) { return block->entry().panelId; }) {
    setObjectName(QString::fromStdString(groupId_));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const ToolbarElement& element : elements) descriptions_.push_back(element.description);
    // Without a scope no stored layout applies. The loop below pairs shown[i] with elements[i], so
    // this call has to return an entry for each element in the given order.
    const ToolbarEntries plain = arrangeToolbarEntries(nullptr, groupId_, descriptions_);
    for (std::size_t i = 0; i < elements.size(); ++i)
        blocks_.push_back(new ToolbarInternalBlockEditor(this, plain.shown[i], elements[i].widget));
    addButton_ = new QPushButton(QStringLiteral("+ Добавить кнопку"), this);
    addButton_->setObjectName(QStringLiteral("add_windows_toolbar_button_") + QString::fromStdString(groupId_));
    connect(addButton_, &QPushButton::clicked, this, [this] { restoreButton(); });
    // The button appears once arrange() places a layout that is being edited and has hidden
    // buttons.
    addButton_->hide();
}

// Gives null both when there is no scope and when it is not being edited, so callers need a single
// test before they write.
WorkspaceLayoutScope* ToolbarEditor::editingScope() const {
    WorkspaceLayoutScope* scope = layoutScopeOf(this);
    return scope != nullptr && scope->editing() ? scope : nullptr;
}

double ToolbarEditor::windowHeight() const {
    if (windowHeight_) return *windowHeight_;
    return window() != nullptr ? window()->height() : height();
}

double ToolbarEditor::availableWidth(int width) const {
    // A width of 0 occurs before the first layout, and the window's width then stands in so that
    // elements are not measured against nothing.
    return width > 0 ? width : (window() != nullptr ? window()->width() : 0);
}

// The ids come in the order on screen, which is what reorderPanels needs to move one of them.
std::vector<std::string> ToolbarEditor::shownPanelIds() const {
    std::vector<std::string> ids;
    for (const ToolbarEntry& entry : arrangeToolbarEntries(layoutScopeOf(this), groupId_, descriptions_).shown)
        ids.push_back(entry.panelId);
    return ids;
}

// Fills rows from left to right and returns the total height; widgets are touched only when place
// is true. In a working toolbar 300 wide, elements of 120, 100 and 90 start at 0, 128 and 236. The
// third would end at 326, so it opens a second row.
int ToolbarEditor::arrange(int width, bool place) const {
    const WorkspaceLayoutScope* scope = layoutScopeOf(this);
    const bool editing = scope != nullptr && scope->editing();
    const ToolbarEntries entries = arrangeToolbarEntries(scope, groupId_, descriptions_);
    const double available = availableWidth(width);
    const int top = editing ? kLabelHeight : 0;
    struct Placed {
        QWidget* widget;
        QSize size;
    };
    // Starting with one row means rows.back() is valid for the first element and for an add button
    // that stands alone.
    std::vector<std::vector<Placed>> rows(1);
    int x = 0;
    for (const ToolbarEntry& entry : entries.shown) {
        // position is the index in the original list, which differs from the loop's order once
        // elements have been moved or hidden.
        ToolbarInternalBlockEditor* block = blocks_[entry.position];
        // An element wider than the toolbar takes its width rather than
        // running past its edge.
        const int room = static_cast<int>(available) - (editing ? kHandleRoom : 0);
        // A working toolbar adds nothing (an invalid QSize() would take a
        // pixel off each side).
        QSize size = block->sizeWithin(room) + (editing ? QSize(kHandleRoom, kHandleRoom) : QSize(0, 0));
        const std::optional<PanelOverride> panel = scope ? scope->findPanelOverride(entry.panelId) : std::nullopt;
        // Here 10000 means the natural size, not the full width. A value of 5000 in a toolbar 600
        // wide gives 300. The upper bound is kept at 14 or more because std::clamp requires its
        // bounds in order, even when the available width is 0.
        if (panel && panel->widthBasisPoints != 10000)
            size.setWidth(static_cast<int>(
                std::clamp(panel->widthBasisPoints * available / 10000.0, 14.0, std::max(14.0, available))));
        // The element's own minimum wins over a narrower override, but not over the room there is.
        // An override of 60 on an element that needs 90 gives 90.
        size.setWidth(std::max(size.width(), std::min(block->leastWidth() + (editing ? kHandleRoom : 0), room)));
        // Heights are shares of the window's height, because the toolbar's own height is the
        // result of this calculation.
        if (panel && panel->heightBasisPoints != 10000)
            size.setHeight(static_cast<int>(
                std::clamp(panel->heightBasisPoints * windowHeight() / 10000.0, 14.0, std::max(14.0, windowHeight()))));
        // The x > 0 test lets the first element of a row stay there even if it is too wide.
        // Without it an empty row would be added before it.
        if (x > 0 && x + size.width() > available) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back({block, size});
        x += size.width() + kElementSpacing;
    }
    const bool offerAdd = editing && !entries.hiddenButtons.empty();
    // The add button follows the last element and wraps by the same rule. x is not advanced after
    // it, as nothing more is placed.
    if (offerAdd) {
        const QSize size = addButton_->sizeHint();
        if (x > 0 && x + size.width() > available) rows.emplace_back();
        rows.back().push_back({addButton_, size});
    }
    int y = 0;
    for (const std::vector<Placed>& row : rows) {
        // The first row stays empty when no element is shown, and skipping it keeps the height at
        // 0.
        if (row.empty()) continue;
        int rowHeight = 0;
        for (const Placed& placed : row) rowHeight = std::max(rowHeight, placed.size.height());
        int at = 0;
        for (const Placed& placed : row) {
            // Elements are centred in their row: one 30 high in a row of 40 starts 5 pixels lower.
            // While editing, top leaves 18 pixels above each row for the drag labels.
            const QRect geometry(at, y + top + (rowHeight - placed.size.height()) / 2, placed.size.width(),
                                 placed.size.height());
            if (place) {
                // A block has its own place(), which also moves its label and handles. The add
                // button only needs a geometry.
                if (auto* block = dynamic_cast<ToolbarInternalBlockEditor*>(placed.widget))
                    block->place(geometry, editing);
                else
                    placed.widget->setGeometry(geometry);
            }
            at += placed.size.width() + kElementSpacing;
        }
        // Two rows of 36 while editing take 18 + 36 + 8 each, 124 in all, and the return below
        // drops the last gap to give 116.
        y += top + rowHeight + kElementSpacing;
    }
    if (place) {
        // Visibility is set for all blocks, by position, so one that has just been hidden
        // disappears and one that has been restored comes back. This follows the placing above,
        // which decides whether labels show.
        std::vector<bool> shown(blocks_.size(), false);
        for (const ToolbarEntry& entry : entries.shown) shown[entry.position] = true;
        for (std::size_t i = 0; i < blocks_.size(); ++i) blocks_[i]->setShown(shown[i]);
        addButton_->setVisible(offerAdd);
    }
    return std::max(0, y - kElementSpacing);
}

int ToolbarEditor::heightForWidth(int width) const { return arrange(width, false); }

QSize ToolbarEditor::sizeHint() const {
    const int w = width() > 0 ? width() : 640;
    return QSize(w, arrange(w, false));
}

void ToolbarEditor::refresh() {
    // Placing comes first because it yields the height needed for the minimum. updateGeometry()
    // then tells the parent layout that the size hint may have changed.
    setMinimumHeight(arrange(width(), true));
    updateGeometry();
    // Blocks are repainted even if they did not move, since entering or leaving the editing mode
    // changes their border.
    for (ToolbarInternalBlockEditor* block : blocks_) block->update();
}

void ToolbarEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ToolbarEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

ToolbarInternalBlockEditor* ToolbarEditor::blockAt(const QPoint& global) const {
    for (ToolbarInternalBlockEditor* block : blocks_) {
        // Hidden blocks keep their old geometry, so without the visibility test a drop could land
        // on one that is not on screen.
        if (block->isVisible() && block->rect().contains(block->mapFromGlobal(global))) return block;
    }
    return nullptr;
}

bool ToolbarEditor::eventFilter(QObject* watched, QEvent* event) {
    const QVariant id = watched->property("toolbarPanelId");
    // The property is set on the blocks' drag labels. Events of other watched objects pass through
    // untouched, and the cast to QWidget below relies on the property being found on widgets
    // alone.
    if (!id.isValid()) return false;
    return drag_.handle(static_cast<QWidget*>(watched), id.toString().toStdString(), event, editingScope() != nullptr,
                        [this](const std::string& dragged, ToolbarInternalBlockEditor* target) {
                            // The scope is looked up again at the drop, because editing may have
                            // ended since the drag began.
                            WorkspaceLayoutScope* scope = editingScope();
                            if (scope == nullptr) return;
                            // Hidden elements keep their orders.
                            reorderPanels(*scope, dragged, shownPanelIds(), target->entry().panelId);
                            refresh();
                        });
}

void ToolbarEditor::resizeElement(ToolbarInternalBlockEditor* block, double dx, double dy, bool width, bool height) {
    WorkspaceLayoutScope* scope = editingScope();
    if (scope == nullptr) return;
    const std::optional<PanelOverride> panel = scope->findPanelOverride(block->entry().panelId);
    // A block that has not been laid out yet counts as 80 by 36, so the drag does not start from
    // an empty size.
    const QSize current = block->isVisible() && block->width() > 0 ? block->size() : QSize(80, 36);
    // An axis that is not dragged keeps its stored share, or 10000, which arrange() reads as
    // natural.
    const int w = width ? draggedToolbarElementSize(current.width(), dx, availableWidth(this->width()))
                        : (panel ? panel->widthBasisPoints : 10000);
    const int h = height ? draggedToolbarElementSize(current.height(), dy, windowHeight())
                         : (panel ? panel->heightBasisPoints : 10000);
    // The stored order is passed on so that resizing does not move the element; 100 is used when
    // it has no override yet.
    scope->savePanelOverride(block->entry().panelId, panel ? panel->order : 100, w, h);
    refresh();
}

void ToolbarEditor::resetElement(ToolbarInternalBlockEditor* block) {
    WorkspaceLayoutScope* scope = editingScope();
    if (scope == nullptr) return;
    // Only the size goes back to the default: the element's current order is passed along to keep
    // its place in the row.
    resetPanelSize(*scope, block->entry().panelId, toolbarElementOrder(*scope, block->entry().panelId));
    refresh();
}

void ToolbarEditor::hideButton(ToolbarInternalBlockEditor* block) {
    WorkspaceLayoutScope* scope = editingScope();
    // Elements that are not buttons cannot be hidden, as the dialog for restoring lists hidden
    // buttons only.
    if (scope == nullptr || !block->entry().isButton) return;
    hideToolbarButton(*scope, block->entry().panelId);
    refresh();
}

void ToolbarEditor::restoreButton() {
    if (editingScope() == nullptr || !chooseHidden_) return;
    const ToolbarEntries entries = arrangeToolbarEntries(layoutScopeOf(this), groupId_, descriptions_);
    if (entries.hiddenButtons.empty()) return;
    // The chooser may run its own event loop, during which this editor can be destroyed. The
    // guarded pointer turns null in that case and is checked before any member is used.
    QPointer<ToolbarEditor> self(this);
    const std::optional<std::string> chosen = chooseHidden_(this, entries.hiddenButtons);
    // Dropped when the toolbar left the screen or the editor closed meanwhile.
    if (!chosen || self.isNull() || !isVisible()) return;
    // The scope is fetched anew after the dialog, since it may have changed or stopped editing
    // while the dialog was open.
    WorkspaceLayoutScope* scope = editingScope();
    if (scope == nullptr) return;
    restoreToolbarButton(*scope, *chosen);
    refresh();
}

ToolbarInternalBlockEditor::ToolbarInternalBlockEditor(ToolbarEditor* editor, const ToolbarEntry& entry,
                                                       QWidget* element)
    : QWidget(editor), entry_(entry), element_(element) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("windows_internal_block_") + QString::fromStdString(entry_.panelId));
    if (element_ != nullptr) element_->setParent(this);
    const QString slot = QString::fromStdString(entry_.slotId);
    // The label belongs to the editor, not to the block, because it sits above the block's
    // rectangle, where a child would be clipped. It therefore does not hide with the block, and
    // setShown() has to do it.
    label_ = new QLabel(editor);
    label_->setObjectName(QStringLiteral("drag_windows_internal_block_") + slot);
    label_->setToolTip(QStringLiteral("Перетащите блок «") + QString::fromStdString(entry_.label) +
                       QStringLiteral("»"));
    label_->setCursor(Qt::OpenHandCursor);
    label_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: 700; font-size: 9px;"
                                         " padding: 1px 6px; border-radius: 6px; }")
                              .arg(c.primaryStrong.name(), c.onPrimary.name()));
    label_->setMaximumWidth(190);
    // The text is cut to 170 pixels, which with 6 pixels of padding on either side makes 182 and
    // stays below the 190 limit.
    label_->setText(label_->fontMetrics().elidedText(QString::fromStdString(entry_.label), Qt::ElideRight, 170));
    label_->setProperty("toolbarPanelId", QString::fromStdString(entry_.panelId));
    // The editor filters the label's events, and the property set above tells it which panel is
    // being dragged.
    label_->installEventFilter(editor);
    if (entry_.isButton) {
        remove_ = new QToolButton(this);
        remove_->setObjectName(QStringLiteral("remove_windows_toolbar_button_") +
                               QString::fromStdString(entry_.panelId));
        remove_->setText(QStringLiteral("✕"));
        showGlyphAsDrawnIcon(remove_, c.onPrimary, 10);
        remove_->setToolTip(QStringLiteral("Убрать кнопку из панели"));
        remove_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 8px;"
                                              " font-size: 9px; }")
                                   .arg(c.danger.name(), c.onPrimary.name()));
        connect(remove_, &QToolButton::clicked, editor, [editor, this] { editor->hideButton(this); });
    }
    // Builds one resize handle. The w and h flags say which axes it changes, and the corner, which
    // changes both, is drawn with a higher alpha.
    const auto strip = [&](const QString& name, Qt::CursorShape cursor, bool w, bool h) {
        ResizeStripOptions options;
        options.onDrag = [editor, this, w, h](double dx, double dy) { editor->resizeElement(this, dx, dy, w, h); };
        options.onDoubleClick = [editor, this] { editor->resetElement(this); };
        options.cursor = cursor;
        options.alpha = w && h ? 0.45 : 0.25;
        auto* handle = new ResizeStrip(std::move(options), this);
        handle->setObjectName(name + slot);
        return handle;
    };
    widthStrip_ = strip(QStringLiteral("resize_windows_internal_width_"), Qt::SizeHorCursor, true, false);
    heightStrip_ = strip(QStringLiteral("resize_windows_internal_height_"), Qt::SizeVerCursor, false, true);
    corner_ = strip(QStringLiteral("resize_windows_internal_corner_"), Qt::SizeFDiagCursor, true, true);
}

bool ToolbarInternalBlockEditor::event(QEvent* event) {
    // Qt posts this to the parent when a child's size hint changes. The block has no layout of its
    // own, so the editor must lay out the rows again. The cast holds as long as a block remains a
    // direct child of its editor.
    if (event->type() == QEvent::LayoutRequest)
        if (auto* editor = static_cast<ToolbarEditor*>(parentWidget())) editor->refresh();
    return QWidget::event(event);
}

// The largest of the hint and both minimums is taken for each dimension. A block without an
// element gets 14 by 14, the same lower bound arrange() uses for overrides.
QSize ToolbarInternalBlockEditor::naturalSize() const {
    // A minimum set on the element (a field's height) holds over its hint.
    return element_ != nullptr
               ? element_->sizeHint().expandedTo(element_->minimumSizeHint()).expandedTo(element_->minimumSize())
               : QSize(14, 14);
}

int ToolbarInternalBlockEditor::leastWidth() const {
    if (element_ == nullptr) return 14;
    return std::max(element_->minimumWidth(), element_->minimumSizeHint().width());
}

QSize ToolbarInternalBlockEditor::sizeWithin(int width) const {
    QSize size = naturalSize();
    // A width below 14 is too small to fit anything into, so the natural size is kept.
    if (width < 14 || size.width() <= width) return size;
    size.setWidth(width);
    // Narrowing can make the element wrap and grow taller. A natural 300 by 30 limited to 200,
    // with a height of 54 at that width, becomes 200 by 54.
    if (element_ != nullptr && element_->hasHeightForWidth())
        size.setHeight(std::max(size.height(), element_->heightForWidth(width)));
    return size;
}

void ToolbarInternalBlockEditor::place(const QRect& geometry, bool editing) {
    editing_ = editing;
    setGeometry(geometry);
    // The element starts at 3, 3 and ends 11 pixels before the right and bottom edges, 14 in all,
    // which is the room arrange() added. A block of 94 by 44 thus leaves the element 80 by 30.
    if (element_ != nullptr)
        element_->setGeometry(editing ? rect().adjusted(3, 3, 3 - kHandleRoom, 3 - kHandleRoom) : rect());
    for (QWidget* handle : std::initializer_list<QWidget*>{label_, widthStrip_, heightStrip_, corner_})
        handle->setVisible(editing);
    if (remove_ != nullptr) remove_->setVisible(editing);
    if (!editing) return;
    const int w = width();
    const int h = height();
    label_->adjustSize();
    // The label uses the geometry in the editor's coordinates, unlike the strips below, which are
    // children of the block and start from 0, 0.
    label_->move(geometry.x() - 2, geometry.y() - kLabelHeight);
    label_->raise();
    // Each strip is 10 pixels thick, so it fits in the 11-pixel margin beside the element, and
    // stops 14 short to leave the corner free.
    widthStrip_->setGeometry(w - 10, 0, 10, std::max(0, h - 14));
    heightStrip_->setGeometry(0, h - 10, std::max(0, w - 14), 10);
    corner_->setGeometry(w - 14, h - 14, 14, 14);
    if (remove_ != nullptr) {
        remove_->setFixedSize(16, 16);
        remove_->move(w - 16, 0);
    }
    for (QWidget* handle : std::initializer_list<QWidget*>{widthStrip_, heightStrip_, corner_}) handle->raise();
    // The remove button covers the top end of the width strip, so it is raised last to receive
    // clicks there.
    if (remove_ != nullptr) remove_->raise();
}

void ToolbarInternalBlockEditor::setShown(bool shown) {
    setVisible(shown);
    // Showing a block leaves the label as place() set it, since a working toolbar shows blocks
    // without labels.
    if (!shown) label_->hide();
}

// The highlight is visible only while editing, because paintEvent() draws nothing otherwise.
void ToolbarInternalBlockEditor::setDropHighlight(bool on) {
    highlighted_ = on;
    update();
}

void ToolbarInternalBlockEditor::paintEvent(QPaintEvent*) {
    if (!editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = currentAppColors();
    p.setPen(QPen(highlighted_ ? c.primary : c.warning, 2));
    // The path is 1 pixel inside the edge so that the 2-pixel pen is drawn in full.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

}  // namespace nurv
