#pragma once
// Holds a table's header over its list: as wide as the list's rows (beside
// the list's vertical scroll bar, not over it) and moved sideways with them,
// so that a table wider than its window scrolls header and rows together.

#include <QScrollArea>
#include <QStyle>

class QAbstractScrollArea;

namespace nurv {

class TableHeaderFrame : public QScrollArea {
    Q_OBJECT
public:
    explicit TableHeaderFrame(QAbstractScrollArea* list, QWidget* parent = nullptr);
    // Shows `header` in place of the one shown, which goes once control is
    // back in the event loop (a sort click rebuilds the header it came from).
    void showHeader(QWidget* header);

private:
    void follow();

    QAbstractScrollArea* list_;
};

}  // namespace nurv
