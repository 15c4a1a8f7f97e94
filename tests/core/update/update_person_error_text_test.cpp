// A failed update step reads in Russian for staff: the update checks'
// English texts never reach a person.

#include "core/update/update_person_error_text.h"
#include "core/base/errors.h"
#include "core/update/update_download.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

namespace nurv {
namespace {

// The text is decoded from UTF-8 first so that the pattern matches letters and not bytes. Ё and ё
// are listed separately because Unicode places them outside the А-я range.
bool hasCyrillic(const std::string& text) {
    return QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")));
}

TEST(UpdatePersonErrorText, UpdateChecksReadInRussian) {
    // The exceptions are wrapped without being thrown, and each pointer keeps the concrete type.
    // Both StateError and FormatError texts have to be translated.
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(StateError("Windows update target version is missing")),
        std::make_exception_ptr(StateError(kNotExeInstallerText)),
        std::make_exception_ptr(FormatError("desktop update package must be a Windows EXE installer")),
        std::make_exception_ptr(FormatError("Update package checksum is missing or invalid")),
        std::make_exception_ptr(FormatError("desktop update manifest has invalid sha256")),
        std::make_exception_ptr(FormatError("desktop update url is not trusted")),
        std::make_exception_ptr(FormatError("desktop update manifest is incomplete")),
    };
    for (const std::exception_ptr& failure : failures) {
        const std::string text = updatePersonErrorText(failure);
        // Cyrillic letters alone would not prove a translation, since an English text with a
        // Russian prefix has them too. The next check therefore looks for a word from the English
        // texts, and the last one for the advice to tell the administrator.
        EXPECT_TRUE(hasCyrillic(text)) << text;
        EXPECT_EQ(text.find("Windows"), std::string::npos) << text;
        EXPECT_NE(text.find("сообщите администратору"), std::string::npos) << text;
    }
}

TEST(UpdatePersonErrorText, OtherFailuresKeepTheirPersonText) {
    // This text is already written for a person and must come back unchanged, without the
    // administrator advice added.
    const std::string own = "Скачивание обновления зависло. Проверьте соединение и повторите.";
    EXPECT_EQ(updatePersonErrorText(std::make_exception_ptr(StateError(own))), own);
}

}  // namespace
}  // namespace nurv
