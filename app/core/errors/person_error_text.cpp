#include "core/errors/person_error_text.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/errors/errors_operations.h"
#include "core/errors/own_refusal_words.h"
#include "core/errors/server_rejection.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/plain_error_text.h"
#include "core/text/redaction.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace nurv {

namespace {

constexpr std::string_view kGeneralFailureSentence = "Операция не выполнена. Повторите попытку.";
constexpr std::string_view kTimeoutSentence = "Сервер не ответил вовремя. Повторите попытку.";
constexpr std::string_view kNoConnectionSentence = "Нет связи с сервером. Проверьте подключение и повторите попытку.";
constexpr std::string_view kTooLargeSentence = "Ответ сервера слишком велик; операция не выполнена.";
constexpr std::string_view kProgramFailureSentence =
    "Операция не выполнена из-за ошибки программы. Повторите попытку; если ошибка повторится, обратитесь к "
    "администратору.";

// A Cyrillic letter (U+0400..U+04FF: a lead byte 0xD0..0xD3) anywhere in
// the text.
bool hasCyrillicLetter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xD0 && byte <= 0xD3;
    });
}

// The position of "API " + three digits + ": " in the text (the space may
// be gone at the end of the text, after an empty body), or npos.
std::size_t findApiTextForm(std::string_view text, int& status) {
    constexpr std::string_view prefix = "API ";
    for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
        const std::size_t digits = at + prefix.size();
        if (digits + 4 > text.size()) return std::string_view::npos;
        const auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
        if (!digit(digits) || !digit(digits + 1) || !digit(digits + 2)) continue;
        if (text[digits + 3] != ':' || (digits + 4 < text.size() && text[digits + 4] != ' ')) continue;
        if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0) continue;
        status = (text[digits] - '0') * 100 + (text[digits + 1] - '0') * 10 + (text[digits + 2] - '0');
        return at;
    }
    return std::string_view::npos;
}

// Bytes as megabytes with one decimal, rounded up ("25", "25,1").
std::string megabytesText(std::int64_t bytes) {
    constexpr std::int64_t megabyte = 1024 * 1024;
    const std::int64_t tenths = bytes <= 0 ? 0 : (bytes * 10 + megabyte - 1) / megabyte;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text;
}

// The kinds whose text is the program's own, in English for the log: every
// failure the application raises (a refusal, data of a form it does not
// read, a value an operation does not take, a worker's or the system's
// fault), a broken rule of the standard library, the JSON reader's error.
// A server's refusal is not among them: its message is the server's words.
bool isProgramOwnFailure(const std::exception& error) {
    if (dynamic_cast<const ApiHttpError*>(&error) != nullptr) return false;
    return dynamic_cast<const AppError*>(&error) != nullptr ||
           dynamic_cast<const std::logic_error*>(&error) != nullptr ||
           dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr;
}

// The length of a leading code word and its ": " ("rental_bike_taken: ",
// "NurvV3PilotSyncException(change_head_regression): "), or 0. A code word
// is snake_case with an underscore or a dot, or a type name with the code
// in parentheses; a plain word before a colon ("Смена: ", "NURV: ") is no
// code.
std::size_t codeWordLength(std::string_view text) {
    const auto codeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    };
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos || colon == 0) return 0;
    std::string_view word = text.substr(0, colon);
    if (const std::size_t open = word.find('('); open != std::string_view::npos) {
        if (word.back() != ')' || open == 0) return 0;
        const std::string_view type = word.substr(0, open);
        if (!std::all_of(type.begin(), type.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            return 0;
        word = word.substr(open + 1, word.size() - open - 2);
    } else if (word.find_first_of("_.") == std::string_view::npos) {
        return 0;
    }
    if (word.empty() || !(word.front() >= 'a' && word.front() <= 'z')) return 0;
    return std::all_of(word.begin(), word.end(), codeChar) ? colon + 2 : 0;
}

// A Russian message behind a code word reads without it: the code is for
// the program and the log, the message for the person.
std::string_view withoutCodeWord(std::string_view text) {
    const std::size_t length = codeWordLength(text);
    if (length == 0) return text;
    const std::string_view message = text.substr(length);
    return hasCyrillicLetter(message) ? message : text;
}

std::string refusalText(int status, std::string_view body) {
    if (std::optional<std::string> message = serverDetailMessage(body)) return *message;
    return httpStatusSentence(status);
}

}  // namespace

std::string databaseFaultText(int primaryCode) {
    constexpr std::string_view kept = " Ничего не изменено и не потеряно.";
    std::string_view what;
    std::string_view todo;
    // The engine's primary result codes.
    switch (primaryCode) {
        case 5:  // busy
        case 6:  // locked
            what = "База данных занята другой копией программы или другой программой.";
            todo = " Закройте другую копию программы и повторите.";
            break;
        case 8:  // read-only
            what = "База данных открыта только для чтения: записать изменения нельзя.";
            todo = " Проверьте права на папку данных программы и повторите.";
            break;
        case 10:  // I/O error
            what = "Не удалось прочитать или записать файл базы данных.";
            todo = " Проверьте диск и повторите; если ошибка повторится, обратитесь к администратору.";
            break;
        case 11:  // damaged
            what = "Файл базы данных повреждён.";
            todo = " Закройте программу и восстановите базу из резервной копии или обратитесь к администратору.";
            break;
        case 13:  // full
            what = "На диске не хватает места для базы данных.";
            todo = " Освободите место на диске и повторите.";
            break;
        case 14:  // cannot open
            what = "Не удалось открыть файл базы данных.";
            todo = " Проверьте, что папка данных программы доступна, и повторите.";
            break;
        case 26:  // not a database
            what = "Файл базы данных испорчен или не является базой этой программы.";
            todo = " Проверьте папку данных или восстановите базу из резервной копии.";
            break;
        default:
            what = "Ошибка базы данных.";
            todo = " Повторите попытку; если ошибка повторится, обратитесь к администратору.";
            break;
    }
    return std::string(what) + std::string(kept) + std::string(todo);
}

std::optional<std::string> fileSystemFaultText(int errorCode) {
    switch (errorCode) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "На диске не хватает места для файлов программы. Освободите место на диске и повторите.";
        case EACCES:
        case EPERM:
        case EROFS:
            return "Нет права записать файл в папку данных программы или диск открыт только для чтения. Проверьте "
                   "права на папку данных программы и повторите.";
        case EIO:
        case ENOENT:
        case ENOTDIR:
        case EISDIR:
        case ENAMETOOLONG:
            return "Не удалось прочитать или записать файл программы. Проверьте диск и папку данных программы и "
                   "повторите; если ошибка повторится, обратитесь к администратору.";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> localFaultText(const std::exception& error) {
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error))
        return databaseFaultText(database->primaryCode());
    if (const auto* system = dynamic_cast<const OperatingSystemError*>(&error))
        return fileSystemFaultText(system->code());
    return std::nullopt;
}

std::string httpStatusSentence(int status) {
    switch (status) {
        case 400:
            return "Сервер отклонил запрос: данные не прошли проверку.";
        case 401:
            return "Сервер не принял вход: войдите в программу заново.";
        case 403:
            return "Недостаточно прав для этой операции.";
        case 404:
            return "Запись не найдена на сервере: возможно, её уже удалили.";
        case 408:
            return std::string(kTimeoutSentence);
        case 409:
            return "Данные на сервере изменились: обновите их и повторите попытку.";
        case 413:
            return "Данные слишком велики для сервера.";
        case 422:
            return "Сервер не принял введённые данные: проверьте их.";
        case 426:
            return "Эта версия программы устарела: обновите программу.";
        case 429:
            return "Слишком много запросов подряд: повторите попытку позже.";
        default:
            break;
    }
    if (status >= 500 && status <= 599) return "Сервер временно недоступен. Повторите попытку позже.";
    return "Сервер отклонил операцию. Повторите попытку или обратитесь к администратору.";
}

std::optional<std::string> serverDetailMessage(std::string_view body) {
    if (jsonNestsDeeperThan(body, kMaxErrorBodyNesting)) return std::nullopt;
    const std::optional<Json> answer = tryParseJson(body);
    if (!answer || !answer->is_object()) return std::nullopt;
    const auto detail = answer->find("detail");
    if (detail == answer->end() || !detail->is_object()) return std::nullopt;
    const std::optional<std::string> message = memberString(*detail, "message");
    if (!message) return std::nullopt;
    std::string text = trimText(*message);
    if (text.empty()) return std::nullopt;
    return redactSecretText(text);
}

std::string personApiErrorText(const ApiHttpError& error) { return refusalText(error.status(), error.body()); }

std::string personErrorText(std::string_view text) {
    const std::string plain(withoutCodeWord(plainErrorText(text)));
    int status = 0;
    const std::size_t at = findApiTextForm(plain, status);
    if (at == std::string_view::npos) return redactSecretText(plain);
    const std::string_view body = std::string_view(plain).substr(std::min(at + 9, plain.size()));
    return redactSecretText(std::string_view(plain).substr(0, at)) + refusalText(status, body);
}

std::string personErrorText(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const ApiHttpError*>(&error)) return personApiErrorText(*refusal);
    if (dynamic_cast<const DeadlineExceededError*>(&error) != nullptr) return std::string(kTimeoutSentence);
    if (dynamic_cast<const HttpClientError*>(&error) != nullptr) return std::string(kNoConnectionSentence);
    if (dynamic_cast<const ResponseTooLargeError*>(&error) != nullptr) return std::string(kTooLargeSentence);
    if (const auto* photo = dynamic_cast<const PayloadTooLargeError*>(&error))
        return "Фото слишком большое: " + megabytesText(photo->size()) + " МБ, можно не больше " +
               megabytesText(photo->limit()) + " МБ.";
    if (const auto* document = dynamic_cast<const GaleonDocumentTooLargeError*>(&error))
        return "Документ слишком большой. Максимальный размер документа — " + megabytesText(document->limit()) + " МБ.";
    if (std::optional<std::string> local = localFaultText(error)) return *local;
    // A coded problem's Russian message reads alone, whatever its text form
    // puts before it; the code stays in what() for the log.
    if (const auto* coded = dynamic_cast<const CodedProblem*>(&error);
        coded != nullptr && hasCyrillicLetter(coded->message())) {
        return personErrorText(std::string_view(coded->message()));
    }
    const std::string text = personErrorText(std::string_view(error.what()));
    return text.empty() ? std::string(kGeneralFailureSentence) : text;
}

std::string stateRefusalForPerson(const std::exception& error, std::string shown) {
    if (!isProgramOwnFailure(error) || trimText(shown).empty() || hasCyrillicLetter(shown)) return shown;
    // what-for-code: the program's own refusals a person can act on are looked up by their text
    if (std::optional<std::string> words = ownRefusalWords(plainErrorText(error.what()))) return *words;
    return std::string(kProgramFailureSentence);
}

std::string personRefusalShown(const std::exception& error, std::string_view logContext, const FailureLogLine& log) {
    // The program's own English refusal is told as the shell tells it: by
    // its rejection rule where one matches, else as stateRefusalForPerson
    // says. A Russian refusal reads as it stands.
    const bool refusal = dynamic_cast<const StateError*>(&error) != nullptr && !trimText(error.what()).empty() &&
                         !hasCyrillicLetter(error.what());
    std::string shown =
        refusal ? describeServerRejection(error, std::nullopt) : stateRefusalForPerson(error, personErrorText(error));
    const std::string own = redactSecretText(plainErrorText(error.what()));
    if (log) log(std::string(logContext) + " " + own);
    return shown;
}

std::string personRefusalShown(const std::exception_ptr& error, std::string_view logContext,
                               const FailureLogLine& log) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            return personRefusalShown(failure, logContext, log);
        } catch (...) {
        }
    }
    return personErrorText(error);
}

std::string personErrorText(const std::exception_ptr& error) {
    if (!error) return std::string(kGeneralFailureSentence);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return personErrorText(failure);
    } catch (...) {
        return std::string(kGeneralFailureSentence);
    }
}

}  // namespace nurv
