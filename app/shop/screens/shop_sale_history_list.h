#pragma once
// The rows of the sales history on screen: the row widgets of one page of
// sales at a time, the next page added as the list is scrolled near its end
// (or while the rows built do not fill the view), so that a season's history
// builds the texts and widgets of the rows a person can reach, not of all.

#include "shop/history/shop_sale_history_texts.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace nurv {

class ShopSaleHistoryList : public QWidget {
public:
    // The entries and the workspace outlive the list (the screen rebuilds
    // the list whenever either changes).
    ShopSaleHistoryList(std::vector<const ShopSaleHistoryEntry*> shown, const ShopHistoryWorkspace& workspace,
                        ShopSaleRowHandlers handlers, QScrollArea* area);

private:
    // Builds the next page of rows, if any is left.
    void addPage();

    std::vector<const ShopSaleHistoryEntry*> shown_;
    const ShopHistoryWorkspace& workspace_;
    ShopSaleRowHandlers handlers_;
    QVBoxLayout* column_ = nullptr;
    std::size_t built_ = 0;
};

}  // namespace nurv
