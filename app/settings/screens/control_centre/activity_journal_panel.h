#pragma once
// The server's activity journal: who changed what, where and when, for a
// date range, with a search over the whole journal, point and employee
// filters, sorting by column and paging while the list is scrolled. The
// control centre's activity page and the title bar's journal dialog.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "settings/control_centre/activity_journal_rules.h"
#include "settings/screens/control_centre/activity_journal_rows.h"
#include "settings/screens/control_centre/control_centre_requests.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

namespace nurv {

inline constexpr const char* kJournalDateFromKey = "superadmin.activity.date.from";
inline constexpr const char* kJournalDateToKey = "superadmin.activity.date.to";

struct ActivityJournalPanelInputs {
    ActivityJournalPages loadPage;  // empty: the login may not use the journal
    // Where a failure shown on the page leaves its own text.
    FailureLogLine log;
    int refreshGeneration = 0;
    ActivityJournalEntryOpener openEntry;
    Clock* clock = nullptr;
    // The signed-in user's stored values by key (none: nothing stored).
    std::function<std::optional<std::string>(const std::string&)> readPreference;
    std::function<void(const std::string& key, const std::string& value)> storePreference;
    // The date picker: initial, first and last date; none when cancelled.
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last)> pickDate;
};

struct ActivityJournalState {
    std::optional<ActivityJournalPage> page;
    bool loading = false;
    std::string errorText;
    std::string searchText;
    std::string pointId;
    std::string employeeUserId;
    ActivityJournalRange range;
    int requestGeneration = 0;
    ActivityJournalSort sort;
};

class ActivityJournalPanel : public QWidget {
    Q_OBJECT
public:
    explicit ActivityJournalPanel(ActivityJournalPanelInputs inputs, QWidget* parent = nullptr);
    ~ActivityJournalPanel() override;

    const ActivityJournalState& state() const { return state_; }
    // A different generation reloads the first page.
    void setRefreshGeneration(int generation);

    void loadActivityAuditPage(int offset, bool append);
    void applyActivityJournalSearch(const QString& text);
    void resetActivityJournalFilters();
    void pickActivityJournalDate(bool isFrom);
    void applyPickedDate(const QDate& picked, bool isFrom);
    void chooseSort(const std::string& column);
    void choosePoint(const std::string& pointId);
    void chooseEmployee(const std::string& userId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend QCoro::Task<void> runActivityJournalLoad(QPointer<ActivityJournalPanel> self, int generation,
                                                    ActivityJournalQuery query, bool append);
    friend QCoro::Task<void> runActivityJournalDatePick(QPointer<ActivityJournalPanel> self, bool isFrom);

    void persistActivityJournalDates();
    void render();
    void renderFilters();
    void renderRows();
    void placeFilters();
    // The scrolled page the panel is shown in, if any.
    void followEnclosingPage();
    void onScrolled();

    ActivityJournalPanelInputs inputs_;
    ActivityJournalState state_;
    ScheduledCall searchTimer_;
    QLineEdit* search_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QPushButton* from_ = nullptr;
    QPushButton* to_ = nullptr;
    QComboBox* point_ = nullptr;
    QComboBox* employee_ = nullptr;
    QPushButton* reset_ = nullptr;
    QWidget* headerSlot_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* noticeSlot_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* spinner_ = nullptr;
    QPointer<QScrollBar> pageBar_;
    bool rendering_ = false;
};

}  // namespace nurv
