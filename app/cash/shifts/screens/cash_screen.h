#pragma once
// The body of the cash section: the loaded incomes, expenses, encashments
// and (on request) shifts of the point scope with the per-user search and
// filters, the sums of what is loaded, a date period the shell loads page by
// page, the next page when the list is scrolled to its end, and the row
// menus that call the section's row actions. The screen writes nothing.

#include "cash/shifts/screens/cash_screen_rules.h"
#include "core/base/clock.h"
#include "ui/kit/paging_scroll_frame.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

class UiPreferenceStore;

struct CashScreenProps {
    // The shell's period data when loaded, else the scoped bundle; none:
    // nothing is loaded. The screen prepares its rows again only for another
    // pointer (or other employee names): data that changed comes anew.
    std::shared_ptr<const CashListBundle> data;
    CashEmployeeNames employees;
    bool busy = false;
    std::function<void()> onRefresh;
    std::function<void(std::optional<Instant>, std::optional<Instant>)> onPeriodChanged;
    std::optional<Instant> periodFrom;
    std::optional<Instant> periodTo;
    bool noPeriod = true;
    bool operationsHaveMore = false;
    bool operationsLoadingMore = false;
    bool periodLoading = false;
    std::function<void()> loadMoreOperations;
    bool shiftsHaveMore = false;
    bool shiftsLoadingMore = false;
    std::function<void()> loadMoreShifts;
    // Row actions; an absent one is not offered.
    std::function<void(const CashIncomeRecord&)> openIncome;
    std::function<void(const CashOperationRecord&)> editExpense;
    std::function<void(const CashOperationRecord&)> correctExpense;
    std::function<void(const CashIncomeRecord&)> deleteIncome;
    std::function<void(const CashOperationRecord&)> deleteExpense;
    // Rights (the table's action flags are set by the screen).
    CashJournalRights rights;
    // The point's drawer (the same figure the section's shift card shows);
    // drawerKnown false: no drawer could be read and a dash stands for it.
    Money drawerCash;
    bool drawerKnown = true;
    // The unsent local changes: title, record id ("" for all) and table.
    std::function<void(std::string, std::string, std::string)> showLocalChanges;
};

class CashTableCard;
class CashTile;

class CashScreen : public QWidget {
public:
    // `preferences` may be null (nobody signed in): nothing is stored.
    CashScreen(UiPreferenceStore* preferences, Clock& clock, CashScreenProps props, QWidget* parent = nullptr);
    ~CashScreen() override;

    void setProps(CashScreenProps props);
    const CashScreenFilters& filters() const { return filters_; }
    const CashScreenView& view() const { return view_; }
    PagedScrollList& paging() { return paging_; }
    QScrollArea* bodyScroll() const { return scroll_; }
    // A part of the section placed first in the scrolled body, above the
    // header (the shift panel); it replaces the one placed before, which
    // goes. Null takes it away.
    void setLead(QWidget* lead);

    // The local changes of a journal row.
    void showCashRowHistory(const CashJournalRow& row) const;

    // The local changes of a journal row.
    // The encashment summary of the rows of the moment.
    void showEncashmentDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillDateFields();
    void rebuild(bool toolbarToo);
    void buildToolbar();
    void buildBody();
    void showBody();
    void placeByWidth();
    void saveFilters();
    void applyDates();
    void setSearch(const QString& text);
    void resetAll();
    void filterToday();
    void sortBy(const std::string& key);
    // A row's action by the callbacks of the props it was built with: the
    // screen may be built again while the row's menu is open, and the
    // choice is carried out all the same.
    static void runRowAction(const CashScreenProps& props, CashJournalRights rights, const std::string& id,
                             const CashJournalRow& row, bool incomeTable);
    CashJournalRights tableRights() const;
    // The card in `card`, built on first use (under the journal's tables,
    // or last) and shown.
    CashTableCard* shownCard(CashTableCard*& card, const QString& name, bool afterTables);
    // The state without data, built when first shown.
    void showEmptyState(bool shown);
    // The rights of the encashment rows: correct, delete and history only.
    CashJournalRights encashmentRights() const;

    UiPreferenceStore* preferences_;
    Clock& clock_;
    CashScreenProps props_;
    CashScreenFilters filters_;
    std::optional<CashPreparedRows> prepared_;
    CashScreenView view_;
    // What the journals showed last: the same filters keep their scroll.
    std::string shownFilterKey_;
    PagedScrollList paging_;
    QVBoxLayout* column_ = nullptr;
    QLabel* headerLine_ = nullptr;
    QLabel* drawerAmount_ = nullptr;
    QPointer<QWidget> lead_;
    QWidget* toolbarSlot_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* bodySlot_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* partialNotice_ = nullptr;
    QGridLayout* tileGrid_ = nullptr;
    std::vector<CashTile*> tiles_;
    int tileColumns_ = 0;
    QBoxLayout* tableRow_ = nullptr;
    CashTableCard* incomeTable_ = nullptr;
    CashTableCard* expenseTable_ = nullptr;
    CashTableCard* encashmentTable_ = nullptr;
    CashTableCard* shiftTable_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    std::string toolbarSignature_;
};

}  // namespace nurv
