#pragma once
// The row of toolbar elements above a list; its id names it in the
// workspace layout and its element area is keyed id + "_items".

#include <QString>
#include <QWidget>

#include <vector>

namespace nurv {

inline constexpr int kToolbarItemHeight = 46;

class SectionToolbar : public QWidget {
    Q_OBJECT
public:
    SectionToolbar(std::vector<QWidget*> items, const QString& toolbarId, QWidget* parent = nullptr);
    QWidget* itemsArea() const { return items_; }

private:
    QWidget* items_;
};

}  // namespace nurv
