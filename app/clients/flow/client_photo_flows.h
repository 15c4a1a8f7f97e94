#pragma once
// The client card's photo and passport scan flows and the hand-over of a
// passport scan or picked photo to a client just saved: the photo is
// queued on the backend in use, the queue reloaded, the operator told in
// the status notice. The debug log gets the client's id and the error
// only, never the image or passport data.

#include "cache/records/client_record.h"
#include "clients/flow/client_photo_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

inline constexpr char kClientPhotoNoClientNotice[] = "Сначала выберите клиента";
inline constexpr char kClientPhotoQueuedNotice[] = "Фото поставлено в очередь";
inline constexpr char kClientPhotoNotPickedNotice[] = "Фото не выбрано";
inline constexpr char kClientPhotoNotAddedTitle[] = "Фото не добавлено";
inline constexpr char kPassportScanInBackgroundNotice[] =
    "Сканирование паспорта идет в фоне. Можно продолжать оформление.";
inline constexpr char kPassportScanAddedNotice[] = "Скан паспорта добавлен в карточку ";
inline constexpr char kPassportScanCancelledNotice[] = "Сканирование паспорта отменено";
inline constexpr char kPassportScanAttachFailedNotice[] =
    "Сканер завершил работу, но фото не удалось добавить. Попробуйте ещё раз; подробности записаны в журнал.";
inline constexpr char kPassportPhotoQueuedNotice[] = "Фото паспорта поставлено в очередь";
inline constexpr char kPassportPhotoAttachFailedNotice[] =
    "Не удалось добавить фото паспорта. Попробуйте ещё раз; подробности записаны в журнал.";

// Queues the file as a "passport" photo on the backend in use, reloads the
// queue and logs "client_photo:queued client_id=" + the client's id.
QCoro::Task<void> queueScannedPassportPhoto(ClientPhotoShell& shell, ClientRecord client, std::string filePath);

// Waits for the scan and queues its file; a cancelled scan and a failure
// are told in the notice (a failure also logged). The client is marked as
// scanning for the whole wait.
QCoro::Task<void> attachScannedPassportPhoto(ClientPhotoShell& shell, ClientRecord client,
                                             QCoro::Task<std::optional<std::string>> scan);

// Queues a picked passport photo; a failure is logged and told.
QCoro::Task<void> attachPickedPassportPhoto(ClientPhotoShell& shell, ClientRecord client, std::string filePath);

// After a client is saved: a picked file (trimmed, not empty) is attached;
// else a scan still running is waited for; else nothing. Never raises.
QCoro::Task<void> attachNewClientPhotoOrScan(ClientPhotoShell& shell, ClientRecord client,
                                             std::optional<QCoro::Task<std::optional<std::string>>> scan,
                                             std::optional<std::string> filePath);

// The card's "add photo" action: the selected client's face photo from a
// picked file, as the shell's busy action.
QCoro::Task<void> addClientPhotoFromFile(ClientPhotoShell& shell);

// The card's "scan passport" action for the selected client.
QCoro::Task<void> startClientPassportScan(ClientPhotoShell& shell);

}  // namespace nurv
