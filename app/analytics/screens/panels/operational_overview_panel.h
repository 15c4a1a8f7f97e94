#pragma once
// The rental, client and repair efficiency block of the analytics screen:
// the fleet's load and state, checks, loyalty and repairs in eleven tiles,
// then the load per category.

#include "analytics/screens/values/fleet_load.h"

#include <QFrame>

namespace nurv {

class OperationalOverviewPanel : public QFrame {
    Q_OBJECT
public:
    OperationalOverviewPanel(const OperationalInputs& inputs, QWidget* parent = nullptr);
};

// "Нет данных", days with one decimal and " дн" from 24 hours, else hours
// with one decimal and " ч".
std::string averageRepairTimeText(double hours);

}  // namespace nurv
