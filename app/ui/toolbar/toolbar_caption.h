#pragma once
// Small captions and the layout helpers of a toolbar: a caption, a caption
// beside its control, and the vertical divider.

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace nurv {

class ToolbarCaption : public QLabel {
    Q_OBJECT
public:
    explicit ToolbarCaption(const QString& text, QWidget* parent = nullptr);
};

class ToolbarLabeledItem : public QWidget {
    Q_OBJECT
public:
    ToolbarLabeledItem(const QString& caption, QWidget* control, QWidget* parent = nullptr);
};

// A vertical line 1 × 30 px in the border colour with 2 px on each side.
class ToolbarDivider : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv
