#pragma once
// «Сотрудники и контроль»: each employee's operations, changes,
// cancellations, refunds, corrections, reopenings and stock corrections for
// a chosen period, with the server's risk level, score and reasons; a
// search over the rows and one employee's review on a press.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "settings/control_centre/employee_control_rules.h"
#include "settings/screens/control_centre/activity_journal_rows.h"
#include "settings/screens/control_centre/control_centre_requests.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace nurv {

using EmployeeControlStatsLoader = std::function<QCoro::Task<EmployeeControlStatsResult>(int days)>;

struct EmployeeReviewInputs {
    EmployeeControlStats row;
    int days = 1;
    std::string userId;
    ActivityJournalPages loadJournal;  // empty: no right to the journal
    // Where a failure shown on the page leaves its own text.
    FailureLogLine log;
    ActivityJournalEntryOpener openOperation;
    Clock* clock = nullptr;
};

// The employee's figures in words, what to check, the concrete changes of
// the period (the row's review items, else the journal's first page of the
// employee) and the cancellations listed with the figures.
class EmployeeReviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeReviewDialog(EmployeeReviewInputs inputs, QWidget* parent = nullptr);
    const std::vector<ActivityJournalEntry>& entries() const { return entries_; }
    bool loading() const { return loading_; }

private:
    friend QCoro::Task<void> runLinkedOperationsLoad(QPointer<EmployeeReviewDialog> self);
    void loadLinkedOperations();
    void renderChanges();

    EmployeeReviewInputs inputs_;
    std::vector<ActivityJournalEntry> entries_;
    bool loading_ = false;
    std::string errorText_;
    QWidget* changes_ = nullptr;
};

struct EmployeeControlStatsPageInputs {
    EmployeeControlStatsLoader loadStats;  // empty: no right to the statistics
    // Where a failure shown on the page leaves its own text.
    FailureLogLine log;
    ActivityJournalPages loadJournal;
    std::map<std::string, std::string> employeeUsers;  // lower-cased employee id -> user id
    ActivityJournalEntryOpener openOperation;
    std::function<std::optional<std::string>(const std::string&)> readPreference;
    std::function<void(const std::string& key, const std::string& value)> storePreference;
    Clock* clock = nullptr;
};

class EmployeeControlStatsView : public QWidget {
    Q_OBJECT
public:
    explicit EmployeeControlStatsView(EmployeeControlStatsPageInputs inputs, QWidget* parent = nullptr);

    int days() const { return days_; }
    bool loading() const { return loading_; }
    const std::optional<EmployeeControlStatsResult>& result() const { return result_; }
    void loadEmployeeControlStats();
    void choosePeriod(int days);
    void openEmployeeReview(const EmployeeControlStats& row);

private:
    friend QCoro::Task<void> runEmployeeStatsLoad(QPointer<EmployeeControlStatsView> self, int days);
    void render();

    EmployeeControlStatsPageInputs inputs_;
    std::optional<EmployeeControlStatsResult> result_;
    bool loading_ = false;
    std::string errorText_;
    std::string searchText_;
    int days_ = 1;
    class ControlCentreCard* card_ = nullptr;
    QToolButton* refresh_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> periods_;
    QWidget* counts_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* rows_ = nullptr;
};

}  // namespace nurv
