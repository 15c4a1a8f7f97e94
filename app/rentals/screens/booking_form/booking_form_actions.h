#pragma once
// Five actions of the bookings screens that share the rental screens' tools:
// "Создать бронь" with its check of missing fields, "Добавить клиента",
// closing the form, choosing the bikes, and opening a booking's card from
// the list. The actions reach the form through `BookingFormHost`, an
// interface over its state; after every awaited dialog they check that the
// form is still open and drop the answer otherwise.

#include "cache/records/booking_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/screens/booking_form/booking_form_rules.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// What the new-client dialog opens with.
struct NewBookingClientRequest {
    std::vector<ClientRecord> clients;
    std::string referralSource;
    bool rentalPromotionsEnabled = false;
    WindowsWorkflowSettings workflowSettings;
};

// The dialogs and client services the actions open; an absent one ends its
// action without a change. The client card is the new-client dialog's typed
// card, handed on to the save as it came.
struct BookingFormDialogs {
    // "Не все данные заполнены" with the text and "ОК".
    std::function<QCoro::Task<void>(std::string text)> showMissingBookingFields;
    // "Бронь не создана" with the message of a result that could not be
    // built (an item's price) and "ОК".
    std::function<QCoro::Task<void>(std::string message)> showSubmitFailure;
    // "Закрыть оформление?": true to close.
    std::function<QCoro::Task<bool>()> askClose;
    // The free-inventory multi-picker: the chosen units, none when closed.
    std::function<QCoro::Task<std::optional<std::vector<InventoryItemRecord>>>(InventoryMultiPickerInput)> pickItems;
    // Where the client heard of the company; none when closed.
    std::function<QCoro::Task<std::optional<std::string>>()> pickReferralSource;
    std::function<QCoro::Task<std::optional<Json>>(NewBookingClientRequest)> openNewClientDialog;
    // Saves the card (no club card activation override); the saved client.
    std::function<QCoro::Task<std::optional<ClientRecord>>(Json card)> saveClientAndActivateClubCard;
    // "Создание клиента не завершено" with the failure's message and "ОК".
    std::function<QCoro::Task<void>(std::string message)> showClientCreateError;
    // The clients section's whole new-client road (source, form, save, its
    // own failure notice) in place of the four steps above; the created or
    // found client, none when cancelled or failed.
    std::function<QCoro::Task<std::optional<ClientRecord>>()> createClient;
};

class BookingFormHost {
public:
    virtual ~BookingFormHost() = default;
    virtual BookingFormState& bookingFormState() = 0;
    virtual const BookingFormContext& bookingFormContext() const = 0;
    virtual const BookingFormDialogs& bookingFormDialogs() const = 0;
    // False once the form was closed or went away.
    virtual bool bookingFormOpen() const = 0;
    // Draws the state after a change.
    virtual void redrawBookingForm() = 0;
    // Closes the form: with the result of "Создать бронь", or with none.
    virtual void closeNewBookingForm(std::optional<BookingFormResult> result) = 0;
};

// "Создать бронь" (nothing while busy): the missing fields' dialog and the
// form stays, or the form closes with its result; when an item's price
// cannot be computed the failure is shown and the form stays.
QCoro::Task<void> submitBookingForm(std::shared_ptr<BookingFormHost> form);
// "Закрыть" and "Отмена": at once when nothing was changed, else after the
// question, and only while the form is still open.
QCoro::Task<void> confirmCloseBookingForm(std::shared_ptr<BookingFormHost> form);
// "Добавить клиента": referral source, new-client dialog, save; the saved
// client first in the list and chosen, or the failure's dialog.
QCoro::Task<void> addClientFromBookingForm(std::shared_ptr<BookingFormHost> form);
// The bike choice (also "Выбрать инвентарь" of the category notice): the
// available picked units become the items, the tariff follows them.
QCoro::Task<void> openBookingItemPicker(std::shared_ptr<BookingFormHost> form);

// The dialogs of these actions that the rental screens own, over the form's
// window: the missing fields, the failed submit, the close question and the
// picker.
void useBookingFormWidgetDialogs(BookingFormDialogs& dialogs, QPointer<QWidget> form);
QCoro::Task<void> showBookingMissingFieldsDialog(QPointer<QWidget> context, std::string text);
QCoro::Task<bool> askCloseBookingFormDialog(QPointer<QWidget> context);

// What opening a booking's card from the list needs of the list and the
// workspace.
struct BookingCardOpening {
    std::function<void(const BookingRecord&)> selectListBooking;
    // `selectWorkspaceBooking`: the workspace's selected booking with its
    // notice.
    std::function<void(const BookingRecord&)> selectWorkspaceBooking;
    Instant now;
    QPointer<QWidget> parent;
};
// The list's "open" action: both selections, then the booking's card with
// its close action; ends when the card is closed.
QCoro::Task<void> openBookingCard(BookingCardOpening opening, BookingRecord booking);

}  // namespace nurv
