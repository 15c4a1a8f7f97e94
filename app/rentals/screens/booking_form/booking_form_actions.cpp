#include "rentals/screens/booking_form/booking_form_actions.h"

#include "core/errors/person_error_text.h"
#include "rentals/screens/card/booking_card_dialog.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "rentals/screens/submission/new_rental_dialogs.h"

#include <QDialog>
#include <QWidget>

#include <exception>

namespace nurv {
QCoro::Task<void> submitBookingForm(std::shared_ptr<BookingFormHost> form) {
    if (!form->bookingFormOpen() || form->bookingFormContext().busy) co_return;
    const BookingFormDialogs& dialogs = form->bookingFormDialogs();
    // The prepayment's refusal stands under its field.
    if (bookingPrepaymentRefusal(form->bookingFormState().prepaymentText)) co_return;
    const std::vector<std::string> missing = missingBookingFields(form->bookingFormState());
    if (!missing.empty()) {
        if (dialogs.showMissingBookingFields)
            co_await dialogs.showMissingBookingFields(bookingMissingFieldsText(missing));
        co_return;
    }
    std::optional<BookingFormResult> result;
    std::string failure;
    try {
        result = buildBookingFormResult(form->bookingFormState());
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    if (result) {
        form->closeNewBookingForm(std::move(result));
    } else if (dialogs.showSubmitFailure) {
        co_await dialogs.showSubmitFailure(std::move(failure));
    }
}

QCoro::Task<void> confirmCloseBookingForm(std::shared_ptr<BookingFormHost> form) {
    if (!form->bookingFormOpen()) co_return;
    if (bookingFormClosesWithoutQuestion(form->bookingFormState(), form->bookingFormContext())) {
        form->closeNewBookingForm(std::nullopt);
        co_return;
    }
    if (!form->bookingFormDialogs().askClose) co_return;
    const bool close = co_await form->bookingFormDialogs().askClose();
    if (close && form->bookingFormOpen()) form->closeNewBookingForm(std::nullopt);
}

QCoro::Task<void> addClientFromBookingForm(std::shared_ptr<BookingFormHost> form) {
    const BookingFormDialogs& dialogs = form->bookingFormDialogs();
    if (dialogs.createClient && form->bookingFormOpen()) {
        const std::optional<ClientRecord> created = co_await dialogs.createClient();
        if (!created || !form->bookingFormOpen()) co_return;
        putCreatedBookingClientFirst(form->bookingFormState(), *created);
        form->redrawBookingForm();
        co_return;
    }
    if (!form->bookingFormOpen() || !dialogs.pickReferralSource || !dialogs.openNewClientDialog ||
        !dialogs.saveClientAndActivateClubCard) {
        co_return;
    }
    const std::optional<std::string> source = co_await dialogs.pickReferralSource();
    if (!source || !form->bookingFormOpen()) co_return;
    const BookingFormContext& context = form->bookingFormContext();
    NewBookingClientRequest request{form->bookingFormState().clients, *source, context.rentalPromotionsEnabled,
                                    context.workflowSettings};
    const std::optional<Json> card = co_await dialogs.openNewClientDialog(std::move(request));
    if (!card || !form->bookingFormOpen()) co_return;
    std::optional<ClientRecord> saved;
    std::optional<std::string> failure;
    try {
        saved = co_await dialogs.saveClientAndActivateClubCard(*card);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    if (!form->bookingFormOpen()) co_return;
    if (failure) {
        if (dialogs.showClientCreateError) co_await dialogs.showClientCreateError(*failure);
        co_return;
    }
    if (!saved) co_return;
    putCreatedBookingClientFirst(form->bookingFormState(), *saved);
    form->redrawBookingForm();
}

QCoro::Task<void> openBookingItemPicker(std::shared_ptr<BookingFormHost> form) {
    if (!form->bookingFormOpen() || !form->bookingFormDialogs().pickItems) co_return;
    const std::optional<std::vector<InventoryItemRecord>> picked = co_await form->bookingFormDialogs().pickItems(
        bookingItemPickerInput(form->bookingFormState(), form->bookingFormContext()));
    if (!picked || !form->bookingFormOpen()) co_return;
    applyPickedBookingItems(form->bookingFormState(), *picked);
    form->redrawBookingForm();
}

QCoro::Task<void> showBookingMissingFieldsDialog(QPointer<QWidget> context, std::string text) {
    co_await showFormNoticeDialog(std::move(context), "Не все данные заполнены", std::move(text), "ОК");
}

QCoro::Task<bool> askCloseBookingFormDialog(QPointer<QWidget> context) {
    if (context.isNull()) co_return false;
    auto answer = std::make_shared<std::optional<bool>>();
    std::unique_ptr<QDialog> dialog = buildTwoChoiceDialog(
        "Закрыть оформление?", "Бронь не будет создана, введенные данные и выбор велосипеда не сохранятся.",
        "Вернуться", "Закрыть", answer.get(), context->window());
    dialog->setObjectName(QStringLiteral("booking-form-close-question"));
    co_await runNewRentalDialog(std::move(dialog));
    co_return answer->value_or(false);
}

void useBookingFormWidgetDialogs(BookingFormDialogs& dialogs, QPointer<QWidget> form) {
    dialogs.showMissingBookingFields = [form](std::string text) {
        return showBookingMissingFieldsDialog(form, std::move(text));
    };
    dialogs.showSubmitFailure = [form](std::string message) {
        return showFormNoticeDialog(form, "Бронь не создана", std::move(message), "ОК");
    };
    dialogs.askClose = [form] { return askCloseBookingFormDialog(form); };
    dialogs.pickItems = [form](InventoryMultiPickerInput input) {
        return showFreeInventoryPicker(form, std::move(input));
    };
}

QCoro::Task<void> openBookingCard(BookingCardOpening opening, BookingRecord booking) {
    if (opening.selectListBooking) opening.selectListBooking(booking);
    if (opening.selectWorkspaceBooking) opening.selectWorkspaceBooking(booking);
    if (opening.parent.isNull()) co_return;
    co_await runNewRentalDialog(
        std::make_unique<BookingCardDialog>(booking, opening.now, std::function<void()>(), opening.parent->window()));
}

}  // namespace nurv
