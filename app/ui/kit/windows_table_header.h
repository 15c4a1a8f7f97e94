#pragma once
// The header of a Windows data table: column titles with sort arrows and, in
// the workspace's layout editing mode, a reset button and draggable column
// borders. Widths are read from and written to the nearest layout scope;
// outside one the header shows the raw flexes and no editing controls.

#include "ui/kit/data_list_row.h"
#include "ui/kit/layout_panel_scope.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace nurv {

class ElidedWordsLabel;

struct WindowsTableColumn {
    QString title;
    int flex = 1;
    std::optional<QString> sortKey;  // none: not sortable
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The narrowest the column goes, in pixels, as its rows' cells (0: no
    // bound); a header narrower than the minimums is as wide as they are.
    int minimumWidth = 0;
    // As its rows' cells: shown only where the header holds every column's
    // minimum.
    bool givesWay = false;
};

// The width a heading needs to show its longest word whole beside its sort
// arrow (a longer title takes two lines).
int windowsTableHeadingWidth(const WindowsTableColumn& column, bool sortable);
// The narrowest a sortable heading shows its words whole in two lines at
// most: its arrow beside them, or under a one-line title, or after a
// left-aligned title's second line (the cell places it so in a column
// narrower than `windowsTableHeadingWidth`).
int windowsTableNarrowHeadingWidth(const WindowsTableColumn& column);

// A table's columns, their flexes turned into the table's default widths
// and their minimum widths set: measured once for the font in use and
// `inputs` (what else the minimums come from, such as the payment methods'
// names), and again when either changes. The header and every row read them.
class MeasuredTableColumns {
public:
    using Build = std::function<std::vector<WindowsTableColumn>()>;
    using Minimums = std::function<std::vector<int>(const std::vector<WindowsTableColumn>&)>;
    MeasuredTableColumns(Build build, Minimums minimums);
    const std::vector<WindowsTableColumn>& columns(const QString& inputs);

private:
    Build build_;
    Minimums minimums_;
    QString measuredFor_;
    std::vector<WindowsTableColumn> columns_;
};

// A row's cell under the column: its width rule (share, minimum, giving
// way) and alignment are the column's, so that it lines up with its heading.
DataListCell tableColumnCell(const WindowsTableColumn& column, CellContent content, QString hoverText = {},
                             int maxLines = 1);

struct WindowsTableHeaderOptions {
    std::vector<WindowsTableColumn> columns;
    bool actionsColumn = true;
    double height = 40;
    std::optional<std::string> tableKey;
    std::optional<QString> sortKey;
    bool ascending = true;
    std::function<void(const QString&)> onSort;
};

inline constexpr int kTableResizeHandleWidth = 16;

// One column's title, its sort arrow and its sort button behaviour.
class WindowsTableHeaderCell : public QWidget {
public:
    WindowsTableHeaderCell(const WindowsTableColumn& column, const WindowsTableHeaderOptions& header,
                           QWidget* parent = nullptr);
    bool sorted() const { return sorted_; }
    bool sortable() const { return sortable_; }
    // Puts the resize handle over the cell's right edge, full height.
    void attachResizeHandle(QWidget* handle);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTitle();
    void placeHandle();

    QWidget* handle_ = nullptr;
    ElidedWordsLabel* title_ = nullptr;
    QLabel* arrow_ = nullptr;
    Qt::Alignment horizontal_ = Qt::AlignLeft;
    QStringList pieces_;
    bool sorted_ = false;
    bool sortable_ = false;
    QString sortKey_;
    std::function<void(const QString&)> onSort_;
};

class WindowsTableHeader : public QWidget {
public:
    explicit WindowsTableHeader(WindowsTableHeaderOptions options, QWidget* parent = nullptr);

    const std::string& storageKey() const { return storageKey_; }
    std::vector<int> flexes() const;
    // The flex of every header cell as laid out now.
    std::vector<int> shownWidths() const;
    // Reads the widths from the scope again (after the scope changed).
    void refresh();
    // The columns' minimum widths anew (the rows' texts changed), in order.
    void setMinimumWidths(const std::vector<int>& minimums);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the band out anew: the leading box and the cells at the widths
    // the interface layout stores for the table.
    void buildWindowsTableHeader();
    double availableColumnsWidth() const;

    WindowsTableHeaderOptions options_;
    std::string storageKey_;
    QHBoxLayout* row_ = nullptr;
    class CellsBand* band_ = nullptr;
    std::vector<QWidget*> cells_;
    bool built_ = false;
    // Whether the band was laid out with the layout editor's handles.
    bool builtEditing_ = false;
};

}  // namespace nurv
