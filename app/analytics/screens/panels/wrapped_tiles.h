#pragma once
// Tiles laid in as many equal columns as the width allows, 10 apart across
// and down; the column count follows the width on every resize.

#include <QWidget>

#include <functional>
#include <vector>

namespace nurv {

class WrappedTiles : public QWidget {
    Q_OBJECT
public:
    WrappedTiles(std::vector<QWidget*> tiles, std::function<int(int)> columnsForWidth, QWidget* parent = nullptr);
    int columns() const { return columns_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool place) const;

    std::vector<QWidget*> tiles_;
    std::function<int(int)> columnsForWidth_;
    mutable int columns_ = 1;
};

}  // namespace nurv
