#pragma once
// The payroll section's notice card while its data is incomplete, and the
// progress strip and warning banner laid over the payroll screen.

#include "navigation/frame/payroll_notice.h"

#include <QWidget>

#include <functional>

namespace nurv {

class PayrollNoticeView : public QWidget {
public:
    PayrollNoticeView(const PayrollNoticeCard& card, std::function<void()> retry, QWidget* parent = nullptr);
};

// The screen inside a holder that lays the strip and the banner over it.
QWidget* withPayrollOverlays(QWidget* screen, const PayrollScreenOverlays& overlays);

}  // namespace nurv
