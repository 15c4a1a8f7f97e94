#include "cash/shifts/screens/cash_screen.h"

#include "core/text/money_format.h"
#include "ui/kit/data_list_view.h"

#include "support/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nurv {
namespace {

using testing::FakeClock;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::shared_ptr<const CashListBundle> bundleOf(int rows, double firstAmount) {
    auto data = std::make_shared<CashListBundle>();
    for (int i = 0; i < rows; ++i) {
        CashIncomeRecord in;
        in.id = i + 1;
        in.date = "2025-12-" + twoDigits(1 + i % 28);
        in.occurred_at = in.date + "T10:" + twoDigits(10 + i % 50) + ":00Z";
        in.category = "Прокат";
        in.amount = i == 0 ? firstAmount : 100 + i;
        in.payment_type = "Наличные";
        in.point_name = "Набережная";
        in.actor_name = "Вера Соколова";
        in.comment = i % 2 == 0 ? "лампы" : "клиент";
        in.local_income_id = "in-" + std::to_string(i + 1);
        data->incomes.push_back(in);
        CashOperationRecord out;
        out.id = 100 + i;
        out.date = in.date;
        out.category = "Хоз";
        out.amount = 50 + i;
        out.point_name = "Набережная";
        out.actor_name = "Олег Петров";
        out.local_expense_id = "ex-" + std::to_string(i + 1);
        data->expenses.push_back(out);
    }
    return data;
}

CashScreenProps propsOf(std::shared_ptr<const CashListBundle> data) {
    CashScreenProps props;
    props.data = std::move(data);
    props.onRefresh = [] {};
    props.openIncome = [](const CashIncomeRecord&) {};
    props.deleteIncome = [](const CashIncomeRecord&) {};
    props.rights.canDeleteIncome = true;
    props.drawerCash = 1000;
    return props;
}

class CashScreenWidget : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setNow(*Instant::fromLocalFields(CalendarFields{2026, 1, 10, 12, 0, 0, 0}));
        screen = std::make_unique<CashScreen>(nullptr, clock, propsOf(data));
        screen->resize(1400, 900);
        screen->show();
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* named(const QString& name) const {
        return screen->findChild<T*>(name);
    }
    DataListView* incomes() const { return named<DataListView>(QStringLiteral("cash_income_table_rows")); }
    QString title() const {
        auto* label = named<QLabel>(QStringLiteral("cash_income_table_title"));
        return label != nullptr ? label->text() : QString();
    }
    // The amount cell of the income row with the local id.
    QString amountOf(const QString& key) const {
        DataListModel* model = incomes()->listModel();
        const int row = model->indexOfKey(key);
        if (row < 0) return {};
        return model->data(model->index(row), DataListModel::CellTextsRole).toStringList().value(2);
    }
    int top(const QString& name) const {
        QWidget* widget = named(name);
        return widget != nullptr ? widget->mapTo(screen.get(), QPoint(0, 0)).y() : -1;
    }

    FakeClock clock;
    std::shared_ptr<const CashListBundle> data = bundleOf(40, 700);
    std::unique_ptr<CashScreen> screen;
};

TEST_F(CashScreenWidget, TheSameDataKeepsItsRowsAndNewDataReplacesThemInPlace) {
    DataListView* list = incomes();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->listModel()->rowCount(), 40);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 40"));
    EXPECT_EQ(amountOf(QStringLiteral("in-1")), QString::fromStdString(formatRublesExact(700)));
    const DataListRow* first = list->listModel()->rowAt(0);
    list->verticalScrollBar()->setValue(300);
    ASSERT_EQ(list->verticalScrollBar()->value(), 300);
    // A shell change that leaves the data: the built rows stay.
    screen->setProps(propsOf(data));
    EXPECT_EQ(list->listModel()->rowAt(0), first);
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);
    // New data: the same list shows it and keeps its place.
    screen->setProps(propsOf(bundleOf(41, 900)));
    EXPECT_EQ(incomes(), list);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 41"));
    EXPECT_EQ(amountOf(QStringLiteral("in-1")), QString::fromStdString(formatRublesExact(900)));
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);
    // No data: the empty state instead of the body.
    screen->setProps(propsOf(nullptr));
    EXPECT_TRUE(named(QStringLiteral("cash_screen_empty"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("cash_screen_body"))->isVisible());
    screen->setProps(propsOf(data));
    EXPECT_FALSE(named(QStringLiteral("cash_screen_empty"))->isVisible());
    EXPECT_EQ(incomes()->listModel()->rowCount(), 40);
}

TEST_F(CashScreenWidget, ARowsHistoryOpensItsLocalChangesOnlyWhenOffered) {
    const CashJournalRow row = cashJournalRowOf(data->incomes.front());
    screen->showCashRowHistory(row);  // not offered: nothing happens
    std::vector<std::string> shown;
    CashScreenProps props = propsOf(data);
    props.showLocalChanges = [&shown](std::string title, std::string record, std::string table) {
        shown = {title, record, table};
    };
    screen->setProps(props);
    screen->showCashRowHistory(row);
    const auto [title, record] = cashRowHistoryTarget(row);
    EXPECT_EQ(shown, (std::vector<std::string>{title, record, "cash_operations"}));
}

TEST_F(CashScreenWidget, ASearchShowsItsMatchesFromTheTop) {
    DataListView* list = incomes();
    list->verticalScrollBar()->setValue(300);
    auto* field = named<QLineEdit>(QStringLiteral("cash_search_input"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("лампы"));
    // The field applies its text after its pause.
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->filters().searchText, "лампы");
    EXPECT_EQ(list->listModel()->rowCount(), 20);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 20"));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    for (int row = 0; row < list->listModel()->rowCount(); ++row)
        EXPECT_NE(list->listModel()->rowAt(row)->key, QStringLiteral("in-2")) << row;
}

TEST_F(CashScreenWidget, TheTablesAndTilesFollowTheWidth) {
    struct Case {
        int width;
        bool sideBySide;
        bool tilesInOneRow;
    };
    for (const Case& c : {Case{1400, true, true}, Case{900, false, false}, Case{1300, true, true}}) {
        screen->resize(c.width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(top(QStringLiteral("cash_income_table")) == top(QStringLiteral("cash_expense_table")), c.sideBySide)
            << c.width;
        EXPECT_EQ(top(QStringLiteral("cash_tile_income")) == top(QStringLiteral("cash_tile_cash")), c.tilesInOneRow)
            << c.width;
    }
}

}  // namespace
}  // namespace nurv
