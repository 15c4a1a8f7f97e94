/*
 * Checks the text helpers behind the screens: the wording of journal problems, the copied form of
 * a journal line and the search keys for a product image. They are called directly with literal
 * input, and the copy test also reads the real clipboard, so it needs a running QGuiApplication.
 */
#include "ui/callbacks/screen_callbacks.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(JournalProblemText, KnownProblemsThenTheReasonMessage) {
    // The wrapper shows that the fallback was used and which text reached it: "  rejected " has to
    // arrive trimmed, as msg(rejected).
    const JournalReasonMessage reason = [](std::string_view text) { return "msg(" + std::string(text) + ")"; };
    // A known problem may be named in the code, in plain details or inside JSON details. The last
    // three cases fall through to the reason message, where an empty "message" is passed over and
    // "error" wins over "reason".
    const struct {
        const char* code;
        const char* details;
        const char* starts;  // the text begins with this
    } cases[] = {
        {"INVALID_INITIAL_REVISION", "", "Бронь не была принята сервером"},
        {"", R"({"error":"parent_missing"})", "Позиция брони не была принята"},
        {"conflict", "same_business_key", "Сервер ошибочно принял эту бронь"},
        {"server_revision_not_advanced", "", "На сервере уже есть более новая версия"},
        {"", "Request Timed Out", "Сервер не успел подтвердить операцию"},
        {"network_timeout", "", "Сервер не успел подтвердить операцию"},
        {"  rejected ", "", "msg(rejected)"},
        {"", R"({"message":"","error":"Нет прав","reason":"x"})", "msg(Нет прав)"},
        {"", R"({"reason":"stock"})", "msg(stock)"},
    };
    for (const auto& c : cases) {
        const std::string text = journalProblemText(c.code, c.details, reason);
        // Searching backwards from position 0 can match at the start alone, so 0 means that the
        // text has this prefix.
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.code << " / " << c.details << " → " << text;
    }
    // Nothing usable in the details must give an empty text; handing it to the reason message
    // would show as msg().
    for (const char* details : {"", "not json", "[1,2]", R"({"message":""})"}) {
        EXPECT_EQ(journalProblemText("", details, reason), "") << details;
    }
}

TEST(JournalLineCopy, LinesAndClipboard) {
    // The three empty parts are the details, the extra text and the reason; each drops its whole
    // line, label included.
    JournalLineParts line{"Создание", "Прокат", "", "", "", "Ожидает отправки", "05.03 10:04"};
    EXPECT_EQ(journalLineCopyText(line), "Создание · Прокат\nСостояние: Ожидает отправки\nВремя: 05.03 10:04");
    line.details = "Велосипед 12";
    line.extra = "Точка: Набережная";
    line.reason = "нет связи";
    std::vector<std::string> notices;
    copyJournalLine(line, [&](const std::string& n) { notices.push_back(n); });
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Создание · Прокат\nВелосипед 12\nТочка: Набережная\nПричина: нет связи\nСостояние: Ожидает "
              "отправки\nВремя: 05.03 10:04");
    EXPECT_EQ(notices, (std::vector<std::string>{"Строка истории скопирована"}));
}

TEST(ProductImageLookupKeys, CodeNumbersArticlesAndName) {
    // The product code leads and the full name closes the list. Of the numbers in the description
    // 98765 is taken and 1234 is not, and the code repeated in the name gives no second key.
    EXPECT_EQ(productImageLookupKeys(" 1234567 ", "Велосипед Stels Navigator 500 MD 26\" 1234567",
                                     "Артикул ST-500md/26, код поставщика 98765; серия 1234"),
              (std::vector<std::string>{"1234567", "98765", "Велосипед Stels Navigator 500 MD 26\" 1234567"}));
    EXPECT_EQ(productImageLookupKeys("", "Шлем", "модель AB1-XL и SKU KX9.12/3"),
              (std::vector<std::string>{"AB1-XL", "KX9.12/3", "Шлем"}));
    EXPECT_TRUE(productImageLookupKeys(" ", " ", "").empty());
}

}  // namespace
}  // namespace nurv
