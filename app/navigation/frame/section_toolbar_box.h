#pragma once
// The bordered box a section toolbar sits in, sized by the toolbar's own
// panel override (its id is the toolbar id): the width a share of the
// available width, the height a share of the window or natural. In the
// layout editor it has a width and a height drag; a double click on either
// returns the default size. The elements scroll vertically inside the box
// when its height is less than theirs.

#include "navigation/frame/workspace_layout_scope.h"

#include <QWidget>

#include <optional>
#include <string>

class QScrollArea;

namespace nurv {

class ResizeStrip;

class SectionToolbarBox : public QWidget {
public:
    SectionToolbarBox(std::string toolbarId, QWidget* content, QWidget* parent = nullptr);

    QRect boxGeometry() const { return box_; }
    QScrollArea* scrollArea() const { return scroll_; }
    void setWindowHeightForTest(int height) { windowHeight_ = height; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect boxFor(int width) const;
    QMargins padding(bool editing) const;
    double windowHeight() const;
    void drag(double dx, double dy, bool width);
    void reset();

    std::string toolbarId_;
    QWidget* content_;
    QScrollArea* scroll_ = nullptr;
    ResizeStrip* widthStrip_ = nullptr;
    ResizeStrip* heightStrip_ = nullptr;
    QRect box_;
    std::optional<int> windowHeight_;
};

}  // namespace nurv
