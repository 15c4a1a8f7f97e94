// The stand-in's stock paths around the parts section: the movement history
// (the receipts, write-offs and imports it carried out, newest first) and
// the supplier document import. The stand-in reads a document as text
// lines "code;name;category;quantity;price" (a CSV export; "," or a tab
// also separate); other formats get a document error, so the demo shows
// the preview without changing stock.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <cmath>
#include <memory>
#include <sstream>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// Serves the movement history and a two-step import of a document. Preview and apply each parse
// the uploaded request afresh; the server keeps nothing from a preview, and a hash of the point
// and the document bytes ties the two calls together. Preview rates the lines against the cards of
// the point. Apply takes the sender's decisions, finds each line again by its id, writes the cards
// and the history, and stores its answer under the document key. That stored answer lets a
// repeated apply return without touching stock.
struct DocumentLine {
    std::string lineId;
    std::string code;
    std::string name;
    std::string category;
    std::int64_t quantity = 0;
    Money price;
};

// One separator is chosen for the whole line, a semicolon before a tab before a comma. So
// "A1;Brake, front;Parts;2;10,50" gives five fields with both commas kept inside them. Quotation
// marks have no special meaning.
std::vector<std::string> splitFields(const std::string& line) {
    const char separator = line.find(';') != std::string::npos    ? ';'
                           : line.find('\t') != std::string::npos ? '\t'
                                                                  : ',';
    std::vector<std::string> fields;
    std::string field;
    // Reading by getline gives no field after a trailing separator: "A1;Brake;Parts;2;" yields
    // four fields, and documentLines skips it as too short.
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(trimText(field));
    return fields;
}

std::vector<DocumentLine> documentLines(const std::string& bytes) {
    std::vector<DocumentLine> lines;
    std::istringstream in(bytes);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Counted before any row is skipped, so the number is the row's place in the document, not
        // its place in the result.
        ++number;
        const std::vector<std::string> fields = splitFields(trimText(text));
        if (fields.size() < 5) continue;
        DocumentLine line;
        line.code = fields[0];
        line.name = fields[1];
        line.category = fields[2];
        // A quantity or price that does not start with a number makes the conversion throw, and
        // the row is dropped. A quantity of zero or less is kept, so the preview can show it with
        // an error.
        try {
            line.quantity = std::stoll(fields[3]);
            // A decimal comma is turned into a point before the conversion: "10,50" is read as
            // 10.50.
            std::string price = fields[4];
            for (char& c : price)
                if (c == ',') c = '.';
            const std::optional<Money> read = exactMoneyOf(std::stod(price));
            if (!read) continue;  // no price a line can hold
            line.price = *read;
        } catch (...) {
            continue;  // the header row
        }
        // The id depends only on the row's place, code and name, so parsing the same bytes again
        // gives the same ids; apply needs this to match decisions to rows. The row number keeps
        // two identical rows apart: the same code and name on rows 2 and 5 get different ids.
        line.lineId = sha256HexOfText(std::to_string(number) + "|" + line.code + "|" + line.name);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The upload taken apart: the part named "file" gives the name and bytes, each other part becomes
// an entry of `fields`. If a part name is repeated, the last one wins.
struct ImportRequest {
    std::string pointId;
    std::string fileName;
    std::string bytes;
    std::map<std::string, std::string> fields;
};

ImportRequest importRequestOf(const serving::ServerRequest& request) {
    ImportRequest parsed;
    for (const serving::MultipartPart& part : request.multipartParts()) {
        if (part.name == "file") {
            parsed.fileName = part.fileName;
            parsed.bytes = part.data.toStdString();
        } else {
            parsed.fields[part.name] = part.data.toStdString();
        }
    }
    // Indexing the map adds an empty entry when the field was not sent, so a missing point becomes
    // an empty `pointId` and is left for refusal() to look up.
    parsed.pointId = trimText(parsed.fields["point_id"]);
    return parsed;
}

bool isCsvName(const std::string& name) {
    // The length test must come first: with a name shorter than four characters the subtraction
    // would wrap around to a huge position and compare would throw.
    const std::string lower = toLowerText(name);
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0;
}

// Finds the card by point and `sku` with a scan over the live parts; the first match wins. An
// empty code matches nothing, so cards without a `sku` are not mistaken for one another. The row
// found is read again as an entity because the callers need its id and payload.
std::optional<StoredEntity> partAtPoint(StandinState& state, const std::string& pointId, const std::string& code) {
    const Json tables = state.liveTables({"parts"});
    const Json* rows = tables.is_object() && tables.contains("parts") ? &tables["parts"] : nullptr;
    if (rows == nullptr || !rows->is_array()) return std::nullopt;
    for (const Json& row : *rows) {
        if (operationText(row, "point_id") == pointId && operationText(row, "sku") == code && !code.empty())
            return liveEntity(state, "parts", operationText(row, "id"));
    }
    return std::nullopt;
}

double partQuantityOf(const StoredEntity& part) { return partStock(part.payload); }

// Gives a copy of the history, oldest first, so changing the result leaves the state as it was. A
// missing list is created on the way.
Json movementsOf(StandinState& state) {
    Json& history = state.section("stock_history");
    if (!history["items"].is_array()) history["items"] = Json::array();
    return history["items"];
}

// The route handlers capture a plain `this`, so the object must live as long as the table can call
// them; addStockReads sees to that.
class StockReads {
public:
    explicit StockReads(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/stock/movements", RouteAccess::signedIn, [this](const RouteCall& c) {
            const std::string limitText = standinQueryValue(c.request, "limit");
            std::size_t limit = 1500;
            // Text that is not a number, or one too large to convert, leaves the limit at 1500. A
            // limit of 0 gives an empty list.
            try {
                if (!limitText.empty()) limit = static_cast<std::size_t>(std::stoul(limitText));
            } catch (...) {
            }
            const Json all = movementsOf(context_.state);
            Json items = Json::array();
            // Walks from the end because movements are appended: with ten stored and a limit of 3,
            // the answer holds the tenth, ninth and eighth.
            for (auto it = all.rbegin(); it != all.rend() && items.size() < limit; ++it) items.push_back(*it);
            return ServerResponse::json(200, Json{{"items", std::move(items)}});
        });
        table.add("POST", "/api/stock/galeon-imports/preview", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return preview(c); });
        table.add("POST", "/api/stock/galeon-imports/apply", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return apply(c); });
    }

private:
    // Holds the checks shared by preview and apply; an empty result means go on. Both callers must
    // run it first, since they later dereference the point's liveEntity result without a test of
    // their own.
    std::optional<ServerResponse> refusal(const ImportRequest& request) {
        if (request.bytes.empty()) return standinProblem(422, "Unprocessable Entity", "В запросе нет документа.");
        if (!liveEntity(context_.state, "rental_points", request.pointId))
            return standinProblem(404, "Not Found", "Точка не найдена на сервере.");
        return std::nullopt;
    }

    // The file name is left out, so a renamed copy is still the same document, while the same
    // bytes sent for another point count as a separate import.
    std::string documentKey(const ImportRequest& request) const {
        return sha256HexOfText(request.pointId + "|" + request.bytes);
    }

    // Each row is rated against the stock as it is now, and nothing is written. Two rows with the
    // same new code are therefore both shown as "create" with 0 before, although apply would
    // create the card with the first and increment it with the second.
    Json ratedLines(const ImportRequest& request) {
        Json lines = Json::array();
        for (const DocumentLine& line : documentLines(request.bytes)) {
            const std::optional<StoredEntity> part = partAtPoint(context_.state, request.pointId, line.code);
            Json errors = Json::array();
            if (line.quantity < 1) errors.push_back("Количество должно быть больше нуля");
            lines.push_back(Json{{"line_id", line.lineId},
                                 {"product_code", line.code},
                                 {"name", line.name},
                                 {"category", line.category},
                                 {"quantity", line.quantity},
                                 {"discounted_unit_price", moneyJsonReal(line.price)},
                                 {"action", part ? "increment" : "create"},
                                 {"quantity_before", part ? static_cast<std::int64_t>(partQuantityOf(*part)) : 0},
                                 {"errors", errors},
                                 {"blocking_errors", errors},
                                 {"can_include", !line.code.empty()}});
        }
        return lines;
    }

    ServerResponse preview(const RouteCall& c) {
        const ImportRequest request = importRequestOf(c.request);
        if (std::optional<ServerResponse> refused = refusal(request)) return *refused;
        const std::string key = documentKey(request);
        const bool applied = context_.state.section("galeon_imports").contains(key);
        Json errors = Json::array();
        // The message is put beside the lines; the preview still answers 200.
        if (!isCsvName(request.fileName))
            errors.push_back("Демо-сервер читает только документы CSV: код;наименование;категория;количество;цена.");
        const StoredEntity point = *liveEntity(context_.state, "rental_points", request.pointId);
        return ServerResponse::json(200, Json{{"preview_hash", sha256HexOfText("preview|" + key)},
                                              {"filename", request.fileName},
                                              {"point_name", operationText(point.payload, "name")},
                                              {"price_column", "Цена со скидкой"},
                                              {"lines", ratedLines(request)},
                                              {"errors", errors},
                                              {"already_applied", applied},
                                              {"duplicate", applied}});
    }

    // Order matters: the lookup of an earlier import comes before the hash and decision checks, so
    // a sender whose first answer was lost can repeat the request and get that answer back.
    ServerResponse apply(const RouteCall& c) {
        const ImportRequest request = importRequestOf(c.request);
        if (std::optional<ServerResponse> refused = refusal(request)) return *refused;
        const std::string key = documentKey(request);
        Json& imports = context_.state.section("galeon_imports");
        if (imports.contains(key)) {
            // A copy is marked as the duplicate; the stored answer keeps its "applied" status.
            Json answer = imports[key];
            answer["status"] = "duplicate";
            answer["duplicate"] = true;
            return ServerResponse::json(200, answer);
        }
        // The hash is computed again from this request. One changed byte or another point gives a
        // different value and a 409, so decisions made on one document are not applied to another.
        const auto found = request.fields.find("preview_hash");
        if (found == request.fields.end() || found->second != sha256HexOfText("preview|" + key))
            return standinProblem(409, "Conflict", "Документ изменился после проверки. Откройте его повторно.");
        const std::optional<Json> decisions = tryParseJson(
            request.fields.count("decisions_json") != 0 ? request.fields.at("decisions_json") : std::string());
        if (!decisions || !decisions->is_array())
            return standinProblem(422, "Unprocessable Entity", "В запросе нет решений по строкам.");
        const Instant now = context_.clock.now();
        const std::string employee = operationText(c.account, "full_name");
        const StoredEntity point = *liveEntity(context_.state, "rental_points", request.pointId);
        Json lines = Json::array();
        std::int64_t created = 0, updated = 0, total = 0;
        Money cost;
        for (const Json& decision : *decisions) {
            // A row is imported only when `include` is a JSON `true`; a missing member leaves it
            // out.
            if (operationMember(decision, "include", Json(false)) != Json(true)) continue;
            const std::int64_t quantity = static_cast<std::int64_t>(operationNumber(decision, "quantity"));
            const Money price = operationMoney(decision, "discounted_unit_price");
            const std::string lineId = operationText(decision, "line_id");
            std::string code;
            // The code is taken from the document, while name, category, quantity and price come
            // from the decision and may differ from what the preview showed. An id that matches no
            // row leaves the code empty, and the decision is skipped.
            for (const DocumentLine& line : documentLines(request.bytes))
                if (line.lineId == lineId) code = line.code;
            if (code.empty() || quantity < 1) continue;
            // Looked up afresh for each decision, so a row sees what earlier rows wrote: code A1
            // with 2 and then 3 creates a card with 2 and raises it to 5.
            const std::optional<StoredEntity> part = partAtPoint(context_.state, request.pointId, code);
            const double before = part ? partQuantityOf(*part) : 0;
            // An existing card starts from its stored payload, so fields not set below are kept.
            Json payload = part ? part->payload : Json::object();
            const std::string id = part ? part->id : generateUuidV4();
            payload["name"] = operationText(decision, "name");
            payload["category"] = operationText(decision, "category");
            payload["sku"] = code;
            payload["point_id"] = request.pointId;
            payload["purchase_price"] = moneyJsonReal(price);
            payload.update(partStockPatch(payload, static_cast<double>(static_cast<std::int64_t>(before) + quantity)));
            // Raising the counter makes a correction prepared before the import fail its check:
            // from 4 it goes to 5, and a count that expects 4 is refused.
            payload["stock_revision"] = static_cast<std::int64_t>(operationNumber(payload, "stock_revision")) + 1;
            context_.state.writeEntity("parts", id, payload, "upsert", now);
            (part ? updated : created) += 1;
            total += quantity;
            // The total follows the accepted quantity: 3 at 10.50 adds 31.50.
            cost += price.times(quantity);
            lines.push_back(Json{{"line_id", lineId},
                                 {"part_id", id},
                                 {"quantity", quantity},
                                 {"action", part ? "increment" : "create"}});
            Json& history = context_.state.section("stock_history")["items"];
            if (!history.is_array()) history = Json::array();
            // A random id is used because one import can move the same part in several rows, which
            // an id built from the import and the part would not tell apart. `reference_id` is the
            // start of the `import_id` in the answer, so a movement can be traced to its import.
            history.push_back(Json{{"id", generateUuidV4()},
                                   {"part_id", id},
                                   {"part_name", payload["name"]},
                                   {"sku", code},
                                   {"point_id", request.pointId},
                                   {"point_name", operationText(point.payload, "name")},
                                   {"employee_name", employee},
                                   {"operation", "receipt"},
                                   {"reason", "Поступление из Галеона"},
                                   {"reference_type", "galeon_import"},
                                   {"reference_id", key.substr(0, 16)},
                                   {"occurred_at", now.toUtc().toIso8601()},
                                   {"quantity_before", static_cast<std::int64_t>(before)},
                                   {"quantity_after", static_cast<std::int64_t>(before) + quantity},
                                   {"delta", quantity}});
        }
        Json answer = {{"status", "applied"},
                       {"duplicate", false},
                       {"import_id", key.substr(0, 32)},
                       {"point_id", request.pointId},
                       {"applied_at", now.toUtc().toIso8601()},
                       {"lines", lines},
                       {"summary",
                        {{"positions", lines.size()},
                         {"total_quantity", total},
                         {"total_discounted_cost", moneyJsonReal(cost)},
                         {"create_count", created},
                         {"update_count", updated}}}};
        // The answer is stored before the single save, so the file receives the cards, the history
        // and the mark of the import together. Saving earlier could leave new stock on disk
        // without that mark, and a repeat after a restart would add it again.
        imports[key] = answer;
        context_.state.save();
        return ServerResponse::json(200, answer);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addStockReads(StandinRouteTable& table, StandinRouteContext& context) {
    // The table is handed shared ownership, which keeps the object alive after this function
    // returns.
    auto reads = std::make_shared<StockReads>(context);
    reads->install(table);
    table.keep(std::move(reads));
}

}  // namespace nurv::standin
