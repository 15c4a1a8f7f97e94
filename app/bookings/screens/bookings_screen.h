#pragma once
// The bookings section's screen: "Брони" with its tiles over all loaded
// bookings, the toolbar with the filters and actions, and one row per
// booking that passes the filters, with its chips, "Выдать" and the row
// menu (built a page at a time as the list scrolls). The screen keeps its
// filters and a local selection; the bookings, the shell's selection and
// busy flag and every operation come in its config.

#include "bookings/screens/bookings_list_rules.h"
#include "cache/records/booking_record.h"
#include "core/base/clock.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

class ListFilterDropdown;
class MetricTileGroup;
class UiPreferenceStore;

using BookingAction = std::function<void(const BookingRecord&)>;

struct BookingsScreenConfig {
    std::shared_ptr<const std::vector<BookingRecord>> bookings;
    std::optional<BookingRecord> selectedBooking;
    bool busy = false;
    std::function<void()> newBooking;
    BookingAction select;
    BookingAction open;
    BookingAction issue;
    BookingAction cancel;
    BookingAction noShow;
    BookingAction remove;
    // A payment method label and a payment status.
    std::function<void(const BookingRecord&, const std::string&, const std::string&)> payment;
    std::function<void()> history;
    std::function<void()> refresh;
};

class BookingsScreen : public QWidget {
    Q_OBJECT
public:
    // The date fields start from this run's remembered dates, else today;
    // the search, status and payment from the user's stored values.
    BookingsScreen(UiPreferenceStore* preferences, Clock& clock, QWidget* parent = nullptr);
    // The same screen built once with its first config.
    BookingsScreen(UiPreferenceStore* preferences, Clock& clock, BookingsScreenConfig config,
                   QWidget* parent = nullptr);

    void setConfig(BookingsScreenConfig config);
    const BookingsFilter& filter() const { return filter_; }
    const std::vector<BookingRecord>& shownBookings() const { return shown_; }
    std::optional<BookingRecord> visibleSelection() const;
    MetricTileGroup* metrics() const { return metrics_; }
    // The row menu's entries for the booking, in their order.
    std::vector<std::pair<std::string, bool>> rowMenuEntries(const BookingRecord& booking) const;
    // Runs a row menu entry (selecting the row first).
    void runRowAction(const BookingRecord& booking, const std::string& id);
    // "booking_row_" + |id| + "_" + the inventory id (0 without).
    static QString rowName(const BookingRecord& booking);

private:
    void buildToolbar(QVBoxLayout* layout);
    void changeFilter(const std::function<void(BookingsFilter&)>& change);
    void storeFilter();
    void selectRow(const BookingRecord& booking);
    void refresh();
    QWidget* buildRow(const BookingRecord& booking, bool selected);
    // Builds the rows of the next `count` shown bookings.
    void appendRows(std::size_t count);
    void appendRowsWhenNearEnd();
    void showRowMenu(const BookingRecord& booking, QWidget* row, const QPoint& at);

    UiPreferenceStore* preferences_;
    Clock& clock_;
    BookingsScreenConfig config_;
    BookingsFilter filter_;
    std::optional<std::int64_t> localSelection_;
    std::vector<BookingRecord> shown_;
    // The loaded rows of each booking, for the rows' split totals.
    BookingRowCounts rowCounts_;
    QLabel* summary_ = nullptr;
    QLabel* badge_ = nullptr;
    MetricTileGroup* metrics_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    ListFilterDropdown* status_ = nullptr;
    ListFilterDropdown* payment_ = nullptr;
    std::vector<QWidget*> filterControls_;
    QWidget* issueAction_ = nullptr;
    QWidget* openAction_ = nullptr;
    QWidget* cancelAction_ = nullptr;
    QWidget* deleteAction_ = nullptr;
    std::vector<QWidget*> busyControls_;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsList_ = nullptr;
    QScrollArea* rowsArea_ = nullptr;
    // The shown bookings that have their row.
    std::size_t builtRows_ = 0;
    // What the built rows show.
    struct BookingRowsShown {
        std::vector<BookingRecord> shown;
        BookingRowCounts counts;
        std::optional<std::int64_t> localSelection;
        std::optional<BookingRecord> selectedBooking;
        bool busy = false;
        bool noneLoaded = false;
        bool operator==(const BookingRowsShown&) const = default;
    };
    BookingRowsShown rowsShown_;
};

}  // namespace nurv
