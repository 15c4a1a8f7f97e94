#pragma once
// The gates and texts of the client card's blacklist and delete actions.

#include "cache/records/client_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kClientBlacklistFailedTitle = "Чёрный список не изменён";
inline constexpr const char* kClientNotDeletedTitle = "Клиент не удалён";
inline constexpr const char* kClientDeleteRightMissing = "У пользователя нет права «Удаление» в разделе «Клиенты».";

// Why the blacklist cannot be changed here, or nothing: only an
// administrator on the current backend, and only with a working point.
std::optional<std::string> clientBlacklistChangeRefusal(bool currentBackend, bool administrator,
                                                        std::string_view pointId);

// The name the deletion question shows: the display name, else "клиента #"
// and the local id.
std::string clientDeletionName(const ClientRecord& client);

// The notice after a deletion was queued on the current backend.
std::string clientDeletionQueuedToast(const ClientRecord& client);

}  // namespace nurv
