#pragma once
// The evening report card "Карточка отчёта": whether the day can be closed
// ("готов") or needs a look ("проверить"), the day's figures, the notices
// of what needs a look and the quick section buttons.

#include "cache/lists/report_snapshot.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace nurv {

// Active shifts, a sync queue, unpaid repairs or low stock.
bool reportNeedsAttention(const ReportSnapshot& report);

// The label and value rows in their order (the deposit, advance and shop
// bike rows only where they apply).
std::vector<std::pair<QString, QString>> eveningReportCardRows(const ReportSnapshot& report);

// The notices in their order.
std::vector<QString> eveningReportCardNotices(const ReportSnapshot& report);

// "кэш " + the short local time of the cache, else "по локальному кэшу".
QString eveningReportCacheText(const ReportSnapshot& report);

// The section keys of the quick buttons with their labels: "" "Все", cash,
// rental, service, stock, issues.
const std::vector<std::pair<QString, QString>>& eveningReportQuickSections();

struct EveningReportCardInputs {
    ReportSnapshot report;
    QString selectedSection;
    bool busy = false;
    std::function<void(const QString&)> chooseSection;
    std::function<void()> copy;
    std::function<void()> refresh;
};

class EveningReportCard : public QFrame {
    Q_OBJECT
public:
    explicit EveningReportCard(EveningReportCardInputs inputs, QWidget* parent = nullptr);
};

}  // namespace nurv
