#pragma once
// Passport change notices for super-administrators: the notice as the
// server sends it, the texts a notice shows, and the two server calls (the
// unread list and one notice marked read), both with the device's
// credentials and no bearer token.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

struct PassportChangeNotice {
    std::string id;
    std::string clientName;
    std::string actorName;
    bool cleared = false;
    std::string previousText;
    std::optional<std::string> newText;
    std::optional<Instant> occurredAt;  // local time
};

PassportChangeNotice parsePassportChangeNotice(const Json& object);

// "<actor or Администратор> изменил паспорт" / "… стёр паспорт", then
// " · DD.MM.YYYY HH:MM" when the time is known.
std::string passportNoticeActionLine(const PassportChangeNotice& notice);
// "Стало: паспорт стёрт" for a cleared passport, else "Стало: " + the new text.
std::string passportNoticeNewLine(const PassportChangeNotice& notice);
// "Изменения паспортов · N", or "Изменения паспортов" when none is left.
std::string passportNoticesTitle(std::size_t listed);

// GET /api/client-passport-changes?unread=true (15 s): the objects of
// `items`; a missing list is "API не вернул уведомления о паспортах".
QCoro::Task<std::vector<Json>> fetchPassportChangeNotices(ApiClient& api, std::string deviceId, std::string deviceKey);
// POST /api/client-passport-changes/<id percent-encoded>/read (15 s).
QCoro::Task<void> markPassportChangeNoticeRead(ApiClient& api, std::string noticeId, std::string deviceId,
                                               std::string deviceKey);

}  // namespace nurv
