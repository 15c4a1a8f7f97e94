// The per-line decisions of the supplier import preview: when the plan may
// be applied, each editor's check, the check texts, the totals over the
// included lines and the decisions sent with the apply.

#include "stock/galeon/stock_import_decisions.h"

#include <gtest/gtest.h>

#include <limits>

namespace nurv {
namespace {

// Ids made of 64 copies of one character. With a letter from a to f this has the form the apply
// check accepts; the cases below show that a capital A repeated 64 times and a short "17" are
// refused.
std::string safeId(char c) { return std::string(64, c); }

// The base line the tests vary: 2 pieces at 150.00 roubles with 5 in stock before, so 300.00 in
// cost and a balance of 5 → 7. Those numbers recur in the expectations below, so changing one here
// moves the balance limits and totals of several tests.
StockImportLine line(std::string id, std::string action = "create") {
    StockImportLine l;
    l.lineId = std::move(id);
    l.productCode = "X11-118";
    l.name = "Цепь";
    l.category = "Трансмиссия";
    l.quantity = 2;
    l.discountedUnitPrice = Money::fromKopecks(15000);
    l.action = std::move(action);
    l.quantityBefore = 5;
    return l;
}

// Sets a non-empty hash because a preview without one is refused. The flags for a duplicate and
// for an applied document keep their defaults, which do not block the plan.
GaleonImportPreview previewOf(std::vector<StockImportLine> lines) {
    GaleonImportPreview p;
    p.previewHash = "hash";
    p.lines = std::move(lines);
    return p;
}

TEST(StockImportDecisions, EditorsStartFromTheLine) {
    StockImportLine bare = line(safeId('a'));
    bare.category.clear();
    // A line that cannot be included starts with its editor already excluded, so the user does not
    // have to untick it before applying.
    bare.canInclude = false;
    const StockImportLineEditor editor = stockImportLineEditorOf(bare);
    // An empty category is replaced with a placeholder text, so a line that came without one does
    // not fail the check for a missing category.
    EXPECT_EQ(editor.category, "Без категории");
    // 15000 kopecks become text with a dot and two decimals. The price check also takes a comma
    // and a space between thousands, so typed text need not keep this form.
    EXPECT_EQ(editor.price, "150.00");
    EXPECT_EQ(editor.quantity, "2");
    EXPECT_FALSE(editor.include);
}

TEST(StockImportDecisions, ApplyingNeedsSafeIdsAHashNoDocumentErrorAndValidLines) {
    struct Case {
        const char* what;
        std::function<void(GaleonImportPreview&)> change;
        bool allowed;
    };
    // Each case makes one change to a fresh valid preview, so a refusal can come from that change
    // alone.
    const Case cases[] = {
        {"a valid plan", [](GaleonImportPreview&) {}, true},
        {"short numeric ids", [](GaleonImportPreview& p) { p.lines[0].lineId = "17"; }, false},
        {"upper-case hex", [](GaleonImportPreview& p) { p.lines[0].lineId = std::string(64, 'A'); }, false},
        {"no hash", [](GaleonImportPreview& p) { p.previewHash.clear(); }, false},
        {"already applied", [](GaleonImportPreview& p) { p.alreadyApplied = true; }, false},
        {"duplicate", [](GaleonImportPreview& p) { p.duplicate = true; }, false},
        {"no lines", [](GaleonImportPreview& p) { p.lines.clear(); }, false},
        {"a document error that is a line's error",
         [](GaleonImportPreview& p) {
             // The same text stands on the line and on the document. A document error blocks the
             // plan when no line carries it, as "Нет даты" does below; a text in the line's errors
             // does not block by itself, unlike one in blockingErrors.
             p.lines[0].errors = {"Цена пустая"};
             p.documentErrors = {"Цена пустая"};
         },
         true},
        {"another document error", [](GaleonImportPreview& p) { p.documentErrors = {"Нет даты"}; }, false},
        {"a line that may only be excluded", [](GaleonImportPreview& p) { p.lines[0].canInclude = false; }, true},
    };
    for (const Case& c : cases) {
        // Two lines, so that one is still included when a case forces the first out. The editors
        // are built after the change; built earlier, they would miss canInclude = false and the
        // line would still be included.
        GaleonImportPreview preview = previewOf({line(safeId('a')), line(safeId('b'), "increment")});
        c.change(preview);
        EXPECT_EQ(canApplyStockImport(preview, stockImportLineEditorsOf(preview)), c.allowed) << c.what;
    }
}

TEST(StockImportDecisions, TheFirstFailingCheckOfAnIncludedLine) {
    struct Case {
        // The change gets the whole editor, so a case can alter either the typed text or the
        // server's line under it.
        std::function<void(StockImportLineEditor&)> change;
        std::string problem;
    };
    // An empty problem means the line passes, and an excluded line passes whatever its fields
    // hold. "0" is a whole number that is too small, while "x" and "0,5" are not whole numbers,
    // hence the two texts. The balance is bounded as well as the quantity: with 5 in stock,
    // 999999996 gives 1000000001 and fails, while 999999995 gives exactly 1000000000 and passes.
    const Case cases[] = {
        {[](StockImportLineEditor&) {}, ""},
        {[](StockImportLineEditor& e) { e.include = false, e.name.clear(); }, ""},
        {[](StockImportLineEditor& e) { e.line.canInclude = false; },
         "Строку без пригодного кода можно только исключить"},
        {[](StockImportLineEditor& e) {
             // Several blocking errors are joined with "; " into one text.
             e.line.blockingErrors = {"a", "b"};
         },
         "a; b"},
        {[](StockImportLineEditor& e) { e.name = "  "; }, "Укажите наименование"},
        {[](StockImportLineEditor& e) { e.category = ""; }, "Укажите категорию"},
        {[](StockImportLineEditor& e) { e.quantity = "0"; }, "Укажите количество больше нуля."},
        {[](StockImportLineEditor& e) { e.quantity = "x"; }, "Укажите количество целым числом больше нуля."},
        {[](StockImportLineEditor& e) { e.quantity = "0,5"; }, "Укажите количество целым числом больше нуля."},
        {[](StockImportLineEditor& e) { e.price = ""; }, "Укажите корректную закупочную цену"},
        {[](StockImportLineEditor& e) { e.price = "-1"; }, "Укажите корректную закупочную цену"},
        {[](StockImportLineEditor& e) { e.price = "1 200,5"; }, ""},
        {[](StockImportLineEditor& e) { e.quantity = "1000000001"; },
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {[](StockImportLineEditor& e) { e.quantity = "999999996"; },
         "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {[](StockImportLineEditor& e) { e.quantity = "999999995"; }, ""},
    };
    for (const Case& c : cases) {
        // The base action is "create", yet its 5 pieces in stock still count towards the balance
        // limit.
        StockImportLineEditor editor = stockImportLineEditorOf(line(safeId('a')));
        c.change(editor);
        EXPECT_EQ(stockImportLineProblem(editor), c.problem);
    }
    // A decimal comma is read like a dot: "12,5" is 12.50 roubles, or 1250 kopecks.
    StockImportLineEditor comma = stockImportLineEditorOf(line(safeId('a')));
    comma.price = "12,5";
    EXPECT_EQ(editorPriceValue(comma), Money::fromKopecks(1250));
}

// The server's quantities are not bounded: the totals and the balance of
// lines at the int64 limits are held there instead of overflowing, and such
// a line cannot be applied.
TEST(StockImportDecisions, QuantitiesAtTheIntegerLimitsNeitherOverflowNorApply) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    StockImportLine huge = line(safeId('a'));
    huge.quantity = kLargest;
    huge.quantityBefore = kLargest;
    const GaleonImportPreview preview = previewOf({huge, huge});
    const std::vector<StockImportLineEditor> editors = stockImportLineEditorsOf(preview);
    // The sum of the two maxima does not fit in int64, so the right side stays at the largest
    // value instead of turning negative.
    EXPECT_EQ(stockImportBalanceText(editors[0]), "9223372036854775807 → 9223372036854775807");
    EXPECT_EQ(stockImportTotals(editors).quantity, kLargest);
    // The totals can be shown, but a quantity this far above 1000000000 fails the line's own check
    // and so blocks the plan.
    EXPECT_FALSE(canApplyStockImport(preview, editors));
    // The server's summary is an empty object here, so the total has to come from adding up the
    // lines.
    EXPECT_EQ(parseGaleonImportSummary(Json::object(), preview.lines).totalQuantity, kLargest);
    StockImportLine low = huge;
    low.quantity = std::numeric_limits<std::int64_t>::min();
    // The lower limit is held in the same way: two minimum quantities stay at the minimum and do
    // not wrap round to zero.
    EXPECT_EQ(parseGaleonImportSummary(Json::object(), {low, low}).totalQuantity,
              std::numeric_limits<std::int64_t>::min());
}

// The preview's totals and the summary's fallback cost are added in
// kopecks, and agree: in doubles 0,10 + 0,20 is 0,30000000000000004 and
// 0,10 + 0,10 × 3 + 0,70 × 3 is 2,4999999999999996; a price of 1,005 is
// 1,01 in the editor as in the sum.
TEST(StockImportDecisions, TotalsAreExactToTheKopeck) {
    struct Case {
        std::vector<std::pair<std::int64_t, double>> lines;
        double cost;
    };
    // Each price is rounded to a kopeck before it is multiplied. In the fourth row 1.005 becomes
    // 1.01 and twice that is 2.02; 0.495 becomes 0.50; the total is 2.52. Multiplying first would
    // give 2.01 + 0.495 = 2.505.
    const std::vector<Case> table = {
        {{{1, 0.10}, {1, 0.20}}, 0.30},
        {{{1, 0.10}, {3, 0.10}, {3, 0.70}}, 2.50},
        {{{7, 0.10}, {3, 0.20}, {1, 0.20}}, 1.50},
        {{{2, 1.005}, {1, 0.495}}, 2.52},
        {{{3, 2.65}, {1, 0.05}}, 8.00},
    };
    for (const Case& c : table) {
        std::vector<StockImportLine> lines;
        for (const auto& [quantity, price] : c.lines) {
            // Gives the lines the ids a, b and c in turn, which stay within the hex letters for
            // the three lines a row holds at most.
            StockImportLine l = line(safeId(static_cast<char>('a' + lines.size())));
            l.quantity = quantity;
            l.discountedUnitPrice = Money::fromRoubles(price);
            lines.push_back(l);
        }
        const GaleonImportPreview preview = previewOf(lines);
        const StockImportTotals totals = stockImportTotals(stockImportLineEditorsOf(preview));
        // Compared for exact equality with no tolerance, so an error in the last digits of a
        // double would fail the test.
        EXPECT_EQ(totals.cost.roubles(), c.cost) << c.cost;
        EXPECT_EQ(parseGaleonImportSummary(Json::object(), lines).totalDiscountedCost.roubles(), c.cost) << c.cost;
    }
    // Past the money bound the total is held at it, either way (the server's
    // quantities are not bounded); one line more does not bring it back.
    StockImportLine huge = line(safeId('a'));
    // The price stays at 150.00, so the cost of one such line is already beyond int64 kopecks. The
    // multiplication has to be held at the bound, not just the addition.
    huge.quantity = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(parseGaleonImportSummary(Json::object(), {huge, huge}).totalDiscountedCost, Money::bound());
    StockImportLine low = huge;
    low.quantity = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(parseGaleonImportSummary(Json::object(), {low, low}).totalDiscountedCost, -Money::bound());
    StockImportLine one = line(safeId('b'));
    EXPECT_EQ(parseGaleonImportSummary(Json::object(), {huge, huge, one}).totalDiscountedCost, Money::bound());
}

// Actions are matched without regard to case. An unknown one is shown as it came but in lower
// case, and an empty one has a text of its own.
TEST(StockImportDecisions, CheckTextsByAction) {
    const std::pair<const char*, const char*> cases[] = {
        {"create", "Новая позиция"}, {"increment", "Пополнение"},         {"UPDATE", "Пополнение"},
        {"skip", "Без изменений"},   {"forced_skip", "Только исключить"}, {"Replace", "replace"},
        {"", "Проверено"},
    };
    for (const auto& [action, label] : cases) EXPECT_EQ(stockImportDecisionLabel(line("x", action)), label);
    StockImportLine blocked = line("x");
    // The action is still "create", so this shows that blocking errors take precedence over the
    // action's text.
    blocked.blockingErrors = {"e"};
    EXPECT_EQ(stockImportDecisionLabel(blocked), "Ошибка");
}

TEST(StockImportDecisions, ExcludingAnInvalidLineKeepsTheServersValuesAndFreesTheTotals) {
    GaleonImportPreview preview = previewOf({line(safeId('a')), line(safeId('b'))});
    std::vector<StockImportLineEditor> editors = stockImportLineEditorsOf(preview);
    editors[1].name.clear();
    editors[1].quantity = "0";
    EXPECT_FALSE(canApplyStockImport(preview, editors));
    // Excluding the line is enough to unblock the plan; its empty name and zero quantity stay in
    // the editor.
    editors[1].include = false;
    EXPECT_TRUE(canApplyStockImport(preview, editors));
    editors[0].quantity = "3";
    editors[0].price = "100,5";
    // The blanks at both ends are dropped in the decision, while the editor keeps what was typed.
    editors[0].name = " Цепь KMC ";
    const StockImportTotals totals = stockImportTotals(editors);
    EXPECT_EQ(totals.included, 1);
    EXPECT_EQ(totals.excluded, 1);
    EXPECT_EQ(totals.quantity, 3);
    // 3 pieces at 100.50 make 301.50 roubles. The excluded line adds nothing to the quantity or
    // the cost.
    EXPECT_EQ(totals.cost, Money::fromKopecks(30150));
    EXPECT_EQ(stockImportBalanceText(editors[0]), "5 → 8");
    // An excluded line leaves the stock as it was, so both sides show 5.
    EXPECT_EQ(stockImportBalanceText(editors[1]), "5 → 5");
    const std::vector<StockImportLineDecision> decisions = collectStockImportDecisions(editors);
    // Excluded lines are sent too, marked as such and in the order of the editors; the size is
    // asserted first because the next lines index the list.
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_EQ(decisions[0].name, "Цепь KMC");
    EXPECT_EQ(decisions[0].quantity, 3);
    EXPECT_EQ(decisions[0].discountedUnitPrice, Money::fromKopecks(10050));
    EXPECT_TRUE(decisions[0].include);
    // The editor holds an empty name and "0" here. For an excluded line the decision takes the
    // server's name and quantity instead, so invalid text is not sent.
    EXPECT_EQ(decisions[1].name, "Цепь");
    EXPECT_EQ(decisions[1].quantity, 2);
    EXPECT_FALSE(decisions[1].include);
}

}  // namespace
}  // namespace nurv
