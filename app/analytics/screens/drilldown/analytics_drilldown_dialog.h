#pragma once
// The dialog that explains one figure of the point comparison: revenue
// lines, the period result, or the rental, repair and expense rows behind
// the figure from the lists the screen holds, beside the snapshot's own
// figure (the two may differ; nothing is recomputed from the rows).

#include "analytics/screens/values/drilldown_rows.h"
#include "core/words/payment_method_catalog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

namespace nurv {

// The rows and period the point comparison hands every drill-down.
struct AnalyticsDrilldownSource {
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<CashOperationRecord> expenses;
    DrilldownPeriod period;
    PaymentMethodCatalog paymentMethods = defaultPaymentMethodCatalog();
};

// The dialog's scrolled content for the kind over the filtered lists.
QWidget* buildAnalyticsDrilldownContent(AnalyticsDrilldownKind kind, const ReportSnapshot& snapshot,
                                        const DrilldownLists& lists, const PaymentMethodCatalog& paymentMethods);

// Filters the lists for the point and shows the dialog over the context's
// window; completes when it has closed.
QCoro::Task<void> openAnalyticsDrilldown(AnalyticsDrilldownSource source, QPointer<QWidget> context,
                                         AnalyticsDrilldownKind kind, std::optional<RentalPoint> point,
                                         ReportSnapshot snapshot, QString title);

}  // namespace nurv
