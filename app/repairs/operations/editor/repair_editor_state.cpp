/*
 * Fills, recalculates and reads back the fields of the repair form. A stored repair goes from its
 * id lists, or failing those its free text, to quantity maps, then to a labour and parts split,
 * and from there into the amount texts. A later change of a quantity, an amount or the point
 * updates the state and lets the dependent amounts follow. The edited marks decide which amount
 * leads and which follows, so code that writes a field has to keep its mark right. Amounts are
 * held as typed text and parsed again for each calculation, so a field may hold something that
 * does not read as money.
 */
#include "repairs/operations/editor/repair_editor_state.h"

#include "cache/records/projections/repair_projection.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/employee_points.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "session/scope/point_scope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace nurv {

namespace {

// The editor counts a line as a server's list or text is read.
constexpr std::int64_t kRepairEditorMaxCount = kRepairLineMaxCount;

// Catalogue names go into a pattern as literal text: "Шина (12.5)" must become "Шина \(12\.5\)".
// Left as it is, an unpaired bracket in a name would make std::regex throw. Working byte by byte
// is fine for UTF-8, because these ASCII characters do not occur inside a multi-byte letter.
std::string repairEditorRegexEscape(const std::string& text) {
    static const std::string special = R"(\^$.|?*+()[]{}/)";
    std::string out;
    for (const char c : text) {
        if (special.find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The count written next to the name ("name x 2" first, then "2 x name"),
// at most kRepairEditorMaxCount: the text is the server's.
std::int64_t repairEditorCountNear(const std::string& text, const std::string& name) {
    const std::string escaped = repairEditorRegexEscape(name);
    std::smatch match;
    // Both patterns expect normalised text, where the Cyrillic "х" has already become "x"; a raw
    // "камера х 2" would not match here.
    const std::regex after(escaped + R"(\s*[x*]\s*(\d+))");
    const std::regex before(R"((\d+)\s*[x*]\s*)" + escaped);
    std::string digits;
    if (std::regex_search(text, match, after))
        digits = match[1].str();
    else if (std::regex_search(text, match, before))
        digits = match[1].str();
    // Leading zeros are skipped so that "0002" is judged by its one significant digit. With no
    // digits found, or only zeros, the name still stands in the text and counts once.
    const std::size_t significant = digits.find_first_not_of('0');
    if (significant == std::string::npos) return 1;
    // The length is tested before the conversion because std::stoll throws on a number too long
    // for it. Nine significant digits always fit; ten or more are over the cap anyway.
    if (digits.size() - significant > 9) return kRepairEditorMaxCount;
    return std::min<std::int64_t>(std::stoll(digits), kRepairEditorMaxCount);
}

// Looks for each catalogue name in the normalised text and maps the entry's id to the count beside
// it. The catalogue comes by value, so sorting it here leaves the caller's list in its own order.
// Blank text gives an empty map, which callers read as "nothing recorded".
template <typename Record>
RepairQuantities repairEditorInfer(std::vector<Record> catalog, const std::string& rawText) {
    RepairQuantities counts;
    const std::string text = normalizeMatchText(rawText);
    if (text.empty()) return counts;
    std::stable_sort(catalog.begin(), catalog.end(),
                     [](const Record& a, const Record& b) { return a.name.size() > b.name.size(); });
    for (const Record& entry : catalog) {
        if (entry.id <= 0) continue;
        const std::string name = normalizeMatchText(entry.name);
        // Very short names would turn up inside unrelated words. The length is taken in code
        // points, since a Cyrillic letter is two bytes and a two-letter name would otherwise pass
        // as four.
        if (codePointCount(name) < 3 || text.find(name) == std::string::npos) continue;
        counts[entry.id] = repairEditorCountNear(text, name);
    }
    return counts;
}

// The lower bound is applied last, so a negative upper limit still gives 0: n = 5 with high = -1
// becomes -1 and then 0.
std::int64_t repairEditorClamp(std::int64_t n, std::int64_t high) {
    return std::max<std::int64_t>(0, std::min(n, high));
}

// A missing date and a blank one both mean "no date", so blank text does not reach the parser.
std::optional<Instant> repairEditorDate(const std::optional<std::string>& text) {
    if (!text || trimText(*text).empty()) return std::nullopt;
    return parseFlexibleDate(std::string_view(*text));
}

}  // namespace

// The catalogue name and the searched text must both pass through here, or they will not meet. The
// letter is replaced inside ordinary words too, which does no harm as long as both sides are
// treated alike.
std::string normalizeMatchText(const std::string& text) {
    std::string lower = toLowerText(text);
    std::string replaced;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // "х" is D1 85 in UTF-8; its upper-case form was lowered above.
        if (i + 1 < lower.size() && static_cast<unsigned char>(lower[i]) == 0xD1 &&
            static_cast<unsigned char>(lower[i + 1]) == 0x85) {
            replaced.push_back('x');
            ++i;
        } else {
            replaced.push_back(lower[i]);
        }
    }
    return joinTexts(splitAtWhiteSpace(replaced), " ");
}

// An empty editor list means the workspace list is offered instead. The result refers to a list
// owned elsewhere, so do not keep it across a change of that list.
const std::vector<PartStockRecord>& editorPartsCatalog(const RepairEditorModel& model) {
    return model.state.editorParts.empty() ? model.workspaceParts : model.state.editorParts;
}

RepairQuantities inferPartQuantitiesFromText(const RepairEditorModel& model, const RepairRecord& repair) {
    return repairEditorInfer(editorPartsCatalog(model), repair.service_names);
}

RepairQuantities inferServiceQuantitiesFromText(const RepairEditorModel& model, const RepairRecord& repair) {
    return repairEditorInfer(model.services, repair.service_names);
}

// The sources are tried from the most exact to the least, and the first that yields anything wins
// outright; they are not merged. Text is searched only when neither id list gives a count.
RepairQuantities repairServiceQuantities(const RepairEditorModel& model, const RepairRecord& repair) {
    RepairQuantities counts = countIdList(repair.services_ids);
    if (counts.empty()) counts = countIdList(repair.service_ids);
    if (counts.empty()) counts = inferServiceQuantitiesFromText(model, repair);
    return counts;
}

RepairQuantities repairPartQuantities(const RepairEditorModel& model, const RepairRecord& repair) {
    RepairQuantities counts = countIdList(repair.parts_ids);
    if (counts.empty()) counts = inferPartQuantitiesFromText(model, repair);
    return counts;
}

// Walks the catalogue rather than the map, so a quantity whose part is not listed adds nothing to
// the sum. Two at 350 and one at 120 give 820.
Money partsCostOf(const RepairEditorModel& model, const RepairQuantities& quantities) {
    Money sum;
    for (const PartStockRecord& part : editorPartsCatalog(model)) {
        const auto it = quantities.find(part.id);
        if (it != quantities.end()) sum += part.selling_price.times(it->second);
    }
    return sum;
}

Money servicesCostOf(const RepairEditorModel& model, const RepairQuantities& quantities) {
    Money sum;
    for (const ServiceRecord& service : model.services) {
        const auto it = quantities.find(service.id);
        if (it != quantities.end()) sum += service.price.times(it->second);
    }
    return sum;
}

// Without an explicit split the parts are priced from the catalogue and labour is what remains of
// the price: price 1500 with parts 600 leaves 900. With parts at 1800 labour stops at 0, and the
// two together then exceed the stored price.
RepairAmountSplit repairAmountSplit(const RepairEditorModel& model, const RepairRecord& repair) {
    const Money computedParts = partsCostOf(model, repairPartQuantities(model, repair));
    const Money price = repair.price;
    RepairAmountSplit split;
    if (!repair.amount_split_explicit) {
        split.parts = computedParts;
        split.labour = std::max(Money(), price - split.parts);
        return split;
    }
    // In an explicit split each stored figure counts only when above 0; otherwise it is derived as
    // above. Stored parts 0 and labour 700, with catalogue parts at 300, give 300 and 700 whatever
    // the price is.
    const Money storedParts = repair.parts_amount;
    const Money storedLabour = repair.labor_amount;
    split.parts = storedParts.isPositive() ? storedParts : computedParts;
    split.labour = storedLabour.isPositive() ? storedLabour : std::max(Money(), price - split.parts);
    return split;
}

std::string formatEditorAmount(Money value) {
    if (!value.isPositive()) return "0";
    // 150000 kopecks show as "1500", while 150050 keep their two decimals.
    if (value.kopecks() % 100 == 0) return std::to_string(value.kopecks() / 100);
    return formatMoneyTwoDecimals(value);
}

std::optional<Money> parseAmountField(const std::string& text) {
    if (trimText(text).empty()) return Money();
    if (typedNonNegativeMoneyRefusal(text)) return std::nullopt;
    return readTypedAmount(text);
}

namespace {

// A blank field passes because parseAmountField reads it as 0; the two must agree, or a field
// would be refused and still counted.
std::optional<std::string> repairAmountRefusal(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    return typedNonNegativeMoneyRefusal(text);
}

}  // namespace

RepairAmountRefusals repairAmountRefusals(const RepairEditorState& state, bool paidShown) {
    RepairAmountRefusals refusals;
    refusals.labour = repairAmountRefusal(state.laborAmountText);
    refusals.parts = repairAmountRefusal(state.partsAmountText);
    if (state.totalEdited) refusals.total = repairAmountRefusal(state.totalAmountText);
    if (paidShown) refusals.paid = typedNonNegativeMoneyRefusal(state.paidAmountText);
    return refusals;
}

// Meant for a form that has a refusal: with none, the last message would come back all the same.
// The paid field is left out of the check.
std::string repairAmountsRefusalText(const RepairEditorState& state) {
    const RepairAmountRefusals refusals = repairAmountRefusals(state, false);
    // Refusals are recognised by their exact wording, so the texts compared below must stay equal
    // to those typedNonNegativeMoneyRefusal returns. When fields are refused for different
    // reasons, the too-large message comes before the negative one.
    const auto told = [&refusals](const std::string& text) {
        return refusals.labour == text || refusals.parts == text || refusals.total == text;
    };
    if (told(kTypedMoneyTooLargeText)) return kTypedMoneyTooLargeText;
    if (told("Сумма не может быть отрицательной.")) return "Суммы ремонта не могут быть отрицательными.";
    return amountInDigitsText("Введите суммы ремонта");
}

namespace {

// The sum or difference of two amount fields; none while either does not
// read.
std::optional<Money> fieldsSum(const std::string& a, const std::string& b) {
    const std::optional<Money> x = parseAmountField(a);
    const std::optional<Money> y = parseAmountField(b);
    if (!x || !y) return std::nullopt;
    return *x + *y;
}

// What the total leaves for labour, never below 0: 1000 less 300 gives 700, and 200 less 300 gives
// 0.
std::optional<Money> fieldsRest(const std::string& total, const std::string& parts) {
    const std::optional<Money> x = parseAmountField(total);
    const std::optional<Money> y = parseAmountField(parts);
    if (!x || !y) return std::nullopt;
    return std::max(Money(), *x - *y);
}

// A field that follows the others shows no figure while one of them is
// refused.
std::string followingAmountText(const std::optional<Money>& amount) {
    return amount ? formatEditorAmount(*amount) : std::string();
}

}  // namespace

// The state's own parts list is not touched but is read below for names and prices, so it has to
// be in place before this call.
void selectRepairIntoEditor(RepairEditorModel& model, const RepairRecord& repair, std::optional<RentalPoint> point,
                            bool compositionLoading, const Json* storedPayload) {
    RepairEditorState& s = model.state;
    model.selectedRepair = repair;
    model.repairPoint = std::move(point);
    s.selectedClient.reset();
    s.masterEmployeeId = repair.employee_id;
    s.bikeText = repair.bike_name;
    s.descriptionText = repair.description;
    // The object test comes first because a lookup by key needs an object. A payload without a
    // problem text gives an empty comment instead of keeping the record's description.
    if (storedPayload != nullptr && storedPayload->is_object()) {
        const Json problem = storedPayload->value("problem_description", Json());
        s.descriptionText = problem.is_string() ? stripRepairPriceAudit(problem.get<std::string>()) : std::string();
    }
    // Copied only after the source of the comment is settled, so a comparison shows the user's
    // change and not the switch of source.
    s.loadedDescriptionText = s.descriptionText;
    s.serviceQuantities = repairServiceQuantities(model, repair);
    s.partQuantities = repairPartQuantities(model, repair);
    const RepairAmountSplit split = repairAmountSplit(model, repair);
    s.laborAmountText = formatEditorAmount(split.labour);
    s.partsAmountText = formatEditorAmount(split.parts);
    // The total is the sum of the split, not the stored price, so the three fields agree from the
    // start. Price 1500 with parts at 1800 shows 1800.
    s.totalAmountText = formatEditorAmount(split.labour + split.parts);
    s.paidAmountText = formatEditorAmount(repair.paid_amount);
    s.paymentMethodLabel = normalizePaymentMethodLabel(repair.payment_type);
    s.paymentStatus = trimText(repair.payment_status).empty() ? std::string("unpaid") : repair.payment_status;
    s.acceptedAt = repairEditorDate(repair.created_at);
    s.acceptedAtTouched = false;
    s.closedAt = repairEditorDate(repair.closed_at);
    s.closedAtTouched = false;
    // With these marks clear, an empty selection is checked against the stored repair instead of
    // being taken as the user's choice.
    s.servicesEdited = s.partsEdited = s.laborAmountEdited = s.partsAmountEdited = s.totalEdited = s.paidAmountEdited =
        false;
    s.loadedPaymentComposition.reset();
    s.editedPaymentComposition.reset();
    s.paymentCompositionLoading = compositionLoading;
    s.paymentCompositionEdited = false;
    s.paymentCompositionMessage.reset();
    s.pendingRepairId.reset();
    s.pendingOperationId.reset();
    s.pendingOccurredAt.reset();
}

void resetRepairEditorState(RepairEditorModel& model, std::optional<RentalPoint> point,
                            std::optional<std::int64_t> master, Instant now) {
    // Taken before the state is replaced, because a fresh state starts at generation 0 and the
    // number must go on rising. The replacement also empties the editor's parts list, so the
    // catalogue falls back to the workspace one.
    const std::int64_t generation = model.state.editorGeneration + 1;
    model.state = RepairEditorState();
    model.state.editorGeneration = generation;
    model.state.masterEmployeeId = master;
    model.state.acceptedAt = now;
    model.state.acceptedAtTouched = true;
    model.state.acceptedAtProposed = true;
    model.selectedRepair.reset();
    model.repairPoint = std::move(point);
}

void recalculateRepairEditorAmounts(RepairEditorModel& model) {
    RepairEditorState& s = model.state;
    const Money works = servicesCostOf(model, s.serviceQuantities);
    const Money parts = partsCostOf(model, s.partQuantities);
    // Only an administrator's typed amounts survive a recalculation; for anyone else labour and
    // parts go back to the catalogue sums.
    if (!model.administrator || !s.laborAmountEdited) s.laborAmountText = formatEditorAmount(works);
    if (!model.administrator || !s.partsAmountEdited) s.partsAmountText = formatEditorAmount(parts);
    if (!s.totalEdited) {
        s.totalAmountText = followingAmountText(fieldsSum(s.laborAmountText, s.partsAmountText));
    } else {
        // A typed total stays put and labour takes up the difference, replacing the figure set
        // just above. Total 2000 with parts at 600 gives labour 1400.
        s.laborAmountText = followingAmountText(fieldsRest(s.totalAmountText, s.partsAmountText));
        s.laborAmountEdited = true;
    }
}

void changeRepairServiceQuantity(RepairEditorModel& model, std::int64_t serviceId, std::int64_t count) {
    if (serviceId <= 0) return;
    const std::int64_t n = repairEditorClamp(count, kRepairEditorMaxCount);
    model.state.servicesEdited = true;
    // A zero count is erased, not stored, so that a removed service leaves no entry behind.
    if (n > 0)
        model.state.serviceQuantities[serviceId] = n;
    else
        model.state.serviceQuantities.erase(serviceId);
    recalculateRepairEditorAmounts(model);
}

void changeRepairPartQuantity(RepairEditorModel& model, const PartStockRecord& part, std::int64_t count) {
    if (part.id <= 0) return;
    // The stock comes from the part passed in, not from a catalogue lookup. With 3 in stock, a
    // request for 5 becomes 3 unless the user is an administrator.
    const std::int64_t limit = model.administrator ? kRepairEditorMaxCount : std::max<std::int64_t>(0, part.quantity);
    const std::int64_t n = repairEditorClamp(count, limit);
    model.state.partsEdited = true;
    if (n > 0)
        model.state.partQuantities[part.id] = n;
    else
        model.state.partQuantities.erase(part.id);
    recalculateRepairEditorAmounts(model);
}

// Whichever of labour and total was typed last leads, and the other follows. From labour 500 and
// parts 300, typing total 1000 makes labour 700; typing parts 400 then makes it 600; typing labour
// 200 hands the lead back and the total becomes 600.
void repairAmountEdited(RepairEditorModel& model, RepairAmountField field, const std::string& text) {
    RepairEditorState& s = model.state;
    const auto totalFollows = [&s] {
        s.totalAmountText = followingAmountText(fieldsSum(s.laborAmountText, s.partsAmountText));
    };
    const auto labourFollows = [&s] {
        s.laborAmountText = followingAmountText(fieldsRest(s.totalAmountText, s.partsAmountText));
        s.laborAmountEdited = true;
    };
    switch (field) {
        case RepairAmountField::labour:
            s.laborAmountText = text;
            s.laborAmountEdited = true;
            s.totalEdited = false;
            totalFollows();
            break;
        case RepairAmountField::parts:
            s.partsAmountText = text;
            s.partsAmountEdited = true;
            if (s.totalEdited)
                labourFollows();
            else
                totalFollows();
            break;
        case RepairAmountField::total:
            s.totalAmountText = text;
            s.totalEdited = true;
            // Labour is derived from the total text, so the new text has to be stored first.
            labourFollows();
            break;
    }
}

// Without a point no parts are removed, but the master is cleared, since there is no point to
// check them against.
std::optional<std::string> changeRepairEditorPoint(RepairEditorModel& model, std::optional<RentalPoint> point) {
    model.repairPoint = point;
    std::optional<std::string> notice;
    RepairEditorState& s = model.state;
    if (point) {
        bool removed = false;
        // Goes through the catalogue because only there is a part's point name known; erasing from
        // the map then does not disturb the loop.
        for (const PartStockRecord& part : editorPartsCatalog(model)) {
            const auto it = s.partQuantities.find(part.id);
            if (it == s.partQuantities.end() || it->second < 1) continue;
            if (sameNormalisedName(part.point_name, point->name)) continue;
            s.partQuantities.erase(it);
            removed = true;
        }
        if (removed) {
            // Marks the removal as a deliberate edit, so that areEditorPartsKnown accepts a
            // selection left empty by it.
            s.partsEdited = true;
            notice = "Точка ремонта изменена. Запчасти со старой точки убраны.";
        }
    }
    bool keepMaster = false;
    if (point && s.masterEmployeeId) {
        for (const EmployeeRecord& employee : model.employees)
            if (employee.id == *s.masterEmployeeId) keepMaster = employeeWorksAtPoint(&employee, &*point);
    }
    if (!keepMaster) s.masterEmployeeId.reset();
    // Comes after the removal so that the sums no longer include the parts taken out.
    recalculateRepairEditorAmounts(model);
    return notice;
}

std::vector<ServiceRecord> selectedEditorServices(const RepairEditorModel& model) {
    std::vector<ServiceRecord> out;
    for (const ServiceRecord& service : model.services) {
        const auto it = model.state.serviceQuantities.find(service.id);
        if (it == model.state.serviceQuantities.end()) continue;
        for (std::int64_t i = 0; i < it->second; ++i) out.push_back(service);
    }
    return out;
}

std::vector<PartStockRecord> selectedEditorParts(const RepairEditorModel& model) {
    std::vector<PartStockRecord> out;
    for (const PartStockRecord& part : editorPartsCatalog(model)) {
        const auto it = model.state.partQuantities.find(part.id);
        if (it != model.state.partQuantities.end() && it->second > 0) out.push_back(part);
    }
    return out;
}

// Any service text counts as a record, even when nothing in it matches the catalogue.
bool repairHasRecordedServices(const RepairRecord& repair) {
    return !trimText(repair.service_names).empty() || !countIdList(repair.services_ids).empty() ||
           !countIdList(repair.service_ids).empty();
}

// Stricter than the test for services: the text may describe works alone, so it counts for parts
// only when a catalogue part is found in it.
bool repairHasRecordedParts(const RepairEditorModel& model, const RepairRecord& repair) {
    if (!countIdList(repair.parts_ids).empty()) return true;
    return !inferPartQuantitiesFromText(model, repair).empty();
}

// selectedEditorServices leaves out ids the catalogue lacks. An untouched repair whose only
// service is id 17, absent from the list, therefore gives an empty selection and false here; after
// an edit the same empty selection is the user's own choice.
bool areEditorServicesKnown(const RepairEditorModel& model, const std::vector<ServiceRecord>& selected) {
    if (!model.selectedRepair || model.state.servicesEdited || !selected.empty()) return true;
    return !repairHasRecordedServices(*model.selectedRepair);
}

bool areEditorPartsKnown(const RepairEditorModel& model, const std::vector<PartStockRecord>& selected) {
    if (!model.selectedRepair || model.state.partsEdited || !selected.empty()) return true;
    return !repairHasRecordedParts(model, *model.selectedRepair);
}

}  // namespace nurv
