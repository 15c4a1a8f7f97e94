#pragma once
// The number and QR transfer: the administrator names the old card by the
// digits of its sticker, the server previews the swap, the user confirms it
// with a reason and the typed word, and the server swaps the numbers and QR
// codes of the two cards in one operation; then the workspace pulls the
// changes. The dialogs and the server connection come through the shell.

#include "cache/records/inventory_item_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "inventory/transfer/bike_identity_transfer_preview.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kIdentityTransferFailedTitle = "Номер и QR не перенесены";
inline constexpr const char* kIdentityTransferPreviewPath = "/api/bike-inventory-number-transfers/preview";
inline constexpr const char* kIdentityTransferExecutePath = "/api/bike-inventory-number-transfers/execute";
inline constexpr const char* kIdentityTransferAdminRequiredCode = "bike_inventory_transfer_admin_required";
inline constexpr const char* kIdentityTransferPreviewStaleCode = "bike_inventory_transfer_preview_stale";
inline constexpr const char* kIdentityTransferAdminRequiredText =
    "Перенос номера и QR доступен только администратору или суперадминистратору.";
inline constexpr const char* kIdentityTransferTargetUnconfirmedText =
    "Новая карточка ещё не подтверждена сервером. Нажмите «Синх» и повторите.";
inline constexpr const char* kIdentityTransferTargetRefusedText =
    "Новая карточка должна быть свободна и иметь статус free/available.";
inline constexpr const char* kIdentityTransferNoSourcesText =
    "Не найдено ни одного синхронизированного проданного или списанного велосипеда с номером.";
inline constexpr const char* kIdentityTransferNoServerIdText = "У велосипеда нет серверного ID";
inline constexpr const char* kIdentityTransferPreviewStaleText =
    "Карточка велосипеда уже изменилась. Нажмите «Синх», снова выберите оба велосипеда и повторите перенос.";
inline constexpr const char* kIdentityTransferNotConfirmedText = "Сервер не подтвердил перенос номера и QR";
// After a lost answer the server is asked before anything is told.
inline constexpr const char* kIdentityTransferUnconfirmedTitle = "Перенос номера и QR не подтверждён";
inline constexpr const char* kIdentityTransferUnconfirmedText =
    "Перенос отправлен, но сервер не подтвердил его, и проверить карточки сейчас не удалось. Нажмите «Синх» и "
    "посмотрите номер на новой карточке: если его там нет, повторите перенос.";
inline constexpr const char* kIdentityTransferNotReceivedText =
    "Сервер не получил перенос: номер и QR на прежней карточке. Повторите перенос.";

// What the user confirmed: the trimmed reason.
struct NumberTransferConfirmation {
    std::string reason;
};

// What the transfer needs of the shell.
class BikeIdentityTransferShell {
public:
    virtual ~BikeIdentityTransferShell() = default;
    // An administrator login working on the current backend.
    virtual bool isNextBackendAdministrator() = 0;
    // The cached bikes; a failure raises.
    virtual std::vector<InventoryItemRecord> cachedBikes() = 0;
    virtual QCoro::Task<std::optional<InventoryItemRecord>> chooseSourceCard(
        InventoryItemRecord target, std::vector<InventoryItemRecord> candidates) = 0;
    virtual QCoro::Task<std::optional<NumberTransferConfirmation>> confirmNumberTransfer(
        NumberTransferPreview preview) = 0;
    // One POST of the signed-in user (session token and device identity)
    // with that time limit; the answer object or a raised failure.
    virtual QCoro::Task<Json> postTransferRequest(std::string path, Json body, Duration timeout) = 0;
    // The workspace's exclusive busy action; its failure is reported under
    // the title and does not reach the caller.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                     std::string errorTitle) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
    virtual QCoro::Task<void> pullChangesAndReload() = 0;
    virtual void postStatus(const std::string& text) = 0;
    virtual void debugLog(const std::string& line) = 0;
};

// POST preview with the two server ids and the expected revisions (15 s).
QCoro::Task<NumberTransferPreview> requestBikeIdentityTransferPreview(BikeIdentityTransferShell* shell,
                                                                      std::string sourceId, std::string targetId,
                                                                      std::int64_t sourceRevision,
                                                                      std::int64_t targetRevision);

struct BikeIdentityTransferExecution {
    std::string sourceId;
    std::string targetId;
    std::int64_t sourceRevision = 0;
    std::int64_t targetRevision = 0;
    std::string operationId;  // a new UUID v4
    std::string previewToken;
    std::string reason;  // trimmed
};
// The body the execute request carries.
Json bikeIdentityTransferExecuteBody(const BikeIdentityTransferExecution& execution);
// POST execute (30 s); the answer's status must be "transferred".
QCoro::Task<void> executeBikeIdentityTransfer(BikeIdentityTransferShell* shell,
                                              BikeIdentityTransferExecution execution);

// Preview, checks against the two cards, confirmation, execution, then the
// pull and reload with the status line. An execution whose answer was lost
// is asked of the server with the same preview: still offered, it was not
// received (refused so, to be repeated); the cards changed and the new card
// holds the old card's number after the pull, it was carried out (told as
// done); else it is told as unconfirmed, never as not done. A repeat whose
// preview finds the cards changed and the number already on the new card is
// told as done too.
QCoro::Task<void> executeBikeNumberTransfer(BikeIdentityTransferShell* shell, InventoryItemRecord source,
                                            InventoryItemRecord target);

// The whole flow for a new card; every refusal reported under
// "Номер и QR не перенесены".
QCoro::Task<void> startBikeIdentityTransfer(BikeIdentityTransferShell* shell, InventoryItemRecord target);

}  // namespace nurv
