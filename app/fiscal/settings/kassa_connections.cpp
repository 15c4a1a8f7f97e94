/*
 * Turns the server's JSON about register providers and connections into structs, and those structs
 * into the texts and form values of the settings. The readers are tolerant: a missing or wrongly
 * typed member gives an empty or default value instead of an exception. The form functions work as
 * a chain: starting texts, a guide under each field, the check whether saving is allowed, and last
 * the values to send. The error functions map a failed request either to a text or to a typed
 * refusal.
 */
#include "fiscal/settings/kassa_connections.h"

#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/errors/person_error_text.h"
#include "fiscal/api/kassa_operation.h"
#include "fiscal/settings/kassa_devices.h"

#include <QString>

namespace nurv {

namespace kassa_connection_parts {

// Missing and null both give an empty text. A value that is not a string is given as its JSON
// form, so the number 5 becomes "5" and true becomes "true".
std::string textOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return {};
    const Json& value = object.at(key);
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Stricter than textOf: a number or null counts as absent, while an empty string counts as
// present.
std::optional<std::string> stringOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) return std::nullopt;
    return object.at(key).get<std::string>();
}

bool isTrue(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

// Not the negation of isTrue: for a missing or non-boolean member both return false, which lets
// each caller choose its own default.
bool isFalse(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object.at(key).is_boolean() && !object.at(key).get<bool>();
}

// Removes one point at most, so callers can add their own ending without doubling it.
std::string withoutFinalPoint(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace kassa_connection_parts

using namespace kassa_connection_parts;

KassaProviderField readKassaProviderField(const Json& value) {
    KassaProviderField field;
    field.name = textOf(value, "name");
    field.title = textOf(value, "title");
    field.hint = textOf(value, "hint");
    // A field is secret unless the server explicitly says false, so a missing flag keeps its value
    // out of kassaConnectionValuesText.
    field.secret = !isFalse(value, "secret");
    field.optional = isTrue(value, "optional");
    field.multiline = isTrue(value, "multiline");
    if (value.contains("choices") && value.at("choices").is_array())
        for (const Json& choice : value.at("choices")) {
            const std::optional<std::string> choiceValue = stringOf(choice, "value");
            // A choice without a string value is dropped; one without a title is shown by its
            // value.
            if (!choiceValue) continue;
            const std::string title = choice.contains("title") ? textOf(choice, "title") : *choiceValue;
            field.choices.emplace_back(*choiceValue, title);
        }
    field.defaultValue = stringOf(value, "default").value_or("");
    return field;
}

KassaProvider readKassaProvider(const Json& value) {
    KassaProvider provider;
    provider.code = textOf(value, "provider");
    provider.title = textOf(value, "title");
    provider.help = textOf(value, "help");
    if (value.contains("fields") && value.at("fields").is_array())
        for (const Json& field : value.at("fields"))
            if (field.is_object()) provider.fields.push_back(readKassaProviderField(field));
    // A missing kind is an empty optional, which never equals "cloud".
    provider.isCloud = stringOf(value, "kind") == std::optional<std::string>("cloud");
    if (value.contains("steps") && value.at("steps").is_array())
        for (const Json& step : value.at("steps"))
            if (step.is_string())
                if (std::string text = trimText(step.get<std::string>()); !text.empty())
                    provider.steps.push_back(std::move(text));
    provider.site = stringOf(value, "site");
    provider.note = stringOf(value, "note");
    return provider;
}

KassaConnection readKassaConnection(const Json& value) {
    KassaConnection connection;
    connection.provider = textOf(value, "provider");
    connection.source = stringOf(value, "source");
    connection.connected = isTrue(value, "connected");
    connection.enabled = isTrue(value, "enabled");
    // Any other type leaves the struct's own initial revision in place.
    if (value.contains("revision") && value.at("revision").is_number_integer())
        connection.revision = value.at("revision").get<std::int64_t>();
    connection.hint = stringOf(value, "hint");
    if (const std::optional<std::string> at = stringOf(value, "checked_at")) {
        const QDateTime parsed = QDateTime::fromString(toQString(*at), Qt::ISODateWithMs);
        // A time that cannot be parsed is left unset, and kassaConnectionCheckText then treats the
        // connection as unchecked.
        if (parsed.isValid()) connection.checkedAt = parsed;
    }
    connection.checkProblem = stringOf(value, "check_problem");
    if (value.contains("values") && value.at("values").is_object())
        for (const auto& [key, item] : value.at("values").items())
            if (item.is_string()) connection.values[key] = item.get<std::string>();
    return connection;
}

KassaConnectionCheck readKassaConnectionCheck(const Json& answer) {
    // An answer without a check object is read as an empty one: not ok, with no problem named.
    // kassaCheckResultText turns that into "Не работает: касса не ответила."
    const Json check = answer.is_object() && answer.contains("check") && answer.at("check").is_object()
                           ? answer.at("check")
                           : Json::object();
    return KassaConnectionCheck{isTrue(check, "ok"), stringOf(check, "seen"), stringOf(check, "problem")};
}

std::string kassaConnectionStateText(const std::optional<KassaConnection>& connection) {
    if (!connection || !connection->source) return "Не подключена";
    // For the server's own key `connected` decides the text; for an organization's connection
    // `enabled` does. Any other source reads as not connected.
    if (*connection->source == "server")
        return connection->connected ? "Ключ на сервере NURV" : "Ключ на сервере не настроен";
    if (*connection->source != "organization") return "Не подключена";
    std::string text = connection->enabled ? "Подключена" : "Выключена";
    // The key hint appears only when there are no open values to show: an enabled connection with
    // hint "12" and no values gives "Подключена · ключ 12".
    if (connection->hint && connection->values.empty()) text += " · ключ " + *connection->hint;
    return text;
}

// Follows the provider's field order, not the key order of the stored map. A stored "a" whose
// choice is titled "Первый", in a field titled "Режим", gives "Режим: Первый"; a value matching no
// choice is shown as stored.
std::string kassaConnectionValuesText(const KassaProvider& provider, const KassaConnection& connection) {
    std::string text;
    for (const KassaProviderField& field : provider.fields) {
        if (field.secret) continue;
        const auto stored = connection.values.find(field.name);
        if (stored == connection.values.end()) continue;
        std::string shown = stored->second;
        for (const auto& [value, title] : field.choices)
            if (value == stored->second) shown = title;
        if (!text.empty()) text += " · ";
        text += field.title + ": " + shown;
    }
    return text;
}

std::optional<std::string> kassaConnectionCheckText(const KassaConnection& connection) {
    if (!connection.checkedAt) {
        // Only an organization's connection is reported as unchecked; for others there is no line
        // at all.
        if (connection.isOrganizationConnection()) return std::string("Не проверена");
        return std::nullopt;
    }
    const std::string when = "Проверена " + formatLocalDateTimeShort(*connection.checkedAt);
    if (!connection.checkProblem) return when + ": работает";
    return when + ": " + *connection.checkProblem;
}

std::string kassaCheckResultText(const KassaConnectionCheck& check) {
    if (check.ok) return "Работает" + (check.seen ? ": " + *check.seen : std::string()) + ".";
    // Trimming comes first so that a point before trailing spaces is found: "Нет связи. " ends
    // with one point, not two.
    return "Не работает: " + withoutFinalPoint(trimText(check.problem.value_or("касса не ответила"))) + ".";
}

// Returns a text without its final point and does not pass the failure on. The listed types are
// described directly; everything else goes through mapServerError. A null failure, one with no
// mapping or a blank message ends as "нет связи с сервером".
std::string kassaErrorText(const std::exception_ptr& failure) {
    std::string message;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const KassaServerError& error) {
        message = personErrorText(error);
    } catch (const ResponseTooLargeError& error) {
        // The server answered, with more than the answer may hold.
        message = personErrorText(error);
    } catch (const DeadlineExceededError& error) {
        message = personErrorText(error);
    } catch (...) {
        if (const std::optional<KassaApiRefusal> refusal = mapServerError(failure)) message = personErrorText(*refusal);
    }
    message = trimText(message);
    if (message.empty()) message = "нет связи с сервером";
    return withoutFinalPoint(message);
}

// Never returns normally: throws the mapped refusal if there is one, else the original exception.
// `failure` must not be null, because std::rethrow_exception requires a real exception.
void rethrowWithKassaErrorMapping(const std::exception_ptr& failure) {
    if (std::optional<KassaApiRefusal> refusal = mapServerError(failure)) throw *refusal;
    std::rethrow_exception(failure);
}

std::map<std::string, std::string> initialKassaFieldTexts(const KassaProvider& provider,
                                                          const std::optional<KassaConnection>& connection) {
    std::map<std::string, std::string> texts;
    for (const KassaProviderField& field : provider.fields) {
        if (field.secret) {
            // A stored secret is not put into the form; the empty text stands for keeping it, as
            // kassaFieldGuideText tells the user.
            texts[field.name] = "";
            continue;
        }
        std::string text = field.defaultValue;
        // A stored value replaces the default even when it is an empty string.
        if (connection)
            if (const auto stored = connection->values.find(field.name); stored != connection->values.end())
                text = stored->second;
        texts[field.name] = std::move(text);
    }
    return texts;
}

std::string kassaFieldGuideText(const KassaProvider& provider, const KassaProviderField& field,
                                const std::optional<KassaConnection>& connection) {
    if (connection && connection->isOrganizationConnection() && field.secret) {
        // The connection's key hint is shown at the provider's first field only, matched by name;
        // other secret fields get the general wording. For a stored secret, the field's own hint
        // and its optional mark are not shown.
        const bool first = !provider.fields.empty() && provider.fields.front().name == field.name;
        if (first) return connection->hint ? "Пусто — остаётся ключ " + *connection->hint : "Пусто — остаётся ключ";
        return "Пусто — остаётся прежнее значение";
    }
    if (field.optional) return field.hint.empty() ? "можно не заполнять" : field.hint + "; можно не заполнять";
    return field.hint;
}

bool canSaveKassaConnection(const KassaProvider& provider, const std::optional<KassaConnection>& connection,
                            const std::map<std::string, std::string>& texts) {
    // An organization's connection can be saved with empty fields. Without one, including when the
    // server's key is in use, each field not marked optional needs more than spaces.
    if (connection && connection->isOrganizationConnection()) return true;
    for (const KassaProviderField& field : provider.fields) {
        if (field.optional) continue;
        const auto text = texts.find(field.name);
        if (text == texts.end() || trimText(text->second).empty()) return false;
    }
    return true;
}

// Only the provider's own fields are taken, trimmed, and blank ones are left out: " abc " for one
// field and "" for another give a map with just "abc". Omitting a blank secret avoids sending an
// empty value over the stored one.
std::map<std::string, std::string> kassaConnectionKeys(const KassaProvider& provider,
                                                       const std::map<std::string, std::string>& texts) {
    std::map<std::string, std::string> keys;
    for (const KassaProviderField& field : provider.fields) {
        const auto text = texts.find(field.name);
        if (text == texts.end()) continue;
        if (std::string value = trimText(text->second); !value.empty()) keys[field.name] = std::move(value);
    }
    return keys;
}

}  // namespace nurv
