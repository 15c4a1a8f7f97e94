#pragma once
// Blocks of a section laid out in wrapped rows, ordered and sized by the
// panel overrides of the layout scope above them. While the layout editor is
// open every block has a drag label (drop it on another block to move it
// there), width, height and corner drags, and a double click on a drag that
// returns the block to its default size and place.

#include "navigation/frame/panel_label_drag.h"
#include "navigation/frame/workspace_layout_scope.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;

namespace nurv {

class ResizeStrip;

struct EditableBlock {
    std::string id;
    std::string title;  // on the drag label
    QWidget* child = nullptr;
    int defaultWidthBasisPoints = 10000;
    // A default that follows the available width; none: the one above.
    std::function<int(int availableWidth)> defaultWidthFor;
};

// w × available / 10000 less the spacing when w < 10000, else the whole
// width; within 24 .. available.
int displayedBlockWidth(int widthBasisPoints, double available, int spacing);
// h × window height / 10000 within 48 .. window height when the override
// has h < 10000; none for the natural height.
std::optional<int> displayedBlockHeight(const std::optional<PanelOverride>& panel, double windowHeight);
// The stored width after a drag: (current + dx, plus the spacing unless the
// width is whole) / available × 10000, rounded, within 100..10000.
int draggedBlockWidth(double current, double dx, double available, int spacing, int widthBasisPoints);
// The stored height after a drag: (current + dy) / window height × 10000,
// rounded, within 100..9999 (a dragged height is always explicit).
int draggedBlockHeight(double current, double dy, double windowHeight);

class EditableBlockFrame;

class EditableBlockGroup : public QWidget {
public:
    EditableBlockGroup(std::string groupId, std::vector<EditableBlock> blocks, int spacing, int rowSpacing,
                       QWidget* parent = nullptr);

    const std::string& groupId() const { return groupId_; }
    // Panel ids in display order.
    std::vector<std::string> orderedPanelIds() const;
    // The window height the blocks are sized against; the top-level
    // window's when not set.
    void setWindowHeightForTest(int height) { windowHeight_ = height; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(24, 0); }

    // Re-reads the scope and lays the frames out again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class EditableBlockFrame;
    int arrange(int width, bool place) const;
    double windowHeight() const;
    WorkspaceLayoutScope* scope() const;
    bool editing() const;
    void resizeBlock(EditableBlockFrame* frame, double dx, double dy, bool width, bool height);
    void resetBlock(EditableBlockFrame* frame);
    EditableBlockFrame* frameAt(const QPoint& global) const;
    EditableBlockFrame* frameOf(const std::string& panelId) const;
    // The group's width; the window's before the first layout.
    double availableWidth() const;

    std::string groupId_;
    std::vector<EditableBlock> blocks_;
    int spacing_;
    int rowSpacing_;
    std::vector<EditableBlockFrame*> frames_;
    std::optional<int> windowHeight_;
    PanelLabelDrag<EditableBlockFrame> drag_;
};

class EditableBlockFrame : public QWidget {
public:
    EditableBlockFrame(EditableBlockGroup* group, std::string panelId, const EditableBlock& block);

    const std::string& panelId() const { return panelId_; }
    int defaultWidthBasisPoints(double availableWidth) const {
        return defaultWidthFor_ ? defaultWidthFor_(static_cast<int>(availableWidth)) : defaultWidth_;
    }
    void setDropHighlight(bool on);
    // Sizes the frame and its content for the width and, when set, the
    // explicit height; the natural height otherwise.
    int heightFor(int width, bool editing, std::optional<int> explicitHeight) const;
    // The least width that shows the content whole (a field of fixed width
    // in it is not cut at the block's edge).
    int minimumWidthFor(bool editing) const;
    void place(const QRect& geometry, bool editing, std::optional<int> explicitHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutHandles();

    std::string panelId_;
    int defaultWidth_;
    std::function<int(int)> defaultWidthFor_;
    bool editing_ = false;
    bool highlighted_ = false;
    QScrollArea* scroll_ = nullptr;
    QWidget* child_ = nullptr;
    QLabel* label_ = nullptr;
    ResizeStrip* widthStrip_ = nullptr;
    ResizeStrip* heightStrip_ = nullptr;
    ResizeStrip* corner_ = nullptr;
    std::optional<int> explicitHeight_;
};

}  // namespace nurv
