#pragma once
// The expenses by category block of the analytics screen: one share row per
// category, largest first.

#include "analytics/screens/values/expense_category_totals.h"

#include <QFrame>

namespace nurv {

class ExpenseCategoriesPanel : public QFrame {
    Q_OBJECT
public:
    explicit ExpenseCategoriesPanel(const ExpenseCategoryTotals& totals, QWidget* parent = nullptr);
};

}  // namespace nurv
