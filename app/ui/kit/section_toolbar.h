#pragma once
// The row of toolbar elements above a list; its id names it in the
// workspace layout and its element area is keyed id + "_items". Once the
// workspace has installed its arranger, every toolbar lays its elements out
// as the stored layout has them (order, removed buttons, sizes) and can be
// edited in the layout editor; without one they stand in rows that wrap
// when the width runs out.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace nurv {

inline constexpr int kToolbarItemHeight = 46;

// Builds the widget that shows a toolbar's elements; the element area among
// its children carries the name toolbar id + "_items".
using SectionToolbarArranger =
    std::function<QWidget*(const QString& toolbarId, std::vector<QWidget*> items, QWidget* parent)>;
// Installs the arranger for toolbars built from now on (an empty one
// restores the plain row).
void installSectionToolbarArranger(SectionToolbarArranger arranger);

class SectionToolbar : public QWidget {
    Q_OBJECT
public:
    SectionToolbar(std::vector<QWidget*> items, const QString& toolbarId, QWidget* parent = nullptr);
    QWidget* itemsArea() const { return items_; }

private:
    QWidget* items_;
};

}  // namespace nurv
