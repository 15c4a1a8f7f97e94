#pragma once
// A toolbar's elements as the layout has them: in their stored order, at
// their stored sizes, removed buttons left out. While the layout editor is
// open each element has a drag label (drop it on another element to move
// it there), width, height and corner drags, buttons a cross that removes
// them, and "Добавить кнопку" brings removed buttons back.

#include "navigation/frame/panel_label_drag.h"
#include "navigation/frame/toolbar_layout.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace nurv {

class ResizeStrip;

struct ToolbarElement {
    ToolbarElementDescription description;
    QWidget* widget = nullptr;
};

// Shows the removed buttons to choose from; the chosen panel id or none.
using ChooseHiddenToolbarButton = std::function<std::optional<std::string>(QWidget*, const std::vector<ToolbarEntry>&)>;

// The modal dialog "Добавить кнопку".
std::optional<std::string> chooseHiddenToolbarButton(QWidget* parent, const std::vector<ToolbarEntry>& hidden);

class ToolbarInternalBlockEditor;

class ToolbarEditor : public QWidget {
public:
    ToolbarEditor(std::string groupId, std::vector<ToolbarElement> elements,
                  ChooseHiddenToolbarButton chooseHidden = chooseHiddenToolbarButton, QWidget* parent = nullptr);

    const std::string& groupId() const { return groupId_; }
    // Panel ids of the shown elements, in display order.
    std::vector<std::string> shownPanelIds() const;
    void setWindowHeightForTest(int height) { windowHeight_ = height; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(14, 0); }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ToolbarInternalBlockEditor;
    int arrange(int width, bool place) const;
    double windowHeight() const;
    double availableWidth(int width) const;
    WorkspaceLayoutScope* editingScope() const;
    void resizeElement(ToolbarInternalBlockEditor* block, double dx, double dy, bool width, bool height);
    void resetElement(ToolbarInternalBlockEditor* block);
    void hideButton(ToolbarInternalBlockEditor* block);
    void restoreButton();
    ToolbarInternalBlockEditor* blockAt(const QPoint& global) const;

    std::string groupId_;
    std::vector<ToolbarElementDescription> descriptions_;
    std::vector<ToolbarInternalBlockEditor*> blocks_;  // by element position
    ChooseHiddenToolbarButton chooseHidden_;
    QPushButton* addButton_ = nullptr;
    std::optional<int> windowHeight_;
    PanelLabelDrag<ToolbarInternalBlockEditor> drag_;
};

class ToolbarInternalBlockEditor : public QWidget {
public:
    ToolbarInternalBlockEditor(ToolbarEditor* editor, const ToolbarEntry& entry, QWidget* element);

    const ToolbarEntry& entry() const { return entry_; }
    QSize naturalSize() const;
    // The natural size, narrowed to `width` when wider, and then as high as
    // an element whose height follows its width needs at that width.
    QSize sizeWithin(int width) const;
    // The least width that shows the element whole (a field of fixed width
    // is not cut at the block's edge, whatever width the layout stored).
    int leastWidth() const;
    void place(const QRect& geometry, bool editing);
    void setDropHighlight(bool on);
    // Hidden together with its drag label, which sits on the toolbar.
    void setShown(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The element's size asked for anew (its minimum set later, a restyle)
    // places the toolbar's blocks again: the block has no layout of its own
    // that would take the request.
    bool event(QEvent* event) override;

private:
    ToolbarEntry entry_;
    QWidget* element_;
    bool editing_ = false;
    bool highlighted_ = false;
    QLabel* label_ = nullptr;
    QToolButton* remove_ = nullptr;
    ResizeStrip* widthStrip_ = nullptr;
    ResizeStrip* heightStrip_ = nullptr;
    ResizeStrip* corner_ = nullptr;
};

}  // namespace nurv
