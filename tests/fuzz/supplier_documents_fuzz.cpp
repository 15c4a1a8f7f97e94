// The supplier document import over any server answer, decoded as the API
// client decodes it: the preview with its rated lines and the apply answer
// with its summary are read leniently (never a failure), then the per-line
// editors, checks, totals and balance texts of the preview dialog run over
// what was read, and the decisions sent back are JSON that reads back as one
// entry per included line.

#include "core/base/errors.h"
#include "stock/galeon/galeon_import_records.h"
#include "stock/galeon/stock_import_decisions.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readPreview(const Json& answer) {
    const GaleonImportPreview preview = parseGaleonImportPreview(answer);
    std::vector<StockImportLineEditor> editors = stockImportLineEditorsOf(preview);
    fuzz::require(editors.size() == preview.lines.size(), "an editor count other than the line count");
    hasSafeImportLineIds(preview);
    documentLevelImportErrors(preview);
    for (StockImportLineEditor& editor : editors) {
        stockImportLineProblem(editor);
        stockImportDecisionLabel(editor.line);
        stockImportBalanceText(editor);
        editorQuantityValue(editor);
        editorPriceValue(editor);
        // The line as the user leaves it out.
        StockImportLineEditor excluded = editor;
        excluded.include = false;
        stockImportBalanceText(excluded);
    }
    const bool applicable = canApplyStockImport(preview, editors);
    const StockImportTotals totals = stockImportTotals(editors);
    fuzz::require(totals.included >= 0 && totals.excluded >= 0, "negative line counts");
    if (!applicable) return;
    const std::vector<StockImportLineDecision> decisions = collectStockImportDecisions(editors);
    const std::optional<Json> sent = tryParseJson(stockImportDecisionsJson(decisions));
    fuzz::require(sent && sent->is_array() && sent->size() == decisions.size(), "decisions that do not read back");
}

void readApply(const Json& answer) {
    const GaleonImportApplyResult result = parseGaleonImportApplyResult(answer);
    (void)result;
    for (const auto& [key, member] : answer.items()) {
        parseErrorTexts(&member);
        parseBoolWord(&member);
        parseIntLoose(&member, 0);
        parseMoneyLooseAmount(&member);
        textOrEmptyTrimmed(&member);
        if (member.is_object()) parseStockImportLine(member);
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::optional<Json> decoded = fuzz::inputServerAnswer(data, size);
    if (!decoded) return 0;
    const Json& answer = *decoded;
    readPreview(answer);
    readApply(answer);
    return 0;
}
