// The readers of the supplier import answers: the lenient numbers, yes/no
// words and error lists, a line's blocking errors and include flag, the
// preview's fallbacks and the apply summary computed from its lines.

#include "stock/galeon/galeon_import_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv {
namespace {

// The reader takes a pointer so that a missing key (nullptr) can be told from a JSON null; both
// end in the fallback.
TEST(GaleonImportReaders, IntegersReadFromNumbersAndTexts) {
    struct Case {
        Json value;
        std::int64_t expected;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A comma is a decimal point, so
    // "3,5" is 4, and blanks inside a number are dropped, so " 1 200 " is 1200. A JSON true is not
    // read as 1. The fallback -1 is not among the values to be read, so a failed reading cannot
    // pass for a good one.
    const Case cases[] = {
        {Json(7), 7},        {Json(2.5), 3},     {Json(-2.5), -3}, {Json(" 1 200 "), 1200},
        {Json("3,5"), 4},    {Json("-3.5"), -4}, {Json("12"), 12}, {Json("abc"), -1},
        {Json(nullptr), -1}, {Json(true), -1},   {Json(""), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parseIntLoose(&c.value, -1), c.expected) << c.value.dump();
    EXPECT_EQ(parseIntLoose(nullptr, 9), 9);
}

TEST(GaleonImportReaders, MoneyReadsBlanksCommaAndRoubleSign) {
    struct Case {
        Json value;
        std::optional<std::int64_t> kopecks;
    };
    // Amounts are in roubles and the expectations in kopecks: "1 234,50 ₽" loses its blank and
    // sign, is read as 1234.50 and gives 123450. The blank may also be a no-break space. 1e300 is
    // a valid number but does not fit into 64-bit kopecks, so it gives no value instead of a wrong
    // one.
    const Case cases[] = {
        {Json(150), 15000},
        {Json(12.75), 1275},
        {Json("1 234,50 ₽"), 123450},
        {Json("1\u00a0500"), 150000},
        {Json("12,5"), 1250},
        {Json("1.234,5"), std::nullopt},  // points between the thousands and a decimal comma
        {Json("NaN"), std::nullopt},
        {Json("рублей"), std::nullopt},
        {Json(nullptr), std::nullopt},
        {Json(1e300), std::nullopt},
        {Json("0.1"), 10},
    };
    for (const Case& c : cases) {
        const std::optional<Money> read = parseMoneyLooseAmount(&c.value);
        // ASSERT and not EXPECT: past this line both sides have a value or neither has, so reading
        // c.kopecks below is allowed whenever read holds something.
        ASSERT_EQ(read.has_value(), c.kopecks.has_value()) << c.value.dump();
        if (read) {
            EXPECT_EQ(read->kopecks(), *c.kopecks) << c.value.dump();
        }
    }
}

TEST(GaleonImportReaders, BoolWordsAndErrorTexts) {
    // Words are compared without outer blanks and case, so "  Да " is yes. An unknown word is no
    // answer and not a no; the caller decides what that means. A JSON boolean is taken as it is.
    const Json yes("  Да "), no("нет"), one("1"), other("maybe"), flag(false);
    EXPECT_EQ(parseBoolWord(&yes), std::optional<bool>(true));
    EXPECT_EQ(parseBoolWord(&no), std::optional<bool>(false));
    EXPECT_EQ(parseBoolWord(&one), std::optional<bool>(true));
    EXPECT_EQ(parseBoolWord(&other), std::nullopt);
    EXPECT_EQ(parseBoolWord(&flag), std::optional<bool>(false));
    EXPECT_EQ(parseBoolWord(nullptr), std::nullopt);

    // An object gives its detail text, or its code when it has nothing better; texts are trimmed
    // and blank ones dropped, and a bare number becomes text. Four entries therefore leave three
    // errors.
    const Json errors = Json::array({Json{{"detail", " нет кода "}}, Json("  "), Json{{"code", "bad_price"}}, 42});
    EXPECT_EQ(parseErrorTexts(&errors), (std::vector<std::string>{"нет кода", "bad_price", "42"}));
    // A single object is read like a list of one, and its message goes before its code.
    const Json single = Json{{"message", "Ошибка"}, {"code", "x"}};
    EXPECT_EQ(parseErrorTexts(&single), std::vector<std::string>{"Ошибка"});
    EXPECT_TRUE(parseErrorTexts(nullptr).empty());
    // A list is not a map: the reader returns an empty object, so lookups by key find nothing and
    // do not fail.
    const Json list = Json::array({1});
    EXPECT_EQ(asStringKeyedMap(&list), Json::object());
}

TEST(GaleonImportReaders, BlockingErrorsAndIncludeFlagOfALine) {
    // The key correctable_errors is present, though empty: the error stays in the line's list but
    // does not block it.
    const StockImportLine correctable = parseStockImportLine(
        Json{{"line_id", "a"}, {"errors", {"Цена пустая"}}, {"correctable_errors", Json::array()}});
    EXPECT_EQ(correctable.errors, std::vector<std::string>{"Цена пустая"});
    EXPECT_TRUE(correctable.blockingErrors.empty());

    // Without that key the line's errors are its blocking errors.
    const StockImportLine plain = parseStockImportLine(Json{{"errors", {"Нет кода"}}});
    EXPECT_EQ(plain.blockingErrors, std::vector<std::string>{"Нет кода"});

    // Only a JSON false excludes the line. The text "false" and null leave it included, unlike
    // parseBoolWord, which does read words.
    EXPECT_TRUE(parseStockImportLine(Json{{"can_include", "false"}}).canInclude);
    EXPECT_TRUE(parseStockImportLine(Json{{"can_include", nullptr}}).canInclude);
    EXPECT_FALSE(parseStockImportLine(Json{{"can_include", false}}).canInclude);

    // Each field is given under its second name. A code of null counts as missing, so the trimmed
    // sku takes its place, and purchase_price fills the discounted price: "210,50" is 21050
    // kopecks.
    const StockImportLine fallbacks = parseStockImportLine(Json{{"code", nullptr},
                                                                {"sku", " TB-26 "},
                                                                {"product_name", "Камера"},
                                                                {"qty", "4"},
                                                                {"purchase_price", "210,50"},
                                                                {"before_quantity", 3}});
    EXPECT_EQ(fallbacks.productCode, "TB-26");
    EXPECT_EQ(fallbacks.name, "Камера");
    EXPECT_EQ(fallbacks.quantity, 4);
    EXPECT_EQ(fallbacks.discountedUnitPrice, Money::fromKopecks(21050));
    EXPECT_EQ(fallbacks.quantityBefore, 3);
}

TEST(GaleonImportReaders, PreviewFallsBackToItsDocumentAndPoint) {
    // The file name, number, date and point name are absent at the top level and come from the
    // nested objects. "rows" stands in for the lines and a single "error" text for the list of
    // document errors.
    const GaleonImportPreview preview = parseGaleonImportPreview(
        Json{{"preview_hash", "h1"},
             {"document", {{"filename", "накладная.xlsx"}, {"number", "17"}, {"date", "01.12.2026"}}},
             {"point", {{"name", "Центр"}}},
             {"rows", Json::array({Json{{"line_id", "x"}}})},
             {"error", "Документ без даты"},
             {"duplicate", "да"},
             {"already_applied", "возможно"}});
    EXPECT_EQ(preview.fileName, "накладная.xlsx");
    EXPECT_EQ(preview.documentNumber, "17");
    EXPECT_EQ(preview.documentDate, "01.12.2026");
    EXPECT_EQ(preview.pointName, "Центр");
    ASSERT_EQ(preview.lines.size(), 1u);
    EXPECT_EQ(preview.documentErrors, std::vector<std::string>{"Документ без даты"});
    // The flags accept words: "да" is yes, while "возможно" is not understood and leaves the flag
    // false.
    EXPECT_TRUE(preview.duplicate);
    EXPECT_FALSE(preview.alreadyApplied);
}

TEST(GaleonImportReaders, ApplySummaryComesFromTheLinesWhenMissing) {
    // With no summary the lines are counted. The skipped line still counts as a position and in
    // the quantity: 2 + 3 + 1 = 6. The cost is 2 * 100 + 3 * 50 = 350 roubles, or 35000 kopecks,
    // as the skipped line has no price. "INCREMENT" counts as an update whatever its case.
    const GaleonImportApplyResult result = parseGaleonImportApplyResult(
        Json{{"lines", Json::array({Json{{"action", "create"}, {"quantity", 2}, {"discounted_unit_price", 100}},
                                    Json{{"action", "INCREMENT"}, {"quantity", 3}, {"price", "50"}},
                                    Json{{"action", "skip"}, {"quantity", 1}}})}});
    EXPECT_FALSE(result.duplicate);
    EXPECT_EQ(result.summary.positions, 3);
    EXPECT_EQ(result.summary.createdCount, 1);
    EXPECT_EQ(result.summary.updatedCount, 1);
    EXPECT_EQ(result.summary.totalQuantity, 6);
    EXPECT_EQ(result.summary.totalDiscountedCost, Money::fromKopecks(35000));

    // The unreadable "x" falls back to the lines, and there are none, so the quantity is 0. The
    // other values are read from texts: "1 000,5" roubles are 100050 kopecks.
    const GaleonImportApplyResult stated = parseGaleonImportApplyResult(
        Json{{"status", "DUPLICATE"},
             {"summary", {{"position_count", "5"}, {"total_quantity", "x"}, {"total_cost", "1 000,5"}}}});
    EXPECT_TRUE(stated.duplicate);
    EXPECT_EQ(stated.summary.positions, 5);
    EXPECT_EQ(stated.summary.totalQuantity, 0);
    EXPECT_EQ(stated.summary.totalDiscountedCost, Money::fromKopecks(100050));
    // A stated duplicate flag goes before the status: "нет" wins over "DUPLICATE".
    EXPECT_FALSE(parseGaleonImportApplyResult(Json{{"status", "DUPLICATE"}, {"duplicate", "нет"}}).duplicate);
}

// The summary's counts are the server's and shown as they are read: one
// below zero is no count, and the lines' own count is shown instead.
TEST(GaleonImportReaders, ASummaryCountBelowZeroFallsBackToTheLines) {
    // Counted from these lines: 2 positions, a quantity of 2 + 3 = 5, one created and one updated.
    const Json lines = Json::array({Json{{"action", "create"}, {"quantity", 2}, {"discounted_unit_price", 100}},
                                    Json{{"action", "update"}, {"quantity", 3}, {"discounted_unit_price", 50}}});
    // Pairs a key of the answer with the summary field it fills through a pointer to member, so
    // one loop runs the same checks on each count.
    struct Case {
        const char* key;
        std::int64_t GaleonImportSummary::*count;
        std::int64_t fromLines;
    };
    const Case cases[] = {
        {"position_count", &GaleonImportSummary::positions, 2},
        {"total_quantity", &GaleonImportSummary::totalQuantity, 5},
        {"created_count", &GaleonImportSummary::createdCount, 1},
        {"updated_count", &GaleonImportSummary::updatedCount, 1},
    };
    for (const Case& c : cases) {
        // A negative number, a negative text and the smallest 64-bit value, which has no positive
        // counterpart and so must not be negated on the way.
        for (const Json& stated : {Json(-1), Json("-7"), Json(std::numeric_limits<std::int64_t>::min())}) {
            SCOPED_TRACE(std::string(c.key) + " " + stated.dump());
            const GaleonImportApplyResult result =
                parseGaleonImportApplyResult(Json{{"lines", lines}, {"summary", {{c.key, stated}}}});
            EXPECT_EQ(result.summary.*c.count, c.fromLines);
        }
        // Zero is a count the server has stated. It must be kept and not taken for a missing one,
        // even though the lines add up to more.
        const GaleonImportApplyResult zero =
            parseGaleonImportApplyResult(Json{{"lines", lines}, {"summary", {{c.key, 0}}}});
        EXPECT_EQ(zero.summary.*c.count, 0) << c.key;
    }
}

TEST(GaleonImportReaders, DecisionsJsonKeepsTheKeyOrder) {
    StockImportLineDecision decision{"abc", true, 3, "Колёса", "Камера", Money::fromKopecks(1250)};
    // The comparison is of text, so the order of the keys is part of the check: a map sorted by
    // key would put "category" first. The price goes out in roubles, 1250 kopecks as 12.5.
    EXPECT_EQ(stockImportDecisionsJson({decision}),
              R"([{"line_id":"abc","include":true,"quantity":3,"category":"Колёса","name":"Камера",)"
              R"("discounted_unit_price":12.5}])");
}

}  // namespace
}  // namespace nurv
