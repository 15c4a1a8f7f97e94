#pragma once
// The rental edit dialog: the modal window in which an issued rental (one
// row or a group) is changed as a whole, and, opened as a closed card, the
// read-only card of a closed rental. It writes nothing: "Сохранить" checks
// the input, may ask how an additional payment was taken, and closes with a
// RentalEditDialogResult; every other way out closes it without one.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/screens/edit/rental_edit_dialog_state.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"
#include "ui/controls/wheel_stepping.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

class TimeAndCostSection;

inline constexpr int kRentalEditDialogMaxWidth = 940;
inline constexpr int kRentalEditDialogMaxHeight = 880;

struct RentalEditDialogCallbacks {
    // Where a failure shown on the dialog leaves its own text.
    FailureLogLine log;
    // "Осталась доплата" (paid, total): a method code, "later" or none.
    std::function<QCoro::Task<std::optional<std::string>>(QWidget*, Money, Money)> askAdditionalPayment;
    // "Изменить велосипеды": the chosen units, none when closed otherwise.
    std::function<QCoro::Task<std::optional<std::vector<InventoryItemRecord>>>(QWidget*, InventoryMultiPickerInput)>
        pickItems;
};

class RentalEditDialog : public QDialog {
    Q_OBJECT
public:
    RentalEditDialog(RentalEditDialogOpening view, RentalEditDialogCallbacks callbacks, Clock& clock,
                     WheelStepping::Tick tick, QWidget* parent = nullptr);
    ~RentalEditDialog() override;

    const RentalEditDialogState& state() const { return state_; }
    const std::optional<RentalEditDialogResult>& result() const { return result_; }
    QString toastText() const;
    // The shell's busy flag, read again at every redraw.
    void setBusy(bool busy);

    void applyChange(const std::function<void(RentalEditDialogState&)>& change);
    void redraw();

    QCoro::Task<void> saveRentalEdit();
    QCoro::Task<void> changeEditedRentalItems();
    QCoro::Task<void> editRentalPaymentComposition();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFrame();
    void scheduleRedraw();
    void drawParameters();
    void drawDeposit();
    void drawItems();
    void drawFooter();
    void drawTariffProblem(const std::string& message);
    void showToast(const QString& text);
    bool locked() const { return rentalEditLocked(view_); }

    RentalEditDialogOpening view_;
    RentalEditDialogCallbacks callbacks_;
    RentalEditDialogState state_;
    std::optional<RentalEditDialogResult> result_;
    Clock& clock_;
    std::shared_ptr<bool> redrawPending_ = std::make_shared<bool>(false);

    QWidget* frame_ = nullptr;
    QWidget* problem_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* pickers_ = nullptr;
    TimeAndCostSection* terms_ = nullptr;
    QWidget* money_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLabel* totalHint_ = nullptr;
    QLineEdit* paid_ = nullptr;
    QLabel* paidRefusal_ = nullptr;
    QLabel* totalRefusal_ = nullptr;
    QLabel* depositRefusal_ = nullptr;
    QLabel* paidHint_ = nullptr;
    QPushButton* composition_ = nullptr;
    QLabel* compositionText_ = nullptr;
    QLabel* balance_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QWidget* deposit_ = nullptr;
    QWidget* depositPickers_ = nullptr;
    QLineEdit* depositAmount_ = nullptr;
    QPushButton* changeItems_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* footerTotal_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* toast_ = nullptr;
    ScheduledCall toastTimer_;
};

// Opens the dialog over the window of `context` and completes once it has
// closed: the result of "Сохранить", none otherwise (always none for a
// closed card, which a tap outside closes as well).
QCoro::Task<std::optional<RentalEditDialogResult>> showRentalEditDialog(QPointer<QWidget> context,
                                                                        RentalEditDialogOpening view,
                                                                        RentalEditDialogCallbacks callbacks,
                                                                        Clock* clock, WheelStepping::Tick tick);

}  // namespace nurv
