#pragma once
// The client card's blacklist and delete actions and the clients list's
// "new client": every gate before any write, the write under the shell's
// busy action, then the lists read again and the operator told.

#include "clients/flow/client_card_shell.h"

#include <QCoroTask>

namespace nurv {

inline constexpr char kClientDeletionQuestion[] = "Удалить клиента?";
inline constexpr char kClientHiddenNotice[] = "Клиент скрыт локально. Удаление ожидает синхронизации";
inline constexpr char kLegacyClientDeletedNotice[] = "Клиент удален локально, синхронизация поставлена в очередь";
inline constexpr char kClientDeleteFailedPrefix[] = "Не удалось удалить клиента: ";
inline constexpr char kNewClientDialogTitle[] = "Новый клиент";

// Puts the client on the blacklist, or takes it off, with a reason.
QCoro::Task<void> toggleClientBlacklist(ClientCardShell& shell, ClientRecord client);

// Deletes a card that holds nothing yet, after the operator confirms.
QCoro::Task<void> deleteEmptyClientCard(ClientCardShell& shell, ClientRecord client);

// The new client editor after the acquisition source is chosen.
QCoro::Task<void> startNewClientWithSource(ClientCardShell& shell);

}  // namespace nurv
