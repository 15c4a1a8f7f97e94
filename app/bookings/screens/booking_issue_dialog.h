#pragma once
// "Выдать бронь": which booked items the client takes now, for how long,
// the responsible employee (next backend), the promo code, the rental sum,
// the prepayment counted and the amount due with its payment method. It
// writes nothing: it closes with a `BookingIssueChoice` or none.

#include "bookings/screens/booking_issue_rules.h"
#include "cache/records/employee_record.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

struct BookingIssueDialogView {
    BookingIssueInputs inputs;
    std::vector<EmployeeRecord> employees;
    bool nextMode = false;
    bool promotionsEnabled = false;
    // The unfinished promo reservations panel; none: no panel.
    std::function<QWidget*()> promoReservations;
    // The client's own code, asked once when the dialog opens (promotions
    // on, a client with a server id); none: no lookup.
    std::function<QCoro::Task<std::string>(std::string clientServerId)> fetchClientPromoCode;
};

class BookingIssueDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookingIssueDialog(BookingIssueDialogView view, QWidget* parent = nullptr);

    const BookingIssueState& state() const { return state_; }
    const std::optional<BookingIssueChoice>& choice() const { return choice_; }
    // The promo code text while the field is shown; null otherwise.
    std::string* promoTextWhileShown();
    // Puts the promo code text into the field after a lookup filled it.
    void showPromoText();

private:
    void build();
    void redraw();
    void scheduleRedraw();

    BookingIssueDialogView view_;
    BookingIssueState state_;
    std::optional<BookingIssueChoice> choice_;
    bool redrawPending_ = false;
    QLineEdit* promo_ = nullptr;
    QWidget* employeeHost_ = nullptr;
    QVBoxLayout* dynamic_ = nullptr;
    QWidget* dynamicBox_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

QCoro::Task<std::optional<BookingIssueChoice>> showBookingIssueDialog(QPointer<QWidget> context,
                                                                      BookingIssueDialogView view);

}  // namespace nurv
