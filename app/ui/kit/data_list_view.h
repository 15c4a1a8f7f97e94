#pragma once
// The view of a `DataListModel`: rows painted by `DataListDelegate`, taps
// and double taps to the row's callbacks, the context menu on right click
// and on the row's three-dots button.

#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"

#include <QListView>
#include <QMenu>
#include <QPointer>

namespace nurv {

class DataListView : public QListView {
    Q_OBJECT
public:
    explicit DataListView(QWidget* parent = nullptr);

    DataListModel* listModel() const { return model_; }
    DataListDelegate* listDelegate() const { return delegate_; }
    void setStandardDensity(bool standard);
    // The open context menu, if any.
    QMenu* openContextMenu() const { return menu_; }
    // The rectangle of a cell in viewport coordinates; empty when absent.
    QRect cellRect(int row, int cell) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void openMenu(const DataListRow& row, QPoint globalPosition);

    DataListModel* model_;
    DataListDelegate* delegate_;
    QPointer<QMenu> menu_;
};

}  // namespace nurv
