#include "ui/callbacks/screen_callbacks.h"

#include "core/base/json.h"
#include "core/base/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace nurv {

std::string journalProblemText(std::string_view reasonCode, std::string_view details,
                               const JournalReasonMessage& reasonMessage) {
    const QString joined = QString::fromUtf8(reasonCode.data(), qsizetype(reasonCode.size())) + QChar(' ') +
                           QString::fromUtf8(details.data(), qsizetype(details.size()));
    const std::string text = joined.toLower().toStdString();
    auto has = [&text](const char* word) { return text.find(word) != std::string::npos; };
    if (has("invalid_initial_revision")) {
        return "Бронь не была принята сервером: она успела измениться до первой синхронизации. Данные сохранены и "
               "будут отправлены повторно автоматически.";
    }
    if (has("parent_missing")) {
        return "Позиция брони не была принята, потому что сервер ещё не получил саму бронь. Она будет отправлена "
               "повторно вместе с бронью.";
    }
    if (has("same_business_key")) {
        return "Сервер ошибочно принял эту бронь за повтор другой брони с тем же клиентом и временем. Данные сохранены "
               "и будут отправлены повторно автоматически.";
    }
    if (has("server_revision_not_advanced")) {
        return "На сервере уже есть более новая версия этой записи. Обновите данные и повторите изменение.";
    }
    if (has("timeout") || has("timed out")) {
        return "Сервер не успел подтвердить операцию. Данные сохранены в очереди, повторная отправка выполнится "
               "автоматически.";
    }
    const std::string code = trimText(reasonCode);
    if (!code.empty()) return reasonMessage ? reasonMessage(code) : code;
    if (details.empty()) return {};
    const auto parsed = tryParseJson(details);
    if (!parsed || !parsed->is_object()) return {};
    for (const char* key : {"message", "error", "reason"}) {
        const std::string value = memberString(*parsed, key).value_or("");
        if (!value.empty()) return reasonMessage ? reasonMessage(value) : value;
    }
    return {};
}

std::string journalLineCopyText(const JournalLineParts& line) {
    std::vector<std::string> items{line.actionLabel + " · " + line.entityKindLabel};
    if (!line.details.empty()) items.push_back(line.details);
    if (!line.extra.empty()) items.push_back(line.extra);
    if (!line.reason.empty()) items.push_back("Причина: " + line.reason);
    items.push_back("Состояние: " + line.stateLabel);
    items.push_back("Время: " + line.time);
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : "\n") + items[i];
    return text;
}

void copyJournalLine(const JournalLineParts& line, const std::function<void(const std::string&)>& showNotice) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(journalLineCopyText(line)));
    if (showNotice) showNotice("Строка истории скопирована");
}

std::vector<std::string> productImageLookupKeys(std::string_view code, std::string_view name,
                                                std::string_view description) {
    static const QRegularExpression numbers(QStringLiteral("\\b\\d{5,8}\\b"));
    static const QRegularExpression articles(QStringLiteral("\\b[A-Za-z]{1,8}\\d[A-Za-z0-9._/-]{2,}\\b"));
    std::vector<std::string> keys;
    auto add = [&keys](const std::string& value) {
        const std::string key = trimText(value);
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    add(std::string(code));
    for (std::string_view source : {code, name, description}) {
        const QString text = QString::fromUtf8(source.data(), qsizetype(source.size()));
        for (const QRegularExpression* pattern : {&numbers, &articles}) {
            for (auto it = pattern->globalMatch(text); it.hasNext();) add(it.next().captured(0).toStdString());
        }
    }
    add(std::string(name));
    return keys;
}

}  // namespace nurv
