/*
 * Decides whether the client card may change the blacklist and words its deletion texts.
 */
#include "clients/blacklist/client_card_action_texts.h"

#include "core/base/text.h"

namespace nurv {

std::optional<std::string> clientBlacklistChangeRefusal(bool currentBackend, bool administrator,
                                                        std::string_view pointId) {
    // Backend and role are checked before the point, so a user without the right is not told about
    // a missing point.
    if (!currentBackend || !administrator)
        return std::string("Изменять чёрный список может только администратор в новой API-версии.");
    if (isBlank(pointId)) return std::string("Не найдена рабочая точка для записи операции в историю.");
    return std::nullopt;
}

std::string clientDeletionName(const ClientRecord& client) {
    const std::string name = trimText(clientDisplayName(client));
    // A client with a blank display name and id 42 is shown as "клиента #42".
    return name.empty() ? "клиента #" + std::to_string(client.id) : name;
}

std::string clientDeletionQueuedToast(const ClientRecord& client) {
    return "Клиент «" + clientDeletionName(client) + "» скрыт локально; удаление ожидает синхронизации";
}

}  // namespace nurv
