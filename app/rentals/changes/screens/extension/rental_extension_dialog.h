#pragma once
// "Продлить прокат": the number of periods with its step, the quote of the
// newest request (new end, amount due, new total), the payment method with
// the basis that follows it, and "Продлить" once the quote asks something
// and a basis is given. Closes with the choice, or with nothing on
// "Отмена". A tap outside does not close it.

#include "rentals/changes/extension/rental_extension_dialog_state.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace nurv {

// The quote of the selected rental for a number of periods.
using RentalExtensionQuoteOperation = std::function<QCoro::Task<RentalExtensionQuote>(int periods)>;

class RentalExtensionDialog : public BrandedDialog {
    Q_OBJECT
public:
    // Asks the quote for one period at once; the method proposed follows the
    // rental's own payment type.
    RentalExtensionDialog(RentalExtensionQuoteOperation quote, int maxPeriods, QWidget* parent = nullptr,
                          const std::string& rentalPaymentType = {});
    const RentalExtensionDialogState& state() const { return state_; }
    const std::optional<RentalExtensionChoice>& choice() const { return choice_; }
    struct Parts;

private:
    RentalExtensionDialog(Parts parts, RentalExtensionQuoteOperation quote, int maxPeriods, QWidget* parent,
                          const std::string& rentalPaymentType);
    QCoro::Task<void> reloadWithGenerationGuard();
    void stepPeriods(int delta);
    void chooseMethod(const QString& value);
    void rebuildMethods();
    void follow();

    RentalExtensionQuoteOperation quote_;
    int maxPeriods_ = 0;
    RentalExtensionDialogState state_;
    std::optional<RentalExtensionChoice> choice_;
    QToolButton* less_ = nullptr;
    QToolButton* more_ = nullptr;
    QLabel* periods_ = nullptr;
    QLabel* failure_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* quoteBlock_ = nullptr;
    QLabel* tariff_ = nullptr;
    QLabel* currentEnd_ = nullptr;
    QLabel* newEnd_ = nullptr;
    QLabel* due_ = nullptr;
    QLabel* total_ = nullptr;
    QVBoxLayout* methodSlot_ = nullptr;
    QWidget* methods_ = nullptr;
    QLineEdit* basis_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* submit_ = nullptr;
};

// The choice, or none when cancelled or without a context.
QCoro::Task<std::optional<RentalExtensionChoice>> showRentalExtensionDialog(QPointer<QWidget> context,
                                                                            RentalExtensionQuoteOperation quote,
                                                                            int maxPeriods,
                                                                            std::string rentalPaymentType);

}  // namespace nurv
