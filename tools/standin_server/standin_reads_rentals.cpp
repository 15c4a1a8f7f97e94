// The rental paths of the stand-in beside the outbox: contracts with their
// signing page, the operational deletion and the annulment of a rental with
// their previews, promotions and a bike's partner.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/crypto/secure_random.h"
#include "core/records/money_value.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "server_answers/rental_contract_answers.h"
#include "standin_activity_audit.h"
#include "standin_cash_drawer.h"
#include "standin_operation_rights.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// The PIN a client types on the signing page: four random digits kept with
// the contract and shown to staff with the offer.
std::string newContractPin() {
    // Only accepted digits count towards the length, so the loop runs until four are there,
    // however many bytes it has to draw. Leading zeros are kept because the PIN is text: 0, 4, 1,
    // 7 gives "0417".
    std::string pin;
    while (pin.size() < 4) {
        unsigned char byte = 0;
        fillSecureRandom(&byte, 1);
        // Bytes 250 to 255 are thrown away so that each digit stands for exactly 25 byte values.
        // With all 256 values the digits 0 to 5 would come up 26 times and 6 to 9 only 25 times. A
        // byte of 137 gives '7'; a byte of 252 gives nothing and another is drawn.
        if (byte < 250) pin.push_back(static_cast<char>('0' + byte % 10));
    }
    return pin;
}

// The handlers hold nothing between requests: contracts, promotion settings and entities live in
// the state of the context, and the clock comes from there too. A handler that changes something
// for good calls save before it reports success. The two previews run the real change on the live
// state and put the document back, so the methods they share with the executions must not save by
// themselves.
class RentalReads {
public:
    // Keeps a reference, not a copy, so the context has to outlive this object and the handlers
    // bound to it.
    explicit RentalReads(StandinRouteContext& context) : context_(context) {}

    // Each handler that needs the object captures the bare pointer to it, so the object must stay
    // alive and at the same address for as long as the table may call it; addRentalReads sees to
    // that. The part of the path matched by the braces reaches the handler as captures[0].
    void install(StandinRouteTable& table) {
        table.add("POST", "/api/rental-contracts/category-prepare", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return prepare(c, true); });
        table.add("POST", "/api/rental-contracts/prepare", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return prepare(c, false); });
        table.add("GET", "/api/rental-contracts/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return offer(c.captures[0], c); });
        table.add("POST", "/api/rental-contracts/{}/reissue", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return reissue(c); });
        table.add("POST", "/api/rental-contracts/{}/cancel", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return cancel(c); });
        // The signing page asks for no account, since the person signing proves themselves with
        // the PIN, which sign checks. Both methods share one path because the page's form names no
        // action and so posts back to the address it was loaded from.
        table.add("GET", "/sign/{}", RouteAccess::open, [this](const RouteCall& c) { return signingPage(c); });
        table.add("POST", "/sign/{}", RouteAccess::open, [this](const RouteCall& c) { return sign(c); });
        table.add("POST", "/api/operational-deletions/preview", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return deletionPreview(c); });
        table.add("POST", "/api/operational-deletions/execute", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return deletionExecute(c); });
        table.add("POST", "/api/operational-deletions/rental-annulment/preview", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return annulmentPreview(c); });
        table.add("POST", "/api/operational-deletions/rental-annulment/execute", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return annulmentExecute(c); });
        table.add("GET", "/api/rental-promotions", RouteAccess::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(
                200, Json{{"items", context_.state.document().value("rental_promotions", Json::array())}});
        });
        // The organisation's promotion settings: switched off until the
        // loyalty page switches them on.
        table.add("GET", "/api/rental-promotions/settings", RouteAccess::signedInOrDevice,
                  [this](const RouteCall&) { return ServerResponse::json(200, promotionSettings()); });
        table.add("PUT", "/api/rental-promotions/settings", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return savePromotionSettings(c); });
        // Partner rentals are not modelled here, so partner_id is null for any bike, in line with
        // the refusal prepare gives on the partner route. An unknown bike is still a 200 answer,
        // with exists set to false.
        table.add("GET", "/api/partner-rentals/bikes/{}", RouteAccess::signedInOrDevice, [this](const RouteCall& c) {
            return ServerResponse::json(
                200, Json{{"bike_id", c.captures[0]},
                          {"partner_id", nullptr},
                          {"exists", liveEntity(context_.state, "bikes", c.captures[0]).has_value()}});
        });
    }

private:
    // The contracts are keyed by contract id. The reference leads into the state itself, so a
    // change made through it is a change of the document at once and needs only a save to last.
    Json& contracts() { return context_.state.section("rental_contracts"); }

    // The default is answered without being stored. It carries revision 1, so the first save has
    // to expect revision 1 and leaves revision 2 behind.
    Json promotionSettings() const {
        const Json stored = context_.state.document().value("rental_promotion_settings", Json());
        if (stored.is_object()) return stored;
        return Json{{"contract", "rental_promo.v1"}, {"enabled", false}, {"revision", 1}};
    }

    ServerResponse savePromotionSettings(const RouteCall& c) {
        const Json body = c.request.json();
        Json settings = promotionSettings();
        // This check comes before the revision is read, because value() throws on a body that is
        // not an object. The flag must be a real boolean; the text "true" or the number 1 is
        // refused.
        if (!body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean())
            return standinProblem(422, "Unprocessable Entity", "Не указано, включены ли промокоды.");
        // Two people editing the same settings cannot overwrite each other unnoticed. With
        // revision 3 stored, the first request expecting 3 is taken and stores 4; a second one
        // still expecting 3 gets the 409. A request that leaves the revision out compares null
        // with a number and is refused the same way.
        if (body.value("expected_revision", Json()) != settings["revision"])
            return standinProblem(409, "Conflict", "Настройки промокодов уже изменены. Обновите страницу.");
        // Only the flag is taken from the request. Other members of the stored settings stay as
        // they were, and the revision is counted up here rather than accepted from the caller.
        settings["enabled"] = body["enabled"];
        settings["revision"] = settings["revision"].get<std::int64_t>() + 1;
        context_.state.setPart("rental_promotion_settings", settings);
        context_.state.save();
        return ServerResponse::json(200, settings);
    }

    // Bridges the stored JSON and the record type from which rentalContractOffer builds its
    // answer, so that the handlers which return an offer give it the same shape. A missing version
    // reads as 1 and a missing document as an empty object; accepted_at is written by sign and
    // absent before that.
    serving::RentalContractRecord recordOf(const Json& stored) const {
        serving::RentalContractRecord record;
        record.contractId = operationText(stored, "contract_id");
        record.rentalId = operationText(stored, "rental_id");
        record.clientId = operationText(stored, "client_id");
        record.state = operationText(stored, "state");
        record.version = stored.value("version", std::int64_t{1});
        record.signingUrl = operationText(stored, "signing_url");
        record.pin = operationText(stored, "pin");
        record.expiresAt = operationText(stored, "expires_at");
        record.acceptedAt = operationText(stored, "accepted_at");
        record.document = operationMember(stored, "document", Json::object());
        return record;
    }

    // The terms of the contract from the rental the request carries.
    Json contractDocument(const Json& body) const {
        // The result is stored with the contract, so it is a snapshot: the client's, point's and
        // bikes' names are written into the terms as they stand at preparation, and a later rename
        // does not alter what the client was shown.
        const Json payload = operationMember(body, "payload", Json::object());
        const std::string clientId = operationText(payload, "client_id");
        const std::optional<StoredEntity> client = liveEntity(context_.state, "clients", clientId);
        const std::optional<StoredEntity> point =
            liveEntity(context_.state, "rental_points", operationText(payload, "point_id"));
        Json items = Json::array();
        for (const Json& item : operationMember(payload, "items", Json::array())) {
            const std::optional<StoredEntity> bike =
                liveEntity(context_.state, "bikes", operationText(item, "bike_id"));
            // An item whose bike is not found keeps its place in the list with null names, and its
            // price still comes from the request. Dropping it would leave the terms with fewer
            // items than the rental has.
            items.push_back(
                Json{{"bike_name", bike ? operationMember(bike->payload, "name") : Json(nullptr)},
                     {"inventory_number", bike ? operationMember(bike->payload, "inventory_number") : Json(nullptr)},
                     {"price", operationMember(item, "price")}});
        }
        Json terms = operationFields(
            payload, {"point_id", "client_id", "start_time", "planned_end_time", "total_amount", "paid_amount"});
        terms["rental_id"] = operationMember(body, "rental_id");
        terms["client_name"] = client ? operationMember(client->payload, "full_name") : Json(nullptr);
        terms["point_name"] = point ? operationMember(point->payload, "name") : Json(nullptr);
        terms["items"] = items;
        const Json documents = context_.state.rentalDocuments();
        // Without a template in the document registry the contract still gets a short title line
        // as its text, so the signing page is not blank. The registry's revision goes into
        // template_version and ties the contract to the wording it was made from: revision 4 ends
        // it in ":4".
        std::string text = operationText(documents, "base_template");
        if (text.empty()) text = "Договор проката велосипеда";
        return Json{{"text", text},
                    {"terms", terms},
                    {"template_version",
                     "rental_document_registry.v1:" + std::to_string(documents.value("revision", std::int64_t{1}))}};
    }

    // A category contract is prepared only when a bike's category has a rule
    // that asks for a signature; otherwise the application takes the partner
    // route.
    bool categoryAsksSignature(const Json& body) const {
        // One item with a matching rule is enough for the whole rental to need a contract. A bike
        // that is not found is passed over, so a rental made only of unknown bikes asks for no
        // signature.
        const Json rules = context_.state.rentalDocuments().value("category_rules", Json::array());
        const Json payload = operationMember(body, "payload", Json::object());
        for (const Json& item : operationMember(payload, "items", Json::array())) {
            const std::optional<StoredEntity> bike =
                liveEntity(context_.state, "bikes", operationText(item, "bike_id"));
            if (!bike) continue;
            // The inventory category id wins over the older-style category text whenever it is
            // filled in. A bike with the id "c7" and the category "city" is matched against "c7"
            // alone; only with an empty id would "city" be compared.
            const std::string category = operationText(bike->payload, "inventory_category_id").empty()
                                             ? operationText(bike->payload, "category")
                                             : operationText(bike->payload, "inventory_category_id");
            for (const Json& rule : rules) {
                // The rule has to say a literal true. A rule without the flag reads as false, and
                // the search then goes on, since another rule may name the same category.
                if (operationText(rule, "category_id") == category &&
                    operationMember(rule, "requires_signature", false) == Json(true)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Both preparation routes end here, told apart by the flag. A request without a rental id is
    // turned away first; after that the plain route stops at its 409, so a contract is looked up
    // or created only for the category route, and only after categoryAsksSignature agreed.
    ServerResponse prepare(const RouteCall& call, bool category) {
        const Json body = standinRequestBody(call.request);
        const std::string rentalId = operationText(body, "rental_id");
        if (rentalId.empty()) return standinProblem(422, "Unprocessable Entity", "В запросе договора нет проката.");
        if (category && !categoryAsksSignature(body)) {
            return ServerResponse::json(422, Json{{"detail",
                                                   {{"code", "rental_document_not_required"},
                                                    {"message", "Для этой категории договор не нужен."}}}});
        }
        if (!category) {
            return ServerResponse::json(
                409, Json{{"detail",
                           {{"code", "partner_rentals_disabled"}, {"message", "Партнёрский прокат не подключён."}}}});
        }
        // The same rental asked again gets its open contract.
        for (const auto& [id, stored] : contracts().items()) {
            // Makes a repeated request harmless: the caller gets the same contract, link and PIN
            // instead of a second one. A signed contract is returned as well, so the client is not
            // asked to sign twice. Cancelled ones are passed over, which is what lets a rental get
            // a new contract after a cancellation.
            if (operationText(stored, "rental_id") == rentalId && operationText(stored, "state") != "cancelled") {
                return ServerResponse::json(200, serving::rentalContractOffer(recordOf(stored)));
            }
        }
        const std::string contractId = generateUuidV4();
        const Instant now = context_.clock.now();
        // The id serves both as the key in the section and as the last part of the signing link,
        // which is how the signing routes find the contract again. The expiry is counted from the
        // context's clock: a contract prepared at 10:00 UTC carries 12:00 UTC.
        Json stored{{"contract_id", contractId},
                    {"rental_id", rentalId},
                    {"client_id", operationText(operationMember(body, "payload", Json::object()), "client_id")},
                    {"state", "awaiting_signature"},
                    {"version", 1},
                    {"signing_url", baseUrlOf(call) + "/sign/" + contractId},
                    {"pin", newContractPin()},
                    {"expires_at", (now + std::chrono::hours(2)).toUtc().toIso8601()},
                    {"document", contractDocument(body)}};
        contracts()[contractId] = stored;
        context_.state.save();
        return ServerResponse::json(200, serving::rentalContractOffer(recordOf(stored)));
    }

    // The link is built from the host the caller itself used, port included, so that it leads back
    // to this server under a name that worked for the caller. The loopback address stands in only
    // when the request has no host header.
    static std::string baseUrlOf(const RouteCall& call) {
        const std::string host = call.request.header("host");
        return "http://" + (host.empty() ? std::string("127.0.0.1") : host);
    }

    ServerResponse offer(const std::string& contractId, const RouteCall&) {
        const Json* stored = findMember(contracts(), contractId);
        if (stored == nullptr) return standinProblem(404, "Not Found", "Договор не найден.");
        return ServerResponse::json(200, serving::rentalContractOffer(recordOf(*stored)));
    }

    ServerResponse reissue(const RouteCall& call) {
        // The contains test has to come first. Indexing a non-const JSON object with an unknown
        // key adds a null member, so a request for a contract that does not exist would leave an
        // empty one in the state, to be written out by the next save.
        Json* stored = contracts().contains(call.captures[0]) ? &contracts()[call.captures[0]] : nullptr;
        if (stored == nullptr) return standinProblem(404, "Not Found", "Договор не найден.");
        // A signed contract is fixed, so its version must not move on. In the other states the
        // version goes up by one, 1 to 2 for instance, and the contract waits for a signature
        // again under the same id, link and PIN.
        if (operationText(*stored, "state") == "signed") {
            return ServerResponse::json(
                409, Json{{"detail", {{"code", "rental_contract_signed"}, {"message", "Договор уже подписан."}}}});
        }
        (*stored)["version"] = stored->value("version", std::int64_t{1}) + 1;
        (*stored)["state"] = "awaiting_signature";
        context_.state.save();
        return ServerResponse::json(200, serving::rentalContractOffer(recordOf(*stored)));
    }

    ServerResponse cancel(const RouteCall& call) {
        // Cancelling marks the contract and leaves it in the section, so it can still be fetched
        // by its id. Prepare skips the marked one and makes a fresh contract when the rental asks
        // again. The contains test guards against adding an empty member, as in reissue.
        Json* stored = contracts().contains(call.captures[0]) ? &contracts()[call.captures[0]] : nullptr;
        if (stored == nullptr) return standinProblem(404, "Not Found", "Договор не найден.");
        (*stored)["state"] = "cancelled";
        context_.state.save();
        return ServerResponse::json(200, serving::rentalContractOffer(recordOf(*stored)));
    }

    ServerResponse signingPage(const RouteCall& call) {
        const Json* stored = findMember(contracts(), call.captures[0]);
        if (stored == nullptr) return ServerResponse::text(404, "Договор не найден", "text/plain; charset=utf-8");
        return signingHtml(200, *stored, std::string());
    }

    // The page a client signs on: the contract's text, written as text,
    // and the form that posts the PIN.
    static ServerResponse signingHtml(int status, const Json& stored, const std::string& notice) {
        // Text and notice both go through escapedHtml before they are joined to the page. A
        // template that holds HTML therefore shows its tags as characters, and a stray angle
        // bracket in it cannot break the form that follows.
        const std::string text = operationText(operationMember(stored, "document", Json::object()), "text");
        std::string html = "<!doctype html><meta charset=utf-8><title>Договор</title><p>" + escapedHtml(text) + "</p>";
        if (!notice.empty()) html += "<p><b>" + escapedHtml(notice) + "</b></p>";
        // A signed contract is shown without the form. Sign relies on this: it sets the state
        // first and then renders the same page, which now holds the text and the notice only.
        if (operationText(stored, "state") != "signed")
            html +=
                "<form method=post><input name=pin inputmode=numeric autocomplete=off>"
                "<button type=submit>Подписать</button></form>";
        return ServerResponse::text(status, html, "text/html; charset=utf-8");
    }

    static std::string escapedHtml(const std::string& text) {
        return QString::fromStdString(text).toHtmlEscaped().toStdString();
    }

    // The page's form posts the PIN form-encoded; the application's own
    // calls send it as JSON.
    static bool postedByTheForm(const serving::ServerRequest& request) {
        // Compared by its beginning and in lower case, since the header may carry a charset after
        // the type and its letters may come in either case. The answer decides both how the PIN is
        // read and whether sign replies with a page or with JSON.
        return toLowerText(request.header("content-type")).starts_with("application/x-www-form-urlencoded");
    }

    static std::string postedPin(const serving::ServerRequest& request) {
        if (!postedByTheForm(request)) return operationText(standinRequestBody(request), "pin");
        QString body = QString::fromUtf8(request.body);
        // Form encoding writes a space as a plus, which QUrlQuery leaves alone, so it is turned
        // into a space here. It must happen before decoding: a plus that was really typed arrives
        // percent-encoded and is still intact at this point. "+4821" thus becomes " 4821" and is
        // trimmed to "4821".
        body.replace(QLatin1Char('+'), QLatin1Char(' '));
        return trimText(QUrlQuery(body).queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded).toStdString());
    }

    // The right PIN signs the contract; a wrong one signs nothing.
    ServerResponse sign(const RouteCall& call) {
        Json* stored = contracts().contains(call.captures[0]) ? &contracts()[call.captures[0]] : nullptr;
        // Settled before anything can fail, so that each outcome answers in kind: a browser gets a
        // page or plain text it can show, the application gets JSON.
        const bool form = postedByTheForm(call.request);
        if (stored == nullptr) {
            if (form) return ServerResponse::text(404, "Договор не найден", "text/plain; charset=utf-8");
            return ServerResponse::json(404, Json{{"detail", "Договор не найден"}});
        }
        const std::string pin = postedPin(call.request);
        // An empty PIN is refused on its own account, before the comparison. A contract stored
        // without a PIN reads as empty text, and an empty entry would otherwise match it and sign.
        if (pin.empty() || pin != operationText(*stored, "pin")) {
            if (form) return signingHtml(403, *stored, "Код не подходит. Проверьте его и введите ещё раз.");
            return ServerResponse::json(403, Json{{"detail", "PIN не подходит"}});
        }
        (*stored)["state"] = "signed";
        (*stored)["accepted_at"] = context_.clock.now().toUtc().toIso8601();
        // Saved before either answer goes out, so the client is not told the contract is signed
        // while the signature exists in memory only.
        context_.state.save();
        if (form) return signingHtml(200, *stored, "Договор подписан. Страницу можно закрыть.");
        return ServerResponse::json(200, Json{{"state", "signed"}});
    }

    // The cash rows of a rental or repair: those whose entity or operation
    // names it.
    std::vector<StoredEntity> cashRowsOf(const std::string& recordId) const {
        // Returns copies, not references into the state. Callers write, delete and add cash rows
        // while they walk the result, and a walk over the live table would be upset by that. Ids
        // come from the raw table, but each row is read through liveEntity and left out when that
        // finds nothing.
        std::vector<StoredEntity> rows;
        const Json* all = findMember(context_.state.document().at("entities"), "cash_operations");
        if (all == nullptr) return rows;
        for (const auto& [id, row] : all->items()) {
            std::optional<StoredEntity> cash = liveEntity(context_.state, "cash_operations", id);
            // Rows name their record in different fields, so all three are tried; a row that
            // matches in two of them is still taken once. Reversal rows carry the record in
            // entity_id, which means they are found here too.
            if (cash && (operationText(cash->payload, "entity_id") == recordId ||
                         operationText(cash->payload, "rental_id") == recordId ||
                         operationText(cash->payload, "repair_id") == recordId)) {
                rows.push_back(std::move(*cash));
            }
        }
        return rows;
    }

    // The income a deletion takes away with the record, whatever its
    // payment method, to the kopeck (a deposit is its own block).
    Money incomeRemoved(const std::string& recordId) const {
        // Counts what standing income the record brought in, which is a different question from
        // the drawer's: drawerEffect asks drawerCashMovement instead. Expenses, cancelled or
        // deleted rows and deposits add nothing.
        Money income;
        for (const StoredEntity& row : cashRowsOf(recordId)) {
            const std::string status = toLowerText(operationText(row.payload, "status"));
            if (toLowerText(operationText(row.payload, "type")) != "income" || status == "cancelled" ||
                status == "canceled" || status == "deleted" ||
                operationText(row.payload, "entity_type") == "rental_deposit")
                continue;
            // Amounts are added by size, so a row stored as -500 counts as 500 just like one
            // stored as 500. The type, not the sign, decides whether a row is income.
            const Money amount = operationMoney(row.payload, "amount");
            income += amount.isNegative() ? -amount : amount;
        }
        return income;
    }

    // Nothing is remembered between preview and execution: the token is computed afresh and
    // compared. It changes once the record's revision does, which makes an old preview stale. The
    // kind is part of the text, so a token for deleting rental r1 at revision 7 does not pass for
    // annulling the same rental.
    static std::string previewToken(const std::string& kind, const StoredEntity& record) {
        return sha256HexOfText(kind + ":" + record.id + ":" + std::to_string(record.revision));
    }

    // What `change` (the execution itself, on the state put back after it)
    // does to the drawer of the record's point, with the record's cash rows
    // it takes away.
    Json drawerEffect(const StoredEntity& record, const std::function<void()>& change) const {
        // The cash rows are read before the change runs, because afterwards they may be deleted,
        // cancelled or joined by reversals, and the removed sums and shifts could no longer be
        // told.
        StandinState& state = context_.state;
        const std::string pointId = operationText(record.payload, "point_id");
        Money income;
        Money expense;
        Json shifts = Json::array();
        for (const StoredEntity& row : cashRowsOf(record.id)) {
            const std::optional<Money> movement = drawerCashMovement(row.payload);
            if (!movement) continue;
            // Movements are signed, and subtracting a negative one gives a positive expense.
            // Movements of 500 and -200 are reported as 500 of income and 200 of expense, not as a
            // net 300.
            if (movement->isPositive())
                income += *movement;
            else
                expense -= *movement;
            const std::string shift = operationText(row.payload, "shift_id");
            // Several payments may belong to one shift, which is listed once. Rows without a shift
            // still count in the sums above but add no id.
            if (!shift.empty() && std::find(shifts.begin(), shifts.end(), Json(shift)) == shifts.end())
                shifts.push_back(shift);
        }
        // The order matters: balance, copy of the document, change, balance again, then the copy
        // put back. Without the restore a preview would leave its deletion or annulment in the
        // state, where the next save of any handler would make it permanent.
        const Money before = readCashDrawer(state, pointId).currentAmount;
        const Json kept = state.document();
        change();
        const Money after = readCashDrawer(state, pointId).currentAmount;
        state.restore(kept);
        // The balance may drop below zero, and the shortfall says by how much. With 300 in the
        // drawer and a 500 payment of the open shift removed, before is 300, delta -500, after
        // -200 and shortfall 200. When the balance stays at zero or above, the shortfall is zero.
        return Json{{"before_amount", moneyJsonReal(before)},
                    {"delta_amount", moneyJsonReal(after - before)},
                    {"after_amount", moneyJsonReal(after)},
                    {"shortfall_amount", moneyJsonReal(after.isNegative() ? -after : Money())},
                    {"affected_shift_ids", shifts},
                    {"cash_income_removed", moneyJsonReal(income)},
                    {"cash_expense_removed", moneyJsonReal(expense)}};
    }

    // `change` carried out, unless it rewrote a closed shift's cash
    // (CashRowsGuard): then the state is put back and the refusal answered.
    // The preview showed what it does to the drawer, below zero too.
    std::optional<ServerResponse> keepingClosedShifts(const std::function<void()>& change) {
        // The guard is made before the change because it has to know the rows as they were. An
        // empty result means the change stands in the state but is not saved yet; the caller goes
        // on and saves. A returned answer means the document is back as it was, and the caller
        // should send that answer and stop.
        StandinState& state = context_.state;
        const CashRowsGuard cash(state);
        const Json kept = state.document();
        change();
        try {
            cash.requireKept(state, true);
        } catch (const StandinRefusal& refused) {
            state.restore(kept);
            return refusal(409, refused.code(), refused.what());
        }
        return std::nullopt;
    }

    // A row of a closed shift stays as its till counted it: its money goes
    // back in the point's open shift under an id derived from the
    // operation's and its own, dated when it is written.
    void reverseClosedShiftRow(const StoredEntity& row, const StoredEntity& record, const std::string& kind,
                               const std::string& id, const std::string& comment) {
        // The new row goes to the point's shift that is open now, or to no shift at all when none
        // is open. The closed shift's own row is not touched.
        StandinState& state = context_.state;
        const Instant now = context_.clock.now();
        const std::optional<StoredEntity> open = openShiftOf(state, operationText(record.payload, "point_id"));
        Json reversal = row.payload;
        // What tied the copy to its old life is removed: its status, corrections, operation and
        // day, and the direct links to the rental or repair. The record is named again through
        // entity_id below, with entity_type telling the row apart as a reversal.
        for (const char* key : {"status", "corrections", "operation_id", "rental_id", "repair_id", "date"})
            reversal.erase(key);
        reversal["id"] = id;
        // The amount stays and the direction turns, so an income of 500 is answered by an expense
        // of 500 and the two cancel out. Whatever is not an expense is treated as income.
        reversal["type"] = toLowerText(operationText(row.payload, "type")) == "expense" ? "income" : "expense";
        reversal["shift_id"] = open ? Json(open->id) : Json(nullptr);
        reversal["entity_type"] = kind;
        reversal["entity_id"] = record.id;
        reversal["comment"] = comment;
        reversal["created_at"] = now.toUtc().toIso8601();
        reversal["occurred_at"] = now.toUtc().toIso8601();
        // The old date was erased and the new times set before this call, so the business day is
        // worked out from the moment of writing and not carried over from the closed day.
        reversal["date"] = businessDateOf(reversal);
        state.writeEntity("cash_operations", id, reversal, "upsert", now);
    }

    // Also hands back the kind in lower case through the reference, which later calls compare as
    // is. An unknown kind finds no record and ends as a 404. That matters beyond the lookup:
    // removeRecord treats whatever is not "rental" as a repair.
    std::optional<StoredEntity> deletionTarget(const Json& body, std::string& kind) const {
        kind = toLowerText(operationText(body, "kind"));
        const std::string type = kind == "rental" ? "rentals" : kind == "repair" ? "repairs" : std::string();
        if (type.empty()) return std::nullopt;
        return liveEntity(context_.state, type, operationText(body, "record_id"));
    }

    static ServerResponse refusal(int status, const std::string& code, const std::string& message) {
        return ServerResponse::json(status, Json{{"detail", {{"code", code}, {"message", message}}}});
    }

    // Gathers what the plainly-open checks look at. A mark that is missing enters the list as
    // empty text, so the list has the same length for each payload; both spellings of the
    // cancellation time are read.
    static RecordLifecycle lifecycleOf(const Json& payload) {
        RecordLifecycle lifecycle;
        lifecycle.status = normalizedRecordStatus(operationText(payload, "status"));
        for (const char* mark :
             {"closed_at", "completed_at", "issued_at", "actual_end_time", "cancelled_at", "canceled_at"})
            lifecycle.closingMarks.emplace_back(operationText(payload, mark));
        lifecycle.reopenedAt = operationText(payload, "reopened_at");
        lifecycle.reopenCount = static_cast<std::int64_t>(operationNumber(payload, "reopen_count"));
        return lifecycle;
    }

    // An employee who is not an administrator deletes a record only in its
    // first life: an open repair, or an active rental whose items are open
    // or finished, none closed by a mark or reopened.
    bool inFirstLife(const std::string& kind, const StoredEntity& record) const {
        // A repair is judged by itself, without its lines. A rental is judged twice by the same
        // check: first the rental as a list of one, then its items together, so a rental that
        // looks open is still refused when one of its items is not.
        if (kind == "repair") return isPlainlyOpenRepair(lifecycleOf(record.payload));
        if (!isPlainlyOpenRental({lifecycleOf(record.payload)})) return false;
        std::vector<RecordLifecycle> items;
        for (const StoredEntity& item : childrenOf(context_.state, "rental_items", "rental_id", record.id))
            items.push_back(lifecycleOf(item.payload));
        return isPlainlyOpenRental(items);
    }

    // The refusal of a deletion the caller may not make: one without the
    // view right of the section (a partner has none); an employee deletes
    // only what is in its first life.
    std::optional<ServerResponse> deletionRefusal(const RouteCall& call, const std::string& kind,
                                                  const StoredEntity& record) const {
        // A caller without an account object, such as one known by its role alone, gets empty
        // permissions rather than an error. The role is passed beside them for requireSectionRight
        // to weigh.
        const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
        const OperationActor actor{"", standinCallerRole(call), "", operationText(user, "permissions")};
        try {
            // The kind doubles as the section's name. The right is asked before the administrator
            // exemption below, so that exemption covers only the first-life rule and not access to
            // the section.
            requireSectionRight(actor, {kind, SectionRight::access});
        } catch (const StandinRefusal&) {
            return refusal(403, "operational_delete_section_forbidden", "Нет доступа к этому разделу.");
        }
        if (isStandinAdministrator(call)) return std::nullopt;
        if (!inFirstLife(kind, record)) {
            return refusal(
                403, "operational_delete_lifecycle_admin_required",
                "Закрытую или возвращённую в работу запись может удалить только администратор или суперадминистратор.");
        }
        return std::nullopt;
    }

    ServerResponse deletionPreview(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        std::string kind;
        const std::optional<StoredEntity> record = deletionTarget(body, kind);
        if (!record) return refusal(404, "operational_record_not_found", "Запись не найдена на сервере.");
        if (std::optional<ServerResponse> refused = deletionRefusal(call, kind, *record)) return *refused;
        // A missing revision reads as 0 and so conflicts with a record at any other revision. The
        // caller has to show that it looked at the present state of the record before it is given
        // a token.
        if (body.value("expected_revision", std::int64_t{0}) != record->revision) {
            return refusal(409, "operational_record_revision_conflict", "Запись изменилась: обновите данные.");
        }
        // The rehearsal uses the same removeRecord as the execution, so the drawer figures follow
        // from the real deletion and need no second calculation to be kept in step with it.
        const Json drawer = drawerEffect(*record, [&] {
            removeRecord(kind, *record, operationText(body, "reason"), operationText(body, "operation_id"));
        });
        // The sum here and the counts below are taken after the rehearsal. They are right only
        // because drawerEffect has put the document back; otherwise the rows to be counted would
        // already be gone.
        const Money income = incomeRemoved(record->id);
        return ServerResponse::json(
            200, Json{{"preview_token", previewToken(kind, *record)},
                      {"kind", kind},
                      {"record_id", record->id},
                      {"revision", record->revision},
                      {"operation_id", generateUuidV4()},
                      {"blockers", Json::array()},
                      {"warnings", Json::array()},
                      {"cash_operations_count", cashRowsOf(record->id).size()},
                      {"cash_income_amount", moneyJsonReal(income)},
                      {"payment_rows_count", cashRowsOf(record->id).size()},
                      {"financial_reversals_count", closedShiftRowsOf(record->id)},
                      {"financial_root_ids", Json::array()},
                      {"payroll_amount", 0},
                      {"payroll_accrual_reversals_count", 0},
                      {"bonus_reversal_amount", 0},
                      {"client_balance_restore_amount", 0},
                      {"stock_restore_lines", Json::array()},
                      {"lifecycle",
                       {{"classification", "operational"}, {"status", operationMember(record->payload, "status")}}},
                      {"deposit",
                       {{"status", operationMember(record->payload, "deposit_status", "none")},
                        {"amount", operationMember(record->payload, "deposit_amount", 0)}}},
                      {"drawer", drawer}});
    }

    // The record, its children and its cash rows become tombstones; rented
    // bikes are free again.
    // The id of a kept row's reversal, derived from the deletion's operation
    // id so that the same deletion again writes the same row.
    static std::string reversalIdOf(const std::string& operationId, const std::string& name, const std::string& rowId) {
        // The prefix in the name keeps the reversals of a deletion and of an annulment apart even
        // for the same operation and row. When no id can be derived from the operation id, a
        // random one is used so that the reversal is still written; a repeat would then write a
        // new row instead of the same one.
        try {
            return deriveNameBasedUuid(operationId, name + rowId);
        } catch (const std::exception&) {
            return generateUuidV4();
        }
    }

    // Changes the state but does not save, so that the preview can undo it and the execution can
    // save it together with its activity entry. It takes the record as a copy read earlier and
    // writes the record's own tombstone last, after its children and cash rows.
    void removeRecord(const std::string& kind, const StoredEntity& record, const std::string& reason,
                      const std::string& operationId) {
        StandinState& state = context_.state;
        const Instant now = context_.clock.now();
        if (kind == "rental") {
            for (const StoredEntity& item : childrenOf(state, "rental_items", "rental_id", record.id)) {
                const std::optional<StoredEntity> bike =
                    liveEntity(state, "bikes", operationText(item.payload, "bike_id"));
                // Only an unfinished item gives its bike back. The bike of a finished item may
                // already be out on another rental, and setting it to available would offer it
                // twice.
                if (bike && !isFinishedStatus(operationText(item.payload, "status"))) {
                    Json free = bike->payload;
                    free["status"] = "available";
                    state.writeEntity("bikes", bike->id, free, "upsert", now);
                }
                state.writeEntity("rental_items", item.id, item.payload, "delete", now);
            }
        } else {
            for (const char* type : {"repair_services", "repair_parts"}) {
                for (const StoredEntity& line : childrenOf(state, type, "repair_id", record.id)) {
                    state.writeEntity(type, line.id, line.payload, "delete", now);
                }
            }
        }
        // A row of a closed shift stays, as the desk deletes a cash row of a
        // closed shift.
        for (const StoredEntity& row : cashRowsOf(record.id)) {
            // A row outside a closed shift simply goes. A payment of 500 taken in the open shift
            // is deleted; the same payment from a closed shift stays and gets an expense of 500
            // beside it. The reversals written here also name the record, but the loop walks a
            // list made beforehand and does not meet them.
            if (!isOfClosedShift(row)) {
                state.writeEntity("cash_operations", row.id, row.payload, "delete", now);
                continue;
            }
            reverseClosedShiftRow(
                row, record, "operational_deletion",
                reversalIdOf(operationId, "operational_deletion:reversal:", row.id),
                "Удаление записи закрытой смены от " + operationText(row.payload, "date") + ": " + reason);
        }
        state.writeEntity(kind == "rental" ? "rentals" : "repairs", record.id, record.payload, "delete", now);
    }

    // The record's cash rows a deletion keeps and reverses.
    std::size_t closedShiftRowsOf(const std::string& recordId) const {
        std::size_t count = 0;
        for (const StoredEntity& row : cashRowsOf(recordId))
            if (isOfClosedShift(row)) ++count;
        return count;
    }

    // A row without a shift, or with one that is not found, counts as not closed. It is then
    // deleted or cancelled in place instead of being reversed.
    bool isOfClosedShift(const StoredEntity& row) const {
        const std::optional<StoredEntity> shift =
            liveEntity(context_.state, "cash_shifts", operationText(row.payload, "shift_id"));
        return shift && toLowerText(operationText(shift->payload, "status")) == "closed";
    }

    ServerResponse deletionExecute(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        std::string kind;
        const std::optional<StoredEntity> record = deletionTarget(body, kind);
        if (!record) return refusal(404, "operational_record_not_found", "Запись не найдена на сервере.");
        // Rights and life cycle are checked again rather than taken from the preview, since the
        // execution is a request of its own and the record may have been closed or the caller's
        // rights changed in between.
        if (std::optional<ServerResponse> refused = deletionRefusal(call, kind, *record)) return *refused;
        if (operationText(body, "preview_token") != previewToken(kind, *record)) {
            return refusal(409, "operational_delete_preview_stale",
                           "Запись изменилась после просмотра: проверьте заново.");
        }
        // The reason is more than a formality: it goes into the comment of each reversal and into
        // the activity entry, which tell later readers why the money moved.
        if (operationText(body, "reason").empty()) {
            return refusal(422, "operational_delete_reason_required", "Укажите причину удаления.");
        }
        if (std::optional<ServerResponse> refused = keepingClosedShifts([&] {
                removeRecord(kind, *record, operationText(body, "reason"), operationText(body, "operation_id"));
            }))
            return *refused;
        // Written only once the removal stands, and before the save, so the deletion and its trace
        // are saved together. The point still can be read here because the record is a copy taken
        // before the removal.
        recordStandinCallActivity(context_.state, "operational_delete", operationText(body, "operation_id"),
                                  Json{{"point_id", operationText(record->payload, "point_id")},
                                       {"object", kind == "rental" ? "Прокат" : "Ремонт"},
                                       {"reason", operationText(body, "reason")}},
                                  call.account, context_.clock.now());
        context_.state.save();
        return ServerResponse::json(200, Json{{"status", "deleted"},
                                              {"kind", kind},
                                              {"record_id", record->id},
                                              {"operation_id", operationMember(body, "operation_id")}});
    }

    // The rental an annulment request names, or the refusal of the request:
    // the super-administrator only, a rental the server has.
    std::optional<ServerResponse> annulmentTarget(const RouteCall& call, Json& body,
                                                  std::optional<StoredEntity>& rental) const {
        // The role is checked before the body is read, so other callers get the same 403 whichever
        // rental they name. On this path the body and rental passed by reference stay unfilled,
        // and callers must return the refusal without using them.
        if (standinCallerRole(call) != "super_admin") {
            return refusal(403, "operational_delete_section_forbidden",
                           "Аннулировать прокат может только суперадминистратор.");
        }
        body = standinRequestBody(call.request);
        rental = liveEntity(context_.state, "rentals", operationText(body, "rental_id"));
        if (!rental) return refusal(404, "operational_record_not_found", "Прокат не найден на сервере.");
        return std::nullopt;
    }

    ServerResponse annulmentPreview(const RouteCall& call) {
        Json body;
        std::optional<StoredEntity> rental;
        if (std::optional<ServerResponse> refused = annulmentTarget(call, body, rental)) return *refused;
        if (body.value("expected_revision", std::int64_t{0}) != rental->revision) {
            return refusal(409, "operational_record_revision_conflict", "Прокат изменился: обновите данные.");
        }
        // One id serves the rehearsal and the answer. An execution sent with it derives the same
        // reversal ids as the preview did, and a repeat with it writes to those rows again.
        const std::string operationId = generateUuidV4();
        const Json drawer = drawerEffect(*rental, [&] { annulCashRows(*rental, operationId); });
        Json blockers = Json::array();
        if (operationText(operationMember(rental->payload, "annulment", Json::object()), "status") == "annulled") {
            blockers.push_back(Json{{"code", "rental_annulled"}, {"message", "Прокат уже аннулирован."}});
        }
        // Each payment still standing is reversed by one operation.
        std::size_t reversals = 0;
        for (const StoredEntity& row : cashRowsOf(rental->id))
            if (toLowerText(operationText(row.payload, "status")) != "cancelled") ++reversals;
        return ServerResponse::json(200, Json{{"version", "rental_annulment.v1"},
                                              {"record_id", rental->id},
                                              {"revision", rental->revision},
                                              {"operation_id", operationId},
                                              {"preview_token", previewToken("annulment", *rental)},
                                              {"blockers", blockers},
                                              {"warnings", Json::array()},
                                              {"total_amount", operationMember(rental->payload, "total_amount", 0)},
                                              {"paid_amount", operationMember(rental->payload, "paid_amount", 0)},
                                              {"financial_reversals_count", reversals},
                                              {"cash_income_amount", moneyJsonReal(incomeRemoved(rental->id))},
                                              {"drawer", drawer}});
    }

    // The rental's cash rows of the open shift (or of none) cancelled; a row
    // of a closed shift stays and its money goes back in the open shift.
    void annulCashRows(const StoredEntity& rental, const std::string& operationId) {
        // Shared by the preview's rehearsal and the execution, so it leaves saving to the caller.
        // As in removeRecord, the loop walks copies and is not disturbed by the rows it writes.
        StandinState& state = context_.state;
        const Instant now = context_.clock.now();
        for (const StoredEntity& row : cashRowsOf(rental.id)) {
            const std::string status = toLowerText(operationText(row.payload, "status"));
            const std::string kind = operationText(row.payload, "entity_type");
            // Reversal rows are found by cashRowsOf because they carry the rental's id. They must
            // be passed over: annulling a reversal would undo it and count the money in the drawer
            // once more.
            if (status == "cancelled" || status == "canceled" || kind == "rental_annulment" ||
                kind == "operational_deletion")
                continue;
            if (isOfClosedShift(row)) {
                reverseClosedShiftRow(
                    row, rental, "rental_annulment", reversalIdOf(operationId, "rental_annulment:reversal:", row.id),
                    "Аннулирование проката, оплата закрытой смены от " + operationText(row.payload, "date"));
                continue;
            }
            // Unlike a deletion, this keeps the row as a live record with a new status, in keeping
            // with a rental that itself stays on the books.
            Json cancelled = row.payload;
            cancelled["status"] = "cancelled";
            state.writeEntity("cash_operations", row.id, cancelled, "upsert", now);
        }
    }

    // The rental stays, marked annulled; its items end, its bikes are free
    // and its cash rows are annulled (annulCashRows).
    ServerResponse annulmentExecute(const RouteCall& call) {
        Json body;
        std::optional<StoredEntity> rental;
        if (std::optional<ServerResponse> refused = annulmentTarget(call, body, rental)) return *refused;
        if (operationText(body, "preview_token") != previewToken("annulment", *rental)) {
            return refusal(409, "operational_delete_preview_stale",
                           "Прокат изменился после просмотра: проверьте заново.");
        }
        const std::string operationId = operationText(body, "operation_id");
        // Cash comes first because it is the step that can be refused. At this point no item, bike
        // or rental has been touched, so a refusal needs no further undoing.
        if (std::optional<ServerResponse> refused = keepingClosedShifts([&] { annulCashRows(*rental, operationId); }))
            return *refused;
        StandinState& state = context_.state;
        const Instant now = context_.clock.now();
        const std::string at = now.toUtc().toIso8601();
        for (const StoredEntity& item : childrenOf(state, "rental_items", "rental_id", rental->id)) {
            Json row = item.payload;
            // Must be read before the status is overwritten on the next line. Afterwards each item
            // would look cancelled, and there would be no telling which bikes were still out.
            const bool open = !isFinishedStatus(operationText(row, "status"));
            row["status"] = "cancelled";
            state.writeEntity("rental_items", item.id, row, "upsert", now);
            const std::optional<StoredEntity> bike = liveEntity(state, "bikes", operationText(item.payload, "bike_id"));
            // An item that had ended earlier is marked cancelled too, but its bike is left alone,
            // because it may have been rented out again since.
            if (open && bike) {
                Json free = bike->payload;
                free["status"] = "available";
                state.writeEntity("bikes", bike->id, free, "upsert", now);
            }
        }
        // Works on a copy of the payload and adds the annulment block beside the existing fields.
        // The rental's own status and amounts stay as they were, so the annulment is recognised by
        // annulment.status, which is what the preview looks at for its blocker.
        Json annulled = rental->payload;
        annulled["annulment"] = Json{{"status", "annulled"},
                                     {"operation_id", operationId},
                                     {"reason_code", operationMember(body, "reason_code")},
                                     {"comment", operationMember(body, "comment")},
                                     {"annulled_at", at}};
        state.writeEntity("rentals", rental->id, annulled, "upsert", now);
        recordStandinCallActivity(
            state, "rental_annulment", operationId,
            Json{{"point_id", operationText(rental->payload, "point_id")}, {"comment", operationText(body, "comment")}},
            call.account, now);
        // A single save at the end covers cash, items, bikes, rental and activity entry, so the
        // saved state does not hold an annulment that is only half done.
        state.save();
        return ServerResponse::json(
            200, Json{{"status", "annulled"}, {"operation_id", operationId}, {"record_id", rental->id}});
    }

    StandinRouteContext& context_;
};

}  // namespace

void addRentalReads(StandinRouteTable& table, StandinRouteContext& context) {
    // The handlers hold a bare pointer to this object, so it is handed to the table, which keeps
    // it alive alongside them. Install has to come before the move, since the pointer here is
    // empty afterwards; the object itself does not move, so the captured address stays valid.
    auto reads = std::make_shared<RentalReads>(context);
    reads->install(table);
    table.keep(std::move(reads));
}

}  // namespace nurv::standin
