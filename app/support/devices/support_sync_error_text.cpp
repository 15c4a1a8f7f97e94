#include "support/devices/support_sync_error_text.h"

#include "core/base/text.h"

#include <string_view>

namespace nurv {

namespace {

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string httpStatusText(std::string_view status) {
    if (status == "401") return "сервер не принял вход";
    if (status == "403") return "сервер отказал в доступе";
    if (status == "409") return "сервер отклонил изменение из-за более новых данных";
    if (startsWith(status, "5")) return "ошибка на сервере";
    return "сервер отклонил запрос";
}

}  // namespace

std::string supportSyncErrorText(const std::string& code) {
    const std::string word = toLowerText(trimText(code));
    if (word == "network_unavailable") return "нет связи с сервером";
    if (word == "timeout") return "сервер не ответил вовремя";
    if (word == "state_error") return "приложение прервало операцию";
    if (word == "format_error") return "сервер прислал ответ, который приложение не поняло";
    if (word == "server_rejected_operations") return "сервер отклонил часть операций";
    // The point computer keeps the audit upload's failure with its reason.
    if (startsWith(word, "remote_audit_recovery_failed")) return "не удалось отправить журнал удалённой поддержки";
    if (startsWith(word, "http_")) return httpStatusText(std::string_view(word).substr(5));
    return "сбой синхронизации";
}

}  // namespace nurv
