#pragma once
// The rentals section in list mode: title and summary, the two toolbars, the
// sortable table of rentals with its empty states, the rows of occupied
// bikes and the paging of closed rentals. It owns only its view state; the
// shell hands it everything else as a `RentalsScreenConfig`.

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/screens/list/rental_board_hand_over.h"
#include "rentals/screens/list/rental_list_body.h"
#include "rentals/screens/list/rental_list_delegate.h"
#include "rentals/screens/list/rental_list_paging.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/list/rentals_screen_config.h"
#include "rentals/screens/list/rentals_screen_state.h"

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class DataListView;
class RentalScheduleBoard;
class ListFilterDropdown;
class ToolbarActionItem;

inline constexpr Duration kRentalBoardTick = std::chrono::seconds(15);

class RentalsScreen : public QWidget {
    Q_OBJECT
public:
    // offersBoard: the schedule board is built. Until it is, "Шахматка" is
    // not among the views and a stored board view opens the list.
    RentalsScreen(UiPreferenceStore& store, Clock& clock, const std::string& initialStatus = {},
                  bool offersBoard = false, QWidget* parent = nullptr);

    // A new config from the shell's rebuild.
    void setConfig(RentalsScreenConfig config);
    const RentalsScreenState& state() const { return state_; }
    // The groups that pass the filters, in the sort order.
    std::vector<RentalGroup> shownGroups() const;
    int groupingRuns() const { return listBody_.groupingRuns(); }
    // Rows built so far; a filter or sort change reuses the built ones, and
    // only rows that are shown are built.
    int rowsBuilt() const { return listBody_.rowsBuilt(); }
    DataListView* list() const { return list_; }
    // In board mode: what the schedule board shows (its host is
    // "rental_board_host").
    const std::shared_ptr<const RentalBoardHandOver>& boardHandOver() const { return boardHandOver_; }
    // The schedule board, once board mode has been shown.
    RentalScheduleBoard* board() const { return board_; }
    // The shell's requests to show the overdue or the active rentals.
    void applyShellRequests(const RentalListRequests& before, const RentalListRequests& after);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbars(QVBoxLayout* layout);
    void change(const std::function<void(RentalsScreenState&)>& edit);
    void refresh();
    void tick();
    void checkPaging(bool scrolled);
    RentalRowExtras rowExtras(int row) const;
    // The contract button's row under a viewport point; -1 when none.
    int contractButtonRowAt(QPoint point) const;

    // A board view the view cannot show opens the list.
    void keepShowableView();
    void restoreStoredValues();
    // Makes the board at its first use and hands it the state.
    void showBoard();
    // Built at their first use.
    QWidget* emptyPage();
    QWidget* noMatchPage();
    void showPageLoading(bool loading);
    // The shown group that holds the rental, if any.
    std::optional<RentalGroup> findRentalGroupOf(const RentalRecord& rental) const;

    UiPreferenceStore& store_;
    Clock& clock_;
    bool offersBoard_ = false;
    RentalsScreenState state_;
    const RentalsScreenConfig& config() const { return listBody_.config(); }

    RentalListBody listBody_;
    // Shared with the board: built once per refresh, never copied.
    std::shared_ptr<const RentalBoardHandOver> boardHandOver_;
    RentalScheduleBoard* board_ = nullptr;
    QWidget* boardHost_ = nullptr;
    PagedScrollList paging_;
    // The person chose a filter: its rows are paged in until they fill the
    // list (the opening filter's are paged only on a scroll).
    bool fillingForFilter_ = false;
    ScheduledCall ticker_;
    bool shown_on_screen_ = false;
    // Until the first show nothing of the list or the board is built.
    bool storedValuesIn_ = false;

    QLabel* summary_ = nullptr;
    QPushButton* contracts_ = nullptr;
    std::vector<QWidget*> controls_;
    ToolbarActionItem* newRental_ = nullptr;
    ToolbarActionItem* occupancy_ = nullptr;
    ListFilterDropdown* viewPicker_ = nullptr;
    ListFilterDropdown* statusPicker_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    QVBoxLayout* toolbarSlot_ = nullptr;
    QWidget* toolbars_ = nullptr;
    QWidget* header_ = nullptr;
    struct HeaderShape {
        std::string sortKey;
        bool ascending = false;
        bool bikeRows = false;
        bool operator==(const HeaderShape&) const = default;
    };
    HeaderShape headerShape_;
    QVBoxLayout* headerSlot_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* noMatchPage_ = nullptr;
    QWidget* pageLoading_ = nullptr;
    bool bikeRows_ = false;  // the rows are occupied bikes
};

}  // namespace nurv
