/*
 * Turns one queued payload into a title, a details line, a kind and a record id.
 * describeLocalChange first narrows the payload to the wanted record through findRecordInPayload,
 * then picks one describer by kind; the describer fills the title by reference and returns the
 * details. Their parts go through join, so a missing, null or oddly typed field shortens the text
 * and fails nothing. Nothing is kept between calls except constant tables, and a found record is a
 * pointer into the caller's payload, valid only while that payload lives.
 */
#include "shell/changes/local_change_description.h"

#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "ui/status_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace nurv {
namespace {

// Plain substring search, so a stem such as "брон" finds "бронь" as well as "брони".
bool containsWord(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// A value as text, trimmed; none gives empty.
std::string textOf(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    if (value == nullptr || value->is_null()) return {};
    if (value->is_string()) return trimText(value->get<std::string>());
    // An id sent as the number 42 and one sent as the text "42" both read "42", which is what lets
    // ids be compared as text.
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number() || value->is_boolean()) return value->dump();
    // Arrays and objects have no one-line text and count as empty.
    return {};
}

// Blank parts are dropped before the separator is added, so {"Смена закрыта", "", "Центр"} gives
// "Смена закрыта · Центр" with no doubled dot. Callers can pass optional parts without checking
// them.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& raw : parts) {
        const std::string part = trimText(raw);
        if (part.empty()) continue;
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

// Asks only whether a non-null value is there, not whether it can be read: an empty text counts as
// present.
bool present(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    return value != nullptr && !value->is_null();
}

// A number, or a text with "," or "." read as one (readTypedDecimal), to
// the kopeck (held at the bound); anything else empty.
std::string money(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    if (value == nullptr) return {};
    std::optional<double> stated;
    if (value->is_number()) {
        stated = value->get<double>();
    } else if (value->is_string()) {
        stated = readTypedDecimal(value->get<std::string>(), kRoundedFractionDigits);
    }
    // A value that could not be read, or is not finite, ends here as empty text and never reaches
    // Money::fromRoubles.
    if (!stated || !std::isfinite(*stated)) return {};
    return formatRublesExact(Money::fromRoubles(*stated));
}

// The first key with a non-null value decides, even when that value is not an amount: {"amount":
// [], "price": 300} gives empty text, not 300. A zero amount also stops the search.
std::string firstMoney(const Json& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (present(map, key)) return money(map, key);
    }
    return {};
}

// Unlike firstMoney, this moves past blank values: with "client_name" set to " " the next key is
// tried.
std::string firstText(const Json& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (std::string text = textOf(map, key); !text.empty()) return text;
    }
    return {};
}

// Stops at the first non-null key as firstMoney does, so an empty "payment_type_display" still
// hides "payment_type".
std::string firstPresentMethod(const Json& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (present(map, key)) return paymentMethodWord(textOf(map, key));
    }
    return {};
}

std::string idText(const Json& map) { return textOf(map, "id"); }

// Depth-first search that returns the first match. Only objects standing directly in an array are
// compared by id; an object held as a plain member is searched but not compared. For id "7",
// {"rentals": [{"id": 7}]} matches and {"rental": {"id": 7}} does not.
bool searchRecord(const Json& value, const std::string& id, PayloadRecordMatch& match) {
    if (!value.is_object()) return false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Json& child = it.value();
        if (child.is_object()) {
            if (searchRecord(child, id, match)) return true;
        } else if (child.is_array()) {
            for (const Json& item : child) {
                if (item.is_object() && idText(item) == id) {
                    // The match points at the element inside the payload, without a copy. The flag
                    // looks at the name of the array that directly holds the element, whatever
                    // lies above it.
                    match = {&item, it.key() == "cash_entries"};
                    return true;
                }
                // The element itself was tested first; now its own members are searched. An
                // element that is not an object returns false at once, so arrays nested straight
                // in arrays are not entered.
                if (searchRecord(item, id, match)) return true;
            }
        }
    }
    return false;
}

// Prints the fields as they are, for example "05.03.2024 09:07"; the caller converts to local time
// beforehand.
std::string momentText(const Instant& local) {
    const CalendarFields f = local.fields();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%d %02d:%02d", f.day, f.month, f.year, f.hour, f.minute);
    return buffer;
}

std::string describeCashOperation(const Json& p, const std::string& pointName, std::string& title) {
    const std::string type = normalizedKey(textOf(p, "type"));
    // The first word of the title carries meaning beyond display: nextEntries in
    // record_local_changes.cpp files an entry as expense when its title starts with "Расход" and
    // as income otherwise. Changing this word or its place in the title needs a change there too.
    const std::string kind = type == "expense" ? "Расход" : type == "income" ? "Доход" : "Кассовая операция";
    title = join({kind, textOf(p, "category"), money(p, "amount")});
    return join({firstPresentMethod(p, {"payment_type_display", "payment_type", "payment_method"}),
                 firstText(p, {"employee_name", "actor_name"}), pointName, textOf(p, "comment")});
}

std::string describeShift(const Json& p, const std::string& pointName, std::string& title) {
    const std::string status = normalizedKey(textOf(p, "status"));
    // Both "open" and "active" mean an opened shift; a missing or unknown status reads as a
    // changed one.
    const std::string head = status == "closed"                       ? "Смена закрыта"
                             : status == "open" || status == "active" ? "Смена открыта"
                                                                      : "Смена изменена";
    title = join({head, textOf(p, "employee_name"), pointName});
    std::string cash;
    // One known amount is enough to show the cash part, and the other side becomes a dash: a shift
    // with only an opening amount ends in "→ —". With neither amount the part is left out.
    if (present(p, "opening_cash_amount") || present(p, "closing_cash_amount")) {
        const std::string opening = money(p, "opening_cash_amount");
        const std::string closing = money(p, "closing_cash_amount");
        cash = "Касса: " + (opening.empty() ? "—" : opening) + " → " + (closing.empty() ? "—" : closing);
    }
    const std::string expected = present(p, "cash_expected") ? "ожидалось " + money(p, "cash_expected") : "";
    return join({cash, expected});
}

std::string describeBusinessOperation(const Json& p, const std::string& pointName, std::string& title) {
    static const std::map<std::string, std::string> labels = {
        {"rental_create", "Создание проката"}, {"rental_update", "Изменение проката"},
        {"rental_close", "Закрытие проката"},  {"rental_partial_close", "Частичное закрытие проката"},
        {"repair_create", "Создание ремонта"}, {"repair_update", "Изменение ремонта"},
        {"repair_issue", "Выдача ремонта"},
    };
    const std::string kind = normalizedKey(textOf(p, "kind"));
    std::string label = "Бизнес-операция";
    if (auto it = labels.find(kind); it != labels.end()) {
        label = it->second;
    } else if (!kind.empty()) {
        label = kind;
        std::replace(label.begin(), label.end(), '_', ' ');
    }
    // The order of the keys is the preference: the total hides the paid amount when both are
    // present.
    title = join({label, firstMoney(p, {"total_amount", "paid_amount", "amount"})});
    return join({paymentMethodWord(textOf(p, "payment_method")), textOf(p, "employee_name"), pointName});
}

std::string describeBooking(const Json& p, const std::string& pointName, const std::string& clientName,
                            const std::vector<std::string>& bikeNames, std::string& title) {
    // The name the caller looked up wins over the names written in the payload, which serve only
    // when it is blank.
    std::string client = trimText(clientName);
    if (client.empty()) client = firstText(p, {"client_name", "customer_name"});
    std::vector<std::string> bikes;
    for (const std::string& raw : bikeNames) {
        const std::string name = trimText(raw);
        // Bikes are listed by name in the order given, each name once, and blank names are
        // skipped: "Город", "", "Город", "Горный" gives "Город, Горный".
        if (!name.empty() && std::find(bikes.begin(), bikes.end(), name) == bikes.end()) bikes.push_back(name);
    }
    std::string bikeText;
    for (const std::string& name : bikes) bikeText += (bikeText.empty() ? "" : ", ") + name;
    title = join({client.empty() ? std::string("Бронь") : "Бронь: " + client, bikeText});
    const std::string status = textOf(p, "status");
    const std::string paymentStatus = textOf(p, "payment_status");
    // The prepayment is shown only when "total_amount" is missing or null. Empty statuses are left
    // out here instead of being passed on to the label lookup.
    return join({pointName, formatChangePeriod(p), status.empty() ? "" : localChangeStatusText(status, "booking"),
                 present(p, "total_amount") ? money(p, "total_amount") : money(p, "prepayment_amount"),
                 paymentStatus.empty() ? "" : localChangeStatusText(paymentStatus, "payment"),
                 paymentMethodWord(textOf(p, "payment_method")), textOf(p, "comment")});
}

std::string describeGeneric(const std::string& kind, const Json& p, const std::string& pointName, std::string& title) {
    // Maps the plural entity type to the domain name used for status labels. A type not listed
    // gets no domain, and its status takes the general words of localChangeStatusText.
    static const std::map<std::string, std::string> domains = {
        {"rentals", "rental"}, {"repairs", "repair"}, {"bookings", "booking"}, {"inventory", "inventory"}};
    static const std::map<std::string, std::string> nouns = {{"repairs", "Ремонт"},      {"rentals", "Прокат"},
                                                             {"bookings", "Бронь"},      {"clients", "Клиент"},
                                                             {"inventory", "Велосипед"}, {"employees", "Сотрудник"}};
    const std::string name = firstText(p, {"name", "client_name", "customer_name", "inventory_name", "bike_name",
                                           "employee_name", "fullname", "username"});
    const std::string status = textOf(p, "status");
    std::optional<std::string> domain;
    if (auto it = domains.find(kind); it != domains.end()) domain = it->second;
    title = join({name, firstMoney(p, {"amount", "price", "total_price"}),
                  status.empty() ? "" : localChangeStatusText(status, domain)});
    // The noun stands in only when name, amount and status all came out empty; a client with just
    // a comment is titled "Клиент" and the comment goes to the details.
    if (title.empty()) {
        auto it = nouns.find(kind);
        title = it != nouns.end() ? it->second : "Изменение данных";
    }
    return join({firstText(p, {"comment", "description", "reason"}), pointName});
}

}  // namespace

std::vector<std::string> sectionEntityTypes(const std::string& areaWord) {
    const std::string word = normalizedKey(areaWord);
    struct Line {
        std::vector<const char*> words;
        std::vector<std::string> types;
    };
    // The order of the rows matters, since the first row with a matching stem wins. "кассовые
    // смены" gives only shifts because "смен" stands before "касс", and a report on rentals gives
    // only rentals because "прокат" stands before "отчет".
    static const std::vector<Line> lines = {
        {{"клиент"}, {"clients"}},
        {{"брон"}, {"bookings"}},
        {{"прокат"}, {"rentals"}},
        {{"ремонт"}, {"repairs"}},
        {{"услуг"}, {"services"}},
        {{"запчаст"}, {"parts"}},
        {{"инвентар", "велосип"}, {"inventory"}},
        {{"сотруд"}, {"employees"}},
        {{"польз"}, {"users"}},
        {{"смен"}, {"shifts"}},
        {{"доход"}, {"income"}},
        {{"расход"}, {"expense"}},
        {{"касс"}, {"income", "expense", "shifts"}},
        {{"отчет"}, {"income", "expense", "rentals", "repairs"}},
    };
    for (const Line& line : lines) {
        for (const char* w : line.words) {
            if (containsWord(word, w)) return line.types;
        }
    }
    // An empty or unknown word gives an empty list, which the queue readers take as no filter by
    // type, not as no rows.
    return {};
}

std::vector<std::string> expandEntityTypes(const std::vector<std::string>& types) {
    std::vector<std::string> out;
    // Keeps the first place of each type: income, expense, shifts becomes income, cash_operations,
    // expense, shifts, cash_shifts, with cash_operations added once. An empty list stays empty and
    // so still means every type.
    auto add = [&out](const std::string& type) {
        if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
    };
    for (const std::string& type : types) {
        add(type);
        if (type == "income" || type == "expense") add("cash_operations");
        if (type == "shifts") add("cash_shifts");
    }
    return out;
}

// Uses the same stem as the first row of sectionEntityTypes, so a word accepted here also yields
// "clients" there. collectRecordLocalChanges adds the photo uploads on this answer.
bool isClientsSection(const std::string& areaWord) { return containsWord(normalizedKey(areaWord), "клиент"); }

// An item lacking either id is ignored, so an empty object may be passed. The set keeps a bike
// once even when the same item is read from two tables.
void addBookingItemBike(std::map<std::string, std::set<std::string>>& bikesByBooking, const Json& bookingItem) {
    const std::string booking = textOf(bookingItem, "booking_id");
    const std::string bike = textOf(bookingItem, "bike_id");
    if (!booking.empty() && !bike.empty()) bikesByBooking[booking].insert(bike);
}

PayloadRecordMatch findRecordInPayload(const Json& payload, const std::string& recordId) {
    PayloadRecordMatch match;
    // An empty id must stop here: records without an id read as empty text too, and the first of
    // them would match.
    if (recordId.empty() || !payload.is_object()) return match;
    // The payload itself is tested before its nested arrays, so it wins over an inner record with
    // the same id.
    if (idText(payload) == recordId) return {&payload, false};
    searchRecord(payload, recordId, match);
    return match;
}

std::string localChangeStatusText(const std::string& value, const std::optional<std::string>& domain) {
    const std::string key = normalizedKey(value);
    static const std::vector<std::pair<std::vector<const char*>, const char*>> words = {
        {{"active", "open"}, "Активно"},
        {{"closed"}, "Закрыто"},
        {{"paid"}, "Оплачено"},
        {{"unpaid"}, "Не оплачено"},
        {{"reserved"}, "Забронировано"},
        {{"activated"}, "Выдано в прокат"},
        {{"cancelled", "canceled"}, "Отменено"},
        {{"no_show"}, "Клиент не пришёл"},
        {{"late"}, "Клиент опаздывает"},
        {{"payment_pending"}, "Ожидает оплаты"},
    };
    // A status outside the table is shown exactly as it came.
    std::string text = value;
    for (const auto& [keys, label] : words) {
        // Whole keys are compared, not parts of them: "unpaid" must not take the word for "paid".
        if (std::any_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; })) {
            text = label;
            break;
        }
    }
    // The domain lookup receives the value as it came, not the normalized key, together with the
    // word found above.
    return domain ? statusLabelInDomain(*domain, value, text) : text;
}

std::string formatChangePeriod(const Json& payload) {
    auto moment = [&payload](const char* key) -> std::string {
        const std::string text = textOf(payload, key);
        if (text.empty()) return {};
        const std::optional<Instant> at = Instant::parseIso8601(text);
        // A time that cannot be parsed counts as missing, so the other end of the period is still
        // shown, for example as "до …".
        return at ? momentText(at->toLocal()) : std::string();
    };
    const std::string start = moment("start_time");
    const std::string end = moment("end_time");
    if (start.empty() && end.empty()) return {};
    if (start.empty()) return "до " + end;
    if (end.empty()) return "с " + start;
    return start + " — " + end;
}

LocalChangeDescription describeLocalChange(const std::string& entityType, const Json& payload,
                                           const std::string& recordId, const std::string& pointName,
                                           const std::string& clientName, const std::vector<std::string>& bikeNames) {
    LocalChangeDescription d;
    d.recordId = trimText(recordId);
    const Json empty = Json::object();
    // A payload that is not an object is described as an empty one. The pointer may aim at this
    // local because the result holds only copied text.
    const Json* described = payload.is_object() ? &payload : &empty;
    std::string kind = normalizedKey(entityType);
    const PayloadRecordMatch match = findRecordInPayload(*described, d.recordId);
    if (match.record != nullptr) {
        described = match.record;
        // A record found among cash entries is described as a cash operation whatever the type of
        // the change that carried it. Any other nested record keeps the type of the change.
        if (match.inCashEntries) kind = "cash_operations";
    }
    // The id written in the described record replaces the one passed in; without one the trimmed
    // argument stays.
    if (const std::string id = idText(*described); !id.empty()) d.recordId = id;
    const Json& p = *described;
    if (kind == "cash_operations") {
        d.details = describeCashOperation(p, pointName, d.title);
    } else if (kind == "cash_shifts" || kind == "shifts") {
        d.details = describeShift(p, pointName, d.title);
        // Both names of a shift leave here as one kind, so callers need to test only
        // "cash_shifts".
        kind = "cash_shifts";
    } else if (kind == "business_operations") {
        d.details = describeBusinessOperation(p, pointName, d.title);
    } else if (kind == "bookings") {
        d.details = describeBooking(p, pointName, clientName, bikeNames, d.title);
    } else {
        d.details = describeGeneric(kind, p, pointName, d.title);
    }
    d.kind = kind;
    return d;
}

}  // namespace nurv
