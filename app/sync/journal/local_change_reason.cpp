#include "sync/journal/local_change_reason.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

struct KnownReason {
    std::string_view term;
    std::string_view text;
};

constexpr std::string_view kTimeoutReason =
    "Сервер не успел подтвердить операцию. Данные сохранены в очереди, повторная отправка выполнится автоматически.";

constexpr std::array<KnownReason, 6> kKnownReasons = {{
    {"invalid_initial_revision",
     "Бронь не была принята сервером: она успела измениться до первой синхронизации. Данные сохранены и будут "
     "отправлены повторно автоматически."},
    {"parent_missing",
     "Позиция брони не была принята, потому что сервер ещё не получил саму бронь. Она будет отправлена повторно "
     "вместе с бронью."},
    {"same_business_key",
     "Сервер ошибочно принял эту бронь за повтор другой брони с тем же клиентом и временем. Данные сохранены и будут "
     "отправлены повторно автоматически."},
    {"server_revision_not_advanced",
     "На сервере уже есть более новая версия этой записи. Обновите данные и повторите изменение."},
    {"timeout", kTimeoutReason},
    {"timed out", kTimeoutReason},
}};

}  // namespace

std::string simplifyServerErrorText(std::string_view text) {
    std::string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            flat += text[i];
            continue;
        }
        flat += ' ';
        while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    }
    std::string simplified = trimText(flat);
    if (!simplified.empty() && (simplified.front() == '{' || simplified.front() == '[')) {
        return "Сервер не принял операцию. Подробности сохранены для диагностики.";
    }
    return simplified;
}

std::string localChangeReasonText(const std::optional<std::string>& errorText,
                                  const std::optional<std::string>& errorDetail) {
    const std::string error = trimText(errorText.value_or(std::string()));
    const std::string detail = trimText(errorDetail.value_or(std::string()));
    const std::string haystack = toLowerText(error + " " + detail);
    for (const KnownReason& reason : kKnownReasons) {
        if (haystack.find(reason.term) != std::string::npos) return std::string(reason.text);
    }
    if (!error.empty()) return simplifyServerErrorText(error);
    if (detail.empty()) return {};
    const std::optional<Json> answer = tryParseJson(detail);
    if (!answer || !answer->is_object()) return {};
    const std::optional<std::string> message = firstNonEmptyTrimmedOrNull(
        {findMember(*answer, "message"), findMember(*answer, "error"), findMember(*answer, "reason")});
    return message ? simplifyServerErrorText(*message) : std::string();
}

std::string localChangeRejectionText(const LocalChangeEntry& entry) {
    const std::string reason = localChangeReasonText(entry.errorText, entry.errorDetail);
    if (reason.empty()) return {};
    return describeServerRejection(Json(reason), entry.errorDetail);
}

}  // namespace nurv
