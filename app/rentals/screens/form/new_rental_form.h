#pragma once
// The new-rental form ("Новый прокат"): the modal window in which an
// employee chooses the client and the items, sets the terms, the payment and
// the deposit, and issues the rental. It hands one submission to the shell's
// submit callback and closes itself once that reports a created rental; it
// never writes a rental itself. A step whose callback is absent is not
// offered (its control is hidden) or ends without a change.

#include "cache/records/created_form_client.h"
#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "core/search/search_query_matcher.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"
#include "rentals/screens/selection/equipment_picker_state.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"
#include "ui/controls/wheel_stepping.h"

#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QBoxLayout;
class QScrollArea;

namespace nurv {

class NewRentalClientChecks;
class TimeAndCostSection;

struct NewRentalFormCallbacks {
    // Where a failure shown on the form leaves its own text.
    FailureLogLine log;
    // The shell's submit; true once a rental was created or queued.
    std::function<QCoro::Task<bool>(NewRentalSubmission)> submit;
    // "Выбор инвентаря": the chosen units, none when closed otherwise.
    std::function<QCoro::Task<std::optional<std::vector<InventoryItemRecord>>>(QWidget*, InventoryMultiPickerInput)>
        pickItems;
    // "Комплект проката": the extras chosen for the main items, none when
    // cancelled. Absent: no extras are offered.
    std::function<QCoro::Task<std::optional<std::vector<InventoryItemRecord>>>(QWidget*, EquipmentPickerInput)>
        pickEquipment;
    // "Закрыть оформление проката?": true to close without saving.
    std::function<QCoro::Task<bool>(QWidget*)> confirmDiscard;
    // "Не все данные заполнены" and "Прокат запрещён" (title, text, button).
    std::function<QCoro::Task<void>(QWidget*, std::string, std::string, std::string)> showNotice;
    // The release mark of the attempt's promo code reservation.
    std::function<bool(const std::string& attemptId)> promoReservationReleased;
    // Club card: issue one (no card yet) or open the active one; the
    // updated client, none when nothing changed. Absent: chip locked.
    std::function<QCoro::Task<std::optional<ClientRecord>>(ClientRecord)> issueClubCard;
    std::function<QCoro::Task<std::optional<ClientRecord>>(ClientRecord)> openClubCard;
    // The client's photo for "Сверка клиента" (the file when given, else a
    // known photo record, else the photo address); none without a photo.
    // Absent: the identity check is not offered.
    std::function<QCoro::Task<std::optional<QImage>>(ClientRecord, std::optional<std::string>)> clientPhotoImage;
    // The opener's club card check of a chosen client; the client or its
    // update. Absent: no profile check.
    std::function<QCoro::Task<ClientRecord>(ClientRecord)> checkClubCardAccess;
    // The unfinished promo reservations panel, made once with the form.
    // Absent: no panel.
    std::function<QWidget*()> promoReservations;
    // The chosen client's own promo code from the promotions server (its
    // local id text); asked only while promo codes are on. Absent: none.
    std::function<QCoro::Task<std::string>(std::string clientId)> fetchClientCode;
    // A chosen client's photo rows, merged into the form's while it shows
    // none of that client's. Absent: the form keeps the rows it opened with.
    std::function<QCoro::Task<std::vector<ClientPhotoOutboxRow>>(ClientRecord)> loadClientPhotoRows;
    // «Добавить клиента»: the acquisition source, the new client form and the
    // save over the form, at the form's point (its server id; empty: the
    // workspace's); the saved client with what the form took, none when
    // cancelled or failed (the road shows its failure). Absent: not offered.
    std::function<QCoro::Task<std::optional<CreatedFormClient>>(QWidget*, std::string pointId)> addClient;
};

class NewRentalForm : public QDialog {
    Q_OBJECT
public:
    NewRentalForm(NewRentalFormInitialState initial, NewRentalFormContext context, NewRentalFormCallbacks callbacks,
                  Clock& clock, WheelStepping::Tick tick, QWidget* parent = nullptr);
    ~NewRentalForm() override;

    const NewRentalFormState& state() const { return state_; }
    const NewRentalFormContext& context() const { return context_; }
    // The transient message at the bottom (empty when none shows).
    QString toastText() const;

    // The handlers; each changes the state and schedules a redraw.
    void applyChange(const std::function<void(NewRentalFormState&)>& change);
    // Draws the state now (the scheduled redraw calls it).
    void redraw();

    QCoro::Task<void> submitNewRentalForm();
    QCoro::Task<void> confirmCloseNewRentalForm();
    QCoro::Task<void> openRentalItemPicker();
    // Opens the extras picker once for each chosen item whose category asks
    // for it (the keys are remembered as prompted).
    QCoro::Task<void> promptEquipmentForRentalItems();
    QCoro::Task<void> openEquipmentPickerForRental();
    QCoro::Task<void> addClientFromRentalForm();
    QCoro::Task<void> runClubCardChipAction();
    void selectRentalClient(const ClientRecord& client);
    void showToast(const QString& text);

    void reject() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFrame();
    void scheduleRedraw();
    void drawClients();
    void drawParameters();
    void drawItems();
    void drawFooter();
    void drawTariffProblem(const std::string& message);
    void arrangeBody(int width);
    void sizeClientList();
    QPointer<NewRentalForm> self() { return QPointer<NewRentalForm>(this); }
    // The photo check and the club card profile check of a chosen client,
    // then, while the same client is chosen, the extras prompt.
    QCoro::Task<void> runClientFollowUp(ClientRecord client);
    // Puts the chosen client's code into the promo code field while it is
    // still empty and the same client is still chosen.
    QCoro::Task<void> prefillRentalPromoCode(ClientRecord client);
    friend class NewRentalClientChecks;
    friend class NewRentalFormPhotoRows;

    NewRentalFormState state_;
    NewRentalFormContext context_;
    NewRentalFormCallbacks callbacks_;
    Clock& clock_;
    bool closed_ = false;
    std::shared_ptr<NewRentalClientChecks> checks_;
    std::shared_ptr<bool> redrawPending_ = std::make_shared<bool>(false);
    std::string clientListKey_;
    std::size_t shownClients_ = 0;
    // The clients' search texts; made again when the list changes size (a
    // club card change replaces an entry in place, keeping its texts).
    std::vector<PreparedSearchText> preparedClients_;

    QWidget* body_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* problem_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* addClient_ = nullptr;
    QListWidget* clientList_ = nullptr;
    QLabel* clientChip_ = nullptr;
    QLabel* clientsEmpty_ = nullptr;
    QWidget* parameters_ = nullptr;
    QVBoxLayout* parametersLayout_ = nullptr;
    QWidget* pickers_ = nullptr;
    QWidget* deposit_ = nullptr;
    TimeAndCostSection* terms_ = nullptr;
    QWidget* items_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    QWidget* itemsContent_ = nullptr;
    QLabel* itemsHeader_ = nullptr;
    QLabel* footerStatus_ = nullptr;
    QLabel* toast_ = nullptr;
    ScheduledCall toastTimer_;
    QPushButton* chooseItems_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* issue_ = nullptr;
};

// Opens the form over the window of `context` as a dialog a tap outside
// does not close; completes once it has closed.
// `shown` (may be null) points at the form while it is open, so that its
// owner can close it before going away.
QCoro::Task<void> showNewRentalForm(QPointer<QWidget> context, NewRentalFormInitialState initial,
                                    NewRentalFormContext formContext, NewRentalFormCallbacks callbacks, Clock* clock,
                                    WheelStepping::Tick tick, QPointer<NewRentalForm>* shown = nullptr);

}  // namespace nurv
