/*
 * Serves list rows to a Qt view from one of two stores: a vector handed over whole, or a callback
 * that yields a row pointer on demand. Whichever store is installed displaces the other inside a
 * model reset, and a set `source_` decides which one counts. Single-row lookups pass through
 * `rowAt`, which checks the range and answers null, so its callers test the pointer before use.
 * Sorting rearranges the vector only and carries persistent indexes along to the rows' new places.
 */
#include "ui/kit/data_list_model.h"

#include <QCollator>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace nurv {

namespace {

// A column outside the row's cells falls back to the title, which covers -1 and rows without
// cells. In a mixed list sorted by column 2, a row of two cells is therefore ordered by its title
// among the others' cell texts.
const QString& sortText(const DataListRow& row, int column) {
    if (column >= 0 && column < static_cast<int>(row.cells.size()))
        return row.cells[static_cast<std::size_t>(column)].content.text;
    return row.title;
}

}  // namespace

DataListModel::DataListModel(QObject* parent) : QAbstractListModel(parent) {}

void DataListModel::setRows(std::vector<DataListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The source has to go as well, because `rowAt` and `rowCount` prefer it to `rows_` whenever
    // it is set.
    source_ = nullptr;
    sourceCount_ = 0;
    endResetModel();
}

void DataListModel::setRowSource(int count, RowSource source) {
    beginResetModel();
    rows_.clear();
    source_ = std::move(source);
    // An empty function counts as no source: the model then falls back to the cleared vector and
    // has no rows. A negative count becomes 0.
    sourceCount_ = source_ ? std::max(count, 0) : 0;
    endResetModel();
}

const DataListRow* DataListModel::rowAt(int row) const {
    // The source is only called with a row in range, and it may still answer null.
    if (source_) return row >= 0 && row < sourceCount_ ? source_(row) : nullptr;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

// A linear scan in which the first of duplicate keys wins. With a source it asks for each row up
// to the match, so an absent key makes it ask for all of them.
int DataListModel::indexOfKey(const QString& key) const {
    for (int i = 0; i < rowCount(); ++i) {
        const DataListRow* row = rowAt(i);
        if (row != nullptr && row->key == key) return i;
    }
    return -1;
}

int DataListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being a row itself, has no children.
    if (parent.isValid()) return 0;
    return source_ ? sourceCount_ : static_cast<int>(rows_.size());
}

QVariant DataListModel::data(const QModelIndex& index, int role) const {
    const DataListRow* row = rowAt(index.row());
    if (row == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            // `front()` is reached only in table mode, where there is at least one cell.
            return row->tableMode() ? row->cells.front().content.text : row->title;
        case RowKeyRole:
            return row->key;
        case CellKeysRole: {
            QStringList keys;
            for (int i = 0; i < static_cast<int>(row->cells.size()); ++i) keys << dataListCellKey(row->tableKey, i);
            return keys;
        }
        case CellTextsRole: {
            QStringList texts;
            for (const DataListCell& cell : row->cells) texts << cell.content.text;
            return texts;
        }
        case EnabledRole:
            return row->enabled;
        case SelectedRole:
            return row->selected;
        default:
            return {};
    }
}

QHash<int, QByteArray> DataListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RowKeyRole, "rowKey");
    names.insert(CellKeysRole, "cellKeys");
    names.insert(CellTextsRole, "cellTexts");
    names.insert(EnabledRole, "enabled");
    names.insert(SelectedRole, "selected");
    return names;
}

Qt::ItemFlags DataListModel::flags(const QModelIndex& index) const {
    const DataListRow* row = rowAt(index.row());
    if (row == nullptr) return Qt::NoItemFlags;
    // Disabled rows still open their context menu, so they stay enabled for
    // the view and refuse taps themselves.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void DataListModel::sort(int column, Qt::SortOrder order) {
    if (source_) return;  // a source's rows stand in the source's order
    QCollator collator;
    collator.setNumericMode(true);
    // Maps new position to old. Texts "2", "10", "1" sorted ascending in numeric mode give {2, 0,
    // 1}, and the inverse `newRow` becomes {1, 2, 0}.
    std::vector<std::size_t> order_(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    // Sort keys once: comparing collation keys is much cheaper than comparing strings.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows_.size());
    for (const DataListRow& row : rows_) keys.push_back(collator.sortKey(sortText(row, column)));
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        // Descending flips the strict comparison instead of reversing the result, so rows with
        // equal keys keep their earlier order in both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Has to come before the rows move, since views and proxies may save their persistent indexes
    // on this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<DataListRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRow(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        newRow[order_[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order_[i]]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& old : persistent) {
        // `old.row()` is the position before the sort, so `newRow` leads a persistent index to the
        // same row's new place.
        changePersistentIndex(old, index(newRow[static_cast<std::size_t>(old.row())], old.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace nurv
