#pragma once
// The control list "Контроль" of the problems block: the sync queue, the low
// stock and the unpaid repairs of a report, each fine or needing attention.

#include "cache/lists/report_snapshot.h"
#include "core/text/money.h"

#include <QFrame>
#include <QString>

#include <vector>

namespace nurv {

struct ReportControlCheck {
    QString key;
    bool fine = true;
    QString title;
    QString detail;
};

// Unsent operations plus unsent photos.
std::int64_t reportQueueCount(const ReportSnapshot& report);

// «Движение наличных за период»: cash income less cash expenses plus the
// cash that moved outside the revenue, added in kopecks.
Money reportCashMovement(const ReportSnapshot& report);

// The three checks in their order.
std::vector<ReportControlCheck> reportControlChecks(const ReportSnapshot& report);

class ReportControlList : public QFrame {
    Q_OBJECT
public:
    explicit ReportControlList(const ReportSnapshot& report, QWidget* parent = nullptr);
};

}  // namespace nurv
