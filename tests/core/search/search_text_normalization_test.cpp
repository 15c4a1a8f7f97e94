#include "core/search/search_text_normalization.h"

#include "core/search/search_query_matcher.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The plain reading of the kept characters through Qt: trimmed, lower-cased
// by QString, "ё" folded, every run of other characters one separator
// between the words.
QString plainSearchCharacters(const std::string& text, char16_t separator) {
    const QString lowered = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLower();
    QString out;
    bool pending = false;
    for (QChar qc : lowered) {
        char16_t c = qc.unicode();
        if (c == u'\u0451') c = u'\u0435';
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'\u0430' && c <= u'\u044F');
        if (!kept) {
            pending = true;
            continue;
        }
        if (pending && separator != 0 && !out.isEmpty()) out.append(QChar(separator));
        pending = false;
        out.append(QChar(c));
    }
    return out;
}

void expectPlainForms(const std::string& text) {
    SCOPED_TRACE(text);
    const QString words = plainSearchCharacters(text, u' ');
    EXPECT_EQ(searchWordText(text), words.toStdString());
    EXPECT_EQ(compactSearchText(text), plainSearchCharacters(text, 0).toStdString());
    std::vector<std::string> tokenTexts;
    std::vector<std::size_t> tokenLengths;
    for (const SearchToken& token : tokenizeSearchText(text)) {
        tokenTexts.push_back(token.text);
        tokenLengths.push_back(token.length);
        EXPECT_EQ(token.hasDigit, token.text.find_first_of("0123456789") != std::string::npos);
        EXPECT_EQ(token.conceptName, searchTokenConcept(token.text));
    }
    std::vector<std::string> plainTexts;
    std::vector<std::size_t> plainLengths;
    const auto& stops = searchStopWords();
    for (const QString& part : words.split(u' ', Qt::SkipEmptyParts)) {
        const std::string word = part.toStdString();
        if (std::find(stops.begin(), stops.end(), word) != stops.end()) continue;
        plainTexts.push_back(word);
        plainLengths.push_back(static_cast<std::size_t>(part.size()));
    }
    EXPECT_EQ(tokenTexts, plainTexts);
    EXPECT_EQ(tokenLengths, plainLengths);
}

// Texts of every kind the byte reading must answer as Qt does, and those it
// hands to Qt: other scripts, case mappings into Latin (Kelvin sign, dotted
// capital I), white space beyond ASCII, broken UTF-8.
TEST(SearchTextNormalization, KeptCharactersAsQtFoldsThem) {
    const std::vector<std::string> texts = {
        "",
        "   ",
        "Лампы и провод",
        "  ЁЛКА ёлка Ёж  ",
        "Аренда стойки · клиент 17",
        "ЀЂЃЄЅІЇЈЉЊЋЌЍЎЏ ѐђѓєѕіїјљњћќѝўџ Ѡѡ Ѣѣ",
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "ABCXYZ abcxyz 0123456789 _-+=/\\|",
        "id: 42; тел. +7 (999) 123-45-67",
        "\tтаб\nстрока\rвозврат\x0bверт\x0c",
        "\xC2\xA0неразрывный\xE2\x80\x83пробел\xE3\x80\x80",
        "\xE2\x84\xAA"
        "elvin \xC4\xB0stanbul Stra\xC3\x9F"
        "e",
        "Ελληνικά 漢字 😀 smile",
        "broken \xD0 tail",
        "broken \xD0\x41 pair",
        "lone \x80\xBF continuation",
        "tail \xD1",
        std::string("nul\0inside", 10),
        "в для и из или к на по с со",
        "Сотрудник 12 · Центр ·",
    };
    for (const std::string& text : texts) expectPlainForms(text);
}

TEST(SearchTextNormalization, GeneratedTextsAsQtFoldsThem) {
    const std::vector<std::string> pieces = {
        "a",
        "Z",
        "7",
        " ",
        "  ",
        "·",
        "-",
        ".",
        "ё",
        "Ё",
        "е",
        "Ж",
        "я",
        "Я",
        "А",
        "Ѐ",
        "џ",
        "Ѣ",
        "\xD0",
        "\x80",
        "\t",
        "\xC2\xA0",
        "\xE2\x84\xAA",
        "\xC4\xB0",
        "ß",
        "😀",
        "漢",
        "и",
        "с",
        "на",
    };
    std::mt19937 random(20260501);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
        expectPlainForms(text);
        if (::testing::Test::HasFailure()) return;
    }
}

// A row's prepared text reads each field once: the same tokens as the
// fields joined by blanks, the same compact form of each field.
TEST(SearchTextNormalization, PreparedFieldsAsTheJoinedText) {
    const std::vector<std::string> pieces = {"Аренда", " ", "·", "ёж", "17", "и", "", "\xC4\xB0", "Лампы", "-"};
    std::mt19937 random(20260502);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 5);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::optional<std::string>> fields;
        std::string joined;
        std::vector<std::string> plainCompact;
        bool first = true;
        for (int f = count(random); f > 0; --f) {
            if (piece(random) == 0) {
                fields.push_back(std::nullopt);
                continue;
            }
            std::string field;
            for (int i = count(random); i > 0; --i) field += pieces[piece(random)];
            fields.push_back(field);
            joined += (first ? "" : " ") + field;
            first = false;
            if (const std::string compact = compactSearchText(field); !compact.empty()) plainCompact.push_back(compact);
        }
        SCOPED_TRACE(joined);
        const PreparedSearchText prepared = prepareSearchText(fields);
        const std::vector<SearchToken> plainTokens = tokenizeSearchText(joined);
        ASSERT_EQ(prepared.tokens.size(), plainTokens.size());
        for (std::size_t i = 0; i < plainTokens.size(); ++i) {
            EXPECT_EQ(prepared.tokens[i].text, plainTokens[i].text);
            EXPECT_EQ(prepared.tokens[i].conceptName, plainTokens[i].conceptName);
            EXPECT_EQ(prepared.tokens[i].length, plainTokens[i].length);
            EXPECT_EQ(prepared.tokens[i].hasDigit, plainTokens[i].hasDigit);
        }
        EXPECT_EQ(prepared.compactFields, plainCompact);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace nurv
