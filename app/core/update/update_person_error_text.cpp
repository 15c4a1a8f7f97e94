/*
 * Turns the exception of a failed update step into a Russian sentence for staff by looking its
 * plain text up in a small table, and leaves any text not found there to personErrorText. The
 * table keys must equal the thrown texts letter for letter, among them the four of
 * readUpdateManifest; a reworded exception raises no error here but loses its own sentence.
 */
#include "core/update/update_person_error_text.h"

#include "core/base/exception_text.h"
#include "core/errors/person_error_text.h"
#include "core/text/plain_error_text.h"

#include <array>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

// Starts with a blank because it is appended directly to a finished sentence.
constexpr std::string_view kAskAdministrator = " Приложение продолжит работу; сообщите администратору.";

// The update checks' own texts and what they mean for staff.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kUpdateFailureSentences = {{
    {"Windows update target version is missing",
     "Обновление не установлено: на сервере не указано, до какой версии обновлять."},
    {"Windows update package must be an EXE installer",
     "Обновление не установлено: скачанный файл не является установщиком программы."},
    {"desktop update package must be a Windows EXE installer",
     "Обновление не установлено: на сервере указан файл, который не является установщиком программы."},
    {"Update package checksum is missing or invalid",
     "Обновление не установлено: на сервере нет верной контрольной суммы файла обновления."},
    {"desktop update manifest has invalid sha256",
     "Обновление не установлено: на сервере нет верной контрольной суммы файла обновления."},
    {"desktop update url is not trusted", "Обновление не скачано: адрес файла обновления не входит в доверенные."},
    {"desktop update manifest is incomplete", "Обновление не установлено: описание обновления на сервере неполное."},
}};

}  // namespace

std::string updatePersonErrorText(const std::exception_ptr& failure) {
    // what-for-code: compared with the update checks' own texts.
    const std::string own = plainErrorText(exceptionText(failure));
    // The whole text must match, case included, so the order of the rows has no effect.
    for (const auto& [text, sentence] : kUpdateFailureSentences)
        if (own == text) return std::string(sentence) + std::string(kAskAdministrator);
    // This text is returned as it is, without the closing request to tell the administrator.
    return personErrorText(failure);
}

}  // namespace nurv
