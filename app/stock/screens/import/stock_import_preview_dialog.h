#pragma once
// «Предпросмотр поступления из Галеона»: the server's rated lines of one
// supplier document, each to include or exclude and to correct (name,
// category, quantity, discounted price), with the totals of the included
// lines, the warnings, and «Провести поступление» only while the plan is
// safe to post and every included line is valid. It changes no stock.

#include "stock/galeon/stock_import_decisions.h"

#include "clients/screens/stock_import_preview_views.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace nurv {

// The tiles and warning blocks of this dialog are the import preview's
// small views.
using StockImportTotalTile = StockImportSummaryChip;
using StockImportWarningBlock = StockImportErrorBanner;

// The header band over the rows: the eight column titles and weights.
class StockImportTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit StockImportTableHeader(QWidget* parent = nullptr);
};

class StockImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    StockImportPreviewDialog(GaleonImportPreview preview, std::string pointName,
                             std::vector<std::string> categoryChoices, QWidget* parent = nullptr);

    // Set when «Провести поступление» closed the dialog.
    const std::optional<std::vector<StockImportLineDecision>>& decisions() const { return decisions_; }
    const std::vector<StockImportLineEditor>& editors() const { return editors_; }
    bool applyAllowed() const;

private:
    struct RowViews {
        QWidget* includeCell = nullptr;
        QCheckBox* include = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* category = nullptr;
        QToolButton* categoryMenu = nullptr;
        QLineEdit* quantity = nullptr;
        QLineEdit* price = nullptr;
        QLabel* priceError = nullptr;  // the refusal under the price
        QLabel* balance = nullptr;
        QLabel* check = nullptr;
        std::vector<QWidget*> cells;
    };

    void buildStockImportLineRow(QGridLayout* grid, int index);
    void refresh();
    void chooseCategory(int index);

    GaleonImportPreview preview_;
    std::string pointName_;
    std::vector<std::string> categoryChoices_;
    std::vector<StockImportLineEditor> editors_;
    std::vector<RowViews> rows_;
    std::optional<std::vector<StockImportLineDecision>> decisions_;
    QWidget* totals_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// The header's line: the point name, then " · " and the non-empty ones of
// the file name, "№ " + the number and the date.
std::string stockImportHeaderLine(const GaleonImportPreview& preview, const std::string& pointName);
// The note on the price column.
std::string stockImportPriceNote(const GaleonImportPreview& preview);

}  // namespace nurv
