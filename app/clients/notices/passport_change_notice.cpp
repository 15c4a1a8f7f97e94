/*
 * Turns the server's passport change objects into notices, builds the Russian lines that show
 * them, and makes the two calls that list unread notices and mark one as read. The fetch answers
 * raw JSON objects; parsePassportChangeNotice turns each into the struct the text functions read.
 * The id of a parsed notice is what marking it as read sends back. Both calls take their
 * credentials and limits from deviceOptions.
 */
#include "clients/notices/passport_change_notice.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "core/text/flexible_date.h"

#include <QUrl>

#include <chrono>

namespace nurv {
namespace {

constexpr auto kPassportNoticeTimeout = std::chrono::seconds(15);

std::string noticeText(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::string() : trimText(jsonTextForm(*value));
}

ApiRequestOptions deviceOptions(std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options;
    options.deviceId = trimText(deviceId);
    options.deviceKey = trimText(deviceKey);
    options.timeout = kPassportNoticeTimeout;
    // One attempt only, so a failed call is not repeated here.
    options.attempts = 1;
    return options;
}

}  // namespace

PassportChangeNotice parsePassportChangeNotice(const Json& object) {
    PassportChangeNotice notice;
    // Not trimmed, unlike the other texts: it goes back to the server as it came.
    if (const Json* id = findMember(object, "id")) notice.id = jsonTextForm(*id);
    notice.clientName = noticeText(object, "client_name");
    notice.actorName = noticeText(object, "actor_name");
    const Json* action = findMember(object, "action");
    // Only the exact text "cleared" counts; a missing, non-text or different action reads as a
    // changed passport.
    notice.cleared = action != nullptr && action->is_string() && action->get<std::string>() == "cleared";
    notice.previousText = noticeText(object, "previous_text");
    // An absent or null new text stays unset, which keeps it apart from an empty one.
    if (const Json* next = findMember(object, "new_text"); next != nullptr && !next->is_null())
        notice.newText = trimText(jsonTextForm(*next));
    // A missing or unreadable time leaves occurredAt unset, and passportNoticeActionLine then
    // leaves the time out.
    if (const std::optional<Instant> at = Instant::parseIso8601(noticeText(object, "occurred_at")))
        notice.occurredAt = at->toLocal();
    return notice;
}

std::string passportNoticeActionLine(const PassportChangeNotice& notice) {
    std::string line = notice.actorName.empty() ? std::string("Администратор") : notice.actorName;
    line += notice.cleared ? " стёр паспорт" : " изменил паспорт";
    if (notice.occurredAt) line += " · " + formatLocalDateTimeMinutes(*notice.occurredAt);
    return line;
}

std::string passportNoticeNewLine(const PassportChangeNotice& notice) {
    if (notice.cleared) return "Стало: паспорт стёрт";
    return "Стало: " + notice.newText.value_or(std::string());
}

std::string passportNoticesTitle(std::size_t listed) {
    return listed == 0 ? std::string("Изменения паспортов") : "Изменения паспортов · " + std::to_string(listed);
}

// The texts are taken by value because the coroutine may outlive the caller's strings; the
// ApiClient is held by reference and must live until the task ends.
QCoro::Task<std::vector<Json>> fetchPassportChangeNotices(ApiClient& api, std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options = deviceOptions(std::move(deviceId), std::move(deviceKey));
    options.query = QueryParameters{{"unread", "true"}};
    const Json answer = co_await api.requestApiJson("GET", "/api/client-passport-changes", std::move(options));
    const Json* items = findMember(answer, "items");
    // An empty list is a normal answer with no notices; only an absent or wrongly typed one is an
    // error.
    if (items == nullptr || !items->is_array()) throw FormatError("API не вернул уведомления о паспортах");
    std::vector<Json> notices;
    for (const Json& item : *items) {
        if (item.is_object()) notices.push_back(item);
    }
    co_return notices;
}

QCoro::Task<void> markPassportChangeNoticeRead(ApiClient& api, std::string noticeId, std::string deviceId,
                                               std::string deviceKey) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and cannot add a level
    // to the path.
    const std::string encoded = QUrl::toPercentEncoding(QString::fromStdString(noticeId)).toStdString();
    co_await api.requestApiJson("POST", "/api/client-passport-changes/" + encoded + "/read",
                                deviceOptions(std::move(deviceId), std::move(deviceKey)));
}

}  // namespace nurv
