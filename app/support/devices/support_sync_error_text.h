#pragma once
// What a point computer's last sync error means, in words for the
// super-administrator: the device reports a short error category
// ("timeout", "http_503", "state_error", ...), which a person is not meant
// to read.

#include <string>

namespace nurv {

// Lower-case words without a final stop; "сбой синхронизации" for a
// category this computer does not know.
std::string supportSyncErrorText(const std::string& code);

}  // namespace nurv
