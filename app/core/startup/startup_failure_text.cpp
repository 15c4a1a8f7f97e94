#include "core/startup/startup_failure_text.h"

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "core/text/redaction.h"

#include <filesystem>

namespace nurv {

namespace {

std::string describeFailure(const std::exception_ptr& failure) {
    const std::string lead = std::string(kStartupFailedText) + " ";
    try {
        std::rethrow_exception(failure);
    } catch (const std::filesystem::filesystem_error& error) {
        if (!error.path1().empty()) {
            return lead + "Не удалось прочитать файл «" + error.path1().string() +
                   "». Проверьте, что файл доступен и сохранён в кодировке UTF-8.";
        }
        return lead + personErrorText(error);
    } catch (const DatabaseError& error) {
        // The engine's text (and statement) is in the debug log.
        return lead + databaseFaultText(error.primaryCode());
    } catch (const std::exception& error) {
        return lead + personErrorText(error);
    } catch (...) {
    }
    return lead + "Неизвестная ошибка.";
}

}  // namespace

std::string startupFailureText(const std::exception_ptr& failure) { return redactSecretText(describeFailure(failure)); }

}  // namespace nurv
