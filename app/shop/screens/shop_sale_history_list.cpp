/*
 * Shows the sales history as a column of row widgets that grows page by page. The constructor lays
 * out an empty column, puts the list into the scroll area, builds the first page and hands addPage
 * to the scroll helper, which calls it for more. addPage turns the next entries into texts, then
 * into rows, and built_ remembers how far it has come.
 */
#include "shop/screens/shop_sale_history_list.h"

#include "core/base/text.h"
#include "shop/screens/shop_sale_row.h"
#include "shop/screens/shop_scroll_pages.h"
#include "shop/screens/shop_view_style.h"

#include <QFrame>

#include <algorithm>
#include <utility>

namespace nurv {

ShopSaleHistoryList::ShopSaleHistoryList(std::vector<const ShopSaleHistoryEntry*> shown,
                                         const ShopHistoryWorkspace& workspace, ShopSaleRowHandlers handlers,
                                         QScrollArea* area)
    : shown_(std::move(shown)), workspace_(workspace), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("shop-history-list"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addStretch(1);
    // In the area before its first rows: moving in afterwards would style
    // every row once more.
    if (area != nullptr && area->widget() == nullptr) setShopScrollContent(area, this);
    addPage();
    addPagesAsScrolled(area, this, [this] { addPage(); });
}

// Continues at built_, and does nothing once built_ has reached the end. With 45 entries and a
// page of 20, successive calls would build 20, 20 and 5 rows.
void ShopSaleHistoryList::addPage() {
    // Each row goes ahead of the closing stretch.
    const auto append = [this](QWidget* widget) { column_->insertWidget(column_->count() - 1, widget); };
    const std::size_t end = std::min(shown_.size(), built_ + kShopHistoryPageRows);
    for (; built_ < end; ++built_) {
        // The test is on the whole list, not on the page, so a line also separates the last row of
        // one page from the first of the next.
        if (built_ > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            append(line);
        }
        const ShopSaleRowView view = buildShopSaleRowView(*shown_[built_], workspace_, handlers_);
        ShopSaleRowInputs row;
        row.entry = *view.sale;
        row.title = view.goodsText;
        row.payment = view.paymentsText;
        row.point = view.pointName;
        row.employee = view.sellerName;
        row.client = view.clientName;
        row.canEdit = view.actionsEnabled;
        row.onEdit = view.onCorrect;
        row.onCancel = view.onCancel;
        row.onReprintReceipt = view.onReprint;
        auto* widget = new ShopSaleRow(std::move(row), this);
        widget->setObjectName(toQString(view.key));
        append(widget);
    }
}

}  // namespace nurv
