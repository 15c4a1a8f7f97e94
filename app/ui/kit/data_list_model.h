#pragma once
// The rows of one list as an item model: one model row per `DataListRow`,
// painted by `DataListDelegate`. Row and cell keys are roles, so that tests
// and tours find a row and its cells without a widget per row.

#include "ui/kit/data_list_row.h"

#include <QAbstractListModel>

#include <functional>
#include <vector>

namespace nurv {

class DataListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RowKeyRole = Qt::UserRole + 1,  // the row's key
        CellKeysRole,                   // the cells' keys in order (QStringList)
        CellTextsRole,                  // the cells' texts in order (QStringList)
        EnabledRole,
        SelectedRole,
    };

    explicit DataListModel(QObject* parent = nullptr);

    // Replaces all rows (a screen's rebuild).
    void setRows(std::vector<DataListRow> rows);
    // A long list: `count` rows that the source builds when they are first
    // asked for (painted, looked up) and keeps; the pointers it gives stay
    // valid until the next setRows or setRowSource.
    using RowSource = std::function<const DataListRow*(int row)>;
    void setRowSource(int count, RowSource source);
    // The rows given to setRows; empty while a source serves them.
    const std::vector<DataListRow>& rows() const { return rows_; }
    const DataListRow* rowAt(int row) const;
    // The model row of a key; -1 when absent.
    int indexOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts by the text of a cell (by the title for list rows), stable,
    // in the locale's order; rows of a source keep its order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<DataListRow> rows_;
    RowSource source_;
    int sourceCount_ = 0;
};

}  // namespace nurv
