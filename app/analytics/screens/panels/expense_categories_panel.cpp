/*
 * Draws ready-made category totals as share rows in a bordered box, in the order of
 * totals.entries, since nothing is sorted here.
 */
#include "analytics/screens/panels/expense_categories_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

ExpenseCategoriesPanel::ExpenseCategoriesPanel(const ExpenseCategoryTotals& totals, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_expense_categories"));
    const AppColors& c = currentAppColors();
    // The rule selects by object name, so the border applies only to the frame named
    // analytics_expense_box below; renaming one without the other loses the border.
    styleAnalyticsPanel(this,
                        QStringLiteral("QFrame#analytics_expense_box { border: 1px solid %1; border-radius: 10px; }")
                            .arg(c.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(analyticsLabel(QStringLiteral("Расходы по категориям"), c.text, 16, 800));
    // Returning here avoids an empty bordered box under the heading.
    if (totals.entries.empty()) {
        QLabel* none = analyticsLabel(QStringLiteral("За период расходов нет"), c.textMuted, 13);
        none->setObjectName(QStringLiteral("analytics_expenses_none"));
        column->addWidget(none);
        return;
    }
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("analytics_expense_box"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(12);
    for (const ExpenseCategoryTotal& entry : totals.entries) {
        // Each share is taken against totals.sum, so the sum must cover the same entries for the
        // shares to add up.
        rows->addWidget(new ShareRow(toQString(entry.category), entry.amount, expenseShare(entry.amount, totals.sum)));
    }
    column->addWidget(box);
}

}  // namespace nurv
