#pragma once
// The indicator cards block of the analytics screen: new clients with their
// sources, the period's finance (without the P&L), revenue composition,
// payments and the stock and cash control, in as many columns as fit.

#include "analytics/screens/values/acquisition_sources.h"
#include "cache/lists/report_snapshot.h"
#include "core/text/money.h"

#include <QWidget>

class QVBoxLayout;

namespace nurv {

struct IndicatorCardsInputs {
    ReportSnapshot snapshot;
    bool financeCard = true;  // no financial data
    Money encashmentTotal;
    AcquisitionCounts acquisition;
};

// 5, 4, 3, 2 from 1630, 1300, 970, 640, else 1.
int indicatorCardColumns(int width);

class IndicatorCardsPanel : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorCardsPanel(IndicatorCardsInputs inputs, QWidget* parent = nullptr);
    int columns() const { return columns_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(int columns);

    IndicatorCardsInputs inputs_;
    QVBoxLayout* layout_;
    QWidget* group_ = nullptr;
    int columns_ = 0;
};

}  // namespace nurv
