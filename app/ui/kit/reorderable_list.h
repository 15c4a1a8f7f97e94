#pragma once
// A row or column of items that move only by their drag handles: pressing a
// handle and releasing over another item's place reports the old index and
// the index the item takes in the list after its removal, so that it lands
// where it was dropped.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;

namespace nurv {

class ReorderableList : public QWidget {
public:
    // `onReorder(oldIndex, newIndex)`: newIndex counts after the removal.
    ReorderableList(Qt::Orientation orientation, std::function<void(int, int)> onReorder, QWidget* parent = nullptr);

    // Adds an item; `handle` (a descendant of `item`) starts its drags.
    void addItem(QWidget* item, QWidget* handle, int spacingAfter = 0);
    int count() const { return static_cast<int>(items_.size()); }
    // The insertion index (after removing `dragged`) for a pointer at `pos`
    // of this widget.
    int dropIndex(int dragged, QPoint pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation orientation_;
    std::function<void(int, int)> onReorder_;
    QBoxLayout* box_ = nullptr;
    std::vector<QWidget*> items_;
    std::vector<QWidget*> handles_;
    std::optional<int> dragging_;
};

}  // namespace nurv
