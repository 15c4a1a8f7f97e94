#pragma once
// The section content frame: shows the content at its share of the available
// size (basis points of the layout in force) and, while the layout editor is
// open, the border, the reset button and the width, height and corner drags
// that offer the shell a new size, limited to 3000..10000 basis points.

#include "navigation/frame/section_frame_layout.h"

#include <QWidget>

#include <functional>

namespace nurv {

inline constexpr int kMinSectionSizeBasisPoints = 3000;

// (displayed + drag) / available × 10000, rounded, within 3000..10000; the
// displayed size unchanged when nothing is available.
int draggedSectionSize(double displayed, double available, double drag, int currentBasisPoints);

class SectionSizeFrame : public QWidget {
public:
    SectionSizeFrame(bool editing, PanelSize size, std::function<void(PanelSize)> onResize, QWidget* content,
                     QWidget* parent = nullptr);

    PanelSize panelSize() const { return size_; }
    QWidget* content() const { return content_; }
    // The size the shell accepted (the owner rebuilds with it).
    void setPanelSize(PanelSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void drag(double dx, double dy, bool width, bool height);

    bool editing_;
    PanelSize size_;
    std::function<void(PanelSize)> onResize_;
    QWidget* content_;
    QWidget* badge_ = nullptr;
    QWidget* reset_ = nullptr;
    QWidget* widthStrip_ = nullptr;
    QWidget* heightStrip_ = nullptr;
    QWidget* corner_ = nullptr;
};

}  // namespace nurv
