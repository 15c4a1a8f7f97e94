#pragma once
// The management P&L and cash-flow block of the analytics screen: the
// period's seven metric tiles, the month and point tables and the control
// of the operations that need a look, all from the loader's workbook data.

#include "core/records/financial_workbook_rows.h"

#include <QFrame>

namespace nurv {

class FinancialOverviewPanel : public QFrame {
    Q_OBJECT
public:
    explicit FinancialOverviewPanel(const FinancialWorkbookData& data, QWidget* parent = nullptr);
};

}  // namespace nurv
