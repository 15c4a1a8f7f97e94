#pragma once
// "Брони: новая бронь": the client with its search and "Добавить клиента",
// the booking's parameters (responsible employee, tariff, payment, start,
// finish, length, price, prepayment, comment), the chosen bikes, and
// "Создать бронь". The dialog holds the form's state; its actions are the
// booking form actions over `BookingFormHost`. It writes nothing: it closes
// with a `BookingFormResult` or none.

#include "cache/records/employee_record.h"
#include "core/base/clock.h"
#include "rentals/screens/booking_form/booking_form_actions.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class LabeledChoiceField;

class NewBookingDialog : public QDialog {
    Q_OBJECT
public:
    NewBookingDialog(BookingFormState state, BookingFormContext context, BookingFormDialogs dialogs,
                     std::vector<EmployeeRecord> employees, Clock& clock, QWidget* parent = nullptr);
    ~NewBookingDialog() override;

    BookingFormState& state() { return state_; }
    const BookingFormContext& context() const { return context_; }
    const BookingFormDialogs& dialogs() const { return dialogs_; }
    const std::optional<BookingFormResult>& result() const { return result_; }
    // The host the form's actions run over; it outlives the dialog.
    std::shared_ptr<BookingFormHost> host() const { return host_; }
    // Draws the state on the event loop's next turn.
    void scheduleRedraw();
    void finish(std::optional<BookingFormResult> result);

    // Esc and the window's close run the close rule.
    void reject() override;

private:
    void build();
    void redraw();
    void redrawClients();
    void redrawBikes();
    // Runs a change of the state and redraws.
    void change(const std::function<void(BookingFormState&)>& apply);

    BookingFormState state_;
    BookingFormContext context_;
    BookingFormDialogs dialogs_;
    std::vector<EmployeeRecord> employees_;
    Clock& clock_;
    std::optional<BookingFormResult> result_;
    std::shared_ptr<BookingFormHost> host_;
    bool redrawPending_ = false;
    bool closing_ = false;

    QStackedWidget* pages_ = nullptr;
    QWidget* formPage_ = nullptr;
    QWidget* checkPage_ = nullptr;
    QLabel* clientChip_ = nullptr;
    QLineEdit* clientSearch_ = nullptr;
    QListWidget* clientList_ = nullptr;
    QLabel* clientEmpty_ = nullptr;
    LabeledChoiceField* employee_ = nullptr;
    LabeledChoiceField* tariff_ = nullptr;
    LabeledChoiceField* payment_ = nullptr;
    QDateTimeEdit* start_ = nullptr;
    QDateTimeEdit* finish_ = nullptr;
    QPushButton* shorter_ = nullptr;
    QPushButton* longer_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* price_ = nullptr;
    QLineEdit* prepayment_ = nullptr;
    QLabel* prepaymentError_ = nullptr;  // the refusal under the prepayment
    QLineEdit* comment_ = nullptr;
    QLabel* bikesHeader_ = nullptr;
    QLabel* bikesSummary_ = nullptr;
    QPushButton* chooseBikes_ = nullptr;
    QPushButton* resetBikes_ = nullptr;
    QVBoxLayout* bikeRows_ = nullptr;
    QWidget* bikeRowsBox_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* create_ = nullptr;
};

// Shows the form over the context's window and waits until it closes; the
// result of "Создать бронь", or none.
QCoro::Task<std::optional<BookingFormResult>> openNewBookingDialog(QPointer<QWidget> context, BookingFormState state,
                                                                   BookingFormContext formContext,
                                                                   BookingFormDialogs dialogs,
                                                                   std::vector<EmployeeRecord> employees, Clock* clock);

}  // namespace nurv
