/*
 * Fills the shared cache with clients, debts, rentals, repairs, bookings and cash operations, and
 * hands each row to the store through one helper. The seed functions read nothing back: rows are
 * tied only by id strings in their payloads, so a debt finds its client and an item its rental by
 * spelling alone. Some ids, such as bike-red or srv-point-center, are written by none of these
 * functions. Amounts, times and spellings are picked so that a wrong merge, sum or filter gives a
 * different result; changing one value can therefore undo the case its row stands for.
 */
#include "seeded_entity_cache.h"

#include <optional>
#include <string>

namespace nurv::testing {

namespace {

// Holds references only, so it must not outlive the store and database it is built from; the entry
// function keeps one on its stack for the length of the seeding.
struct Seeder {
    EntityCacheStore& store;
    SqliteDatabase& db;

    // The payload is taken by value, so adding the id changes only this copy. The operation is the
    // last defaulted argument: a tombstone has to spell out the revision and std::nullopt before
    // it can say "delete".
    void row(const char* type, const std::string& id, Json payload, std::int64_t revision = 1,
             std::optional<std::string> changedAt = std::nullopt, const std::string& operation = "upsert") {
        // Replaces an id already in the payload, so the payload and the entity id below cannot
        // differ.
        payload["id"] = id;
        // The store takes the id before the type, the reverse of this helper's own order.
        store.upsertEntityCacheRow(db, changedAt, id, type, payload, revision, operation);
    }
};

// Spellings of one phone meet only once punctuation and the leading 8 or +7 are set aside: "8
// (916) 123-45-67" and "+79161234567" both leave 9161234567.
void seedClients(Seeder& s) {
    // One person written twice with differently spelled phones: the later
    // update wins.
    s.row("clients", "cl-ivanov-old",
          {{"full_name", "Иванов Пётр"}, {"phone", "8 (916) 123-45-67"}, {"updated_at", "2026-03-01T10:00:00Z"}});
    // Both rows have revision 1, so the update time alone decides: 5 March beats 1 March. The
    // debts and rentals name this id, not cl-ivanov-old.
    s.row("clients", "cl-ivanov",
          {{"last_name", "Иванов"},
           {"first_name", "Пётр"},
           {"middle_name", "Сергеевич"},
           {"phone", "+79161234567"},
           {"updated_at", "2026-03-05T10:00:00Z"}});
    // Same phone, same update time and revision: the record with a document
    // and a photo wins over the bare one.
    s.row("clients", "cl-petrova",
          {{"full_name", "Петрова Анна"},
           {"phone", "+7 903 555-00-00"},
           {"document_number", "4510 123456"},
           {"photo_url", "https://photos.example/p.jpg"},
           {"updated_at", "2026-02-01T09:00:00Z"}},
          2);
    // 89035550000 and +7 903 555-00-00 share the digits 9035550000. Both rows pass revision 2 and
    // the same update time; if either differed, the document and photo would no longer be what
    // decides.
    s.row("clients", "cl-petrova-bare",
          {{"full_name", "Петрова А"}, {"phone", "89035550000"}, {"updated_at", "2026-02-01T09:00:00Z"}}, 2);
    // Without a phone nobody is merged, even under one name.
    s.row("clients", "cl-sidorov-1", {{"full_name", "Сидоров Олег"}});
    // The comment is the only payload field besides the id that sets this row apart from
    // cl-sidorov-1.
    s.row("clients", "cl-sidorov-2", {{"full_name", "Сидоров Олег"}, {"comment", "второй"}});
    // Only a phone is enough to be listed; neither name nor phone is not.
    s.row("clients", "cl-phone-only", {{"phone", "+79990001122"}});
    // The payload ends up with just a comment and the id, so neither can be taken for a name or
    // phone.
    s.row("clients", "cl-nameless", {{"comment", "пусто"}});
    // A client whose debts name it by a JSON number.
    s.row("clients", "42", {{"full_name", "Числов Ян"}, {"phone", "+79990004242"}});
    // A tombstone that still carries a name: only its operation tells it from a listed client.
    s.row("clients", "cl-removed", {{"full_name", "Удалённый Клиент"}}, 3, std::nullopt, "delete");
}

// The open debts of cl-ivanov come to 300 + 200 = 500 outstanding. Each row that must stay out
// would shift that sum in its own way: the closed one to 600, the deleted one to 1499, the
// tombstone to 1388.
void seedClientDebts(Seeder& s) {
    s.row("client_debts", "debt-iv-1",
          {{"client_id", "cl-ivanov"},
           {"status", "open"},
           {"amount", 300},
           {"outstanding_amount", 300},
           {"source_type", "manual_damage"},
           {"rental_id", "rent-group"},
           {"occurred_at", "2026-03-02T08:00:00Z"}});
    // Same meaning, other spelling: a capital letter in the status, a decimal comma in one amount
    // and text instead of a number in both. A reader that takes only JSON numbers would lose these
    // 200.
    s.row("client_debts", "debt-iv-2",
          {{"client_id", "cl-ivanov"},
           {"status", "Open"},
           {"amount", "200,00"},
           {"outstanding_amount", "200"},
           {"reason", "царапина"},
           {"occurred_at", "2026-03-03T08:00:00Z"}});
    // Its outstanding amount is still 100, so the status is all that marks it as closed.
    s.row("client_debts", "debt-iv-closed",
          {{"client_id", "cl-ivanov"},
           {"status", "closed"},
           {"amount", 100},
           {"outstanding_amount", 100},
           {"occurred_at", "2026-03-01T08:00:00Z"}});
    // Petrova: an open debt of 0.004 is settled, one of 0.005 is not; the
    // latter has no time and so is the newest.
    s.row("client_debts", "debt-pe-dust",
          {{"client_id", "cl-petrova"},
           {"status", "OPEN "},
           {"outstanding_amount", 0.004},
           {"occurred_at", "2026-02-10T08:00:00Z"}});
    s.row("client_debts", "debt-pe-undated",
          {{"client_id", "cl-petrova"}, {"status", "open"}, {"outstanding_amount", 0.005}});
    // The client's entity id is the string "42" while this client_id is the number 42; they match
    // only when compared as text.
    s.row(
        "client_debts", "debt-numeric",
        {{"client_id", 42}, {"status", "open"}, {"outstanding_amount", 75.5}, {"occurred_at", "2026-01-15T08:00:00Z"}});
    // A debt the payload marks deleted, and a tombstone: neither is read.
    s.row("client_debts", "debt-iv-deleted",
          {{"client_id", "cl-ivanov"},
           {"status", "open"},
           {"outstanding_amount", 999},
           {"deleted_at", "2026-03-04T08:00:00Z"}});
    // The payload looks like a plain open debt, so only the operation keeps it out, whereas
    // debt-iv-deleted is an ordinary upsert with deleted_at in its payload.
    s.row("client_debts", "debt-iv-tombstone",
          {{"client_id", "cl-ivanov"}, {"status", "open"}, {"outstanding_amount", 888}}, 2, std::nullopt, "delete");
}

// The times sit just off round tariff units: rent-group is planned for 95 minutes, between one
// hour and two, and rent-solo for 24 hours and one minute, just over a day. The promotion names
// ri-group-a twice, with 50 and 70, so adding the entries gives 120 while taking one of them gives
// less.
void seedRentals(Seeder& s) {
    // Two bikes of one rental whose stored prices (100 + 100 + 100) do not
    // reach its total of 400; the third item is cancelled.
    s.row("rentals", "rent-group",
          {{"client_id", "cl-ivanov"},
           {"point_id", "srv-point-center"},
           {"employee_id", "emp-anna"},
           {"tariff_type", "hourly"},
           {"start_time", "2026-03-02T10:00:00Z"},
           {"planned_end_time", "2026-03-02T11:35:00Z"},
           {"total_amount", 400},
           {"status", "Started"},
           {"payment_method", "card"},
           {"deposit_status", "received"},
           {"deposit_amount", "1500,50"},
           {"promotion",
            {{"items", Json::array({{{"item_id", "ri-group-a"}, {"discount_amount", 50}},
                                    {{"item_id", "ri-group-a"}, {"discount_amount", 70}}})}}}});
    // Carries no status of its own, unlike the other two items; its payment status is a separate
    // field.
    s.row("rental_items", "ri-group-a",
          {{"rental_id", "rent-group"},
           {"bike_id", "bike-red"},
           {"price", 100},
           {"payment_status", "paid"},
           {"pricing_snapshot", {{"tariff_id", "t-hour"}}}});
    // The status has spaces and a capital, so it must be trimmed and lowercased to match. The bike
    // came back at 11:20, fifteen minutes before the planned end.
    s.row("rental_items", "ri-group-b",
          {{"rental_id", "rent-group"},
           {"bike_id", "bike-blue"},
           {"price", 100},
           {"status", " Returned "},
           {"actual_end_time", "2026-03-02T11:20:00Z"}});
    // With this item left out, the stored prices come to 200 against the rental's total of 400.
    s.row("rental_items", "ri-group-c",
          {{"rental_id", "rent-group"}, {"bike_id", "bike-green"}, {"price", 100}, {"status", "cancelled"}});
    // A finished rental without items, and a deleted one.
    s.row("rentals", "rent-solo",
          {{"client_id", "cl-petrova"},
           {"point_id", "srv-point-center"},
           {"tariff_type", "Daily"},
           {"start_time", "2026-03-01T10:00:00Z"},
           {"planned_end_time", "2026-03-02T10:01:00Z"},
           {"total_amount", 1000},
           {"status", "closed"},
           {"closed_at", "2026-03-02T09:00:00Z"}});
    s.row("rentals", "rent-deleted", {{"client_id", "cl-ivanov"}, {"total_amount", 10}}, 2, std::nullopt, "delete");
}

// In rep-split the reopening on 2 March follows the closing on 1 March. It has no total amount:
// its sums, 2000 + 500 = 2500, stand only in the marker line, which ends in \r\n while the next
// line ends in a bare \n.
void seedRepairs(Seeder& s) {
    // With 1000 paid as text out of 5000, 4000 is left. The second line of the problem description
    // is an audit note whose new price, 5000, agrees with total_amount; change them together.
    s.row("repairs", "rep-brakes",
          {{"client_id", "cl-ivanov"},
           {"point_id", "srv-point-center"},
           {"master_id", "emp-master"},
           {"bike_description", "Горный, красный"},
           {"total_amount", 5000},
           {"paid_amount", "1000"},
           {"status", "Done"},
           {"updated_at", "2026-03-04T12:00:00Z"},
           {"created_at", "2026-03-03T09:00:00Z"},
           {"problem_description", "Скрипят тормоза\nАудит ручной цены ремонта | было=4000 | стало=5000"}});
    // A fractional quantity: 2.5 × 1000 = 2500, where cutting it to a whole number would give
    // 2000.
    s.row("repair_services", "rs-brakes-1",
          {{"repair_id", "rep-brakes"}, {"service_id", "svc-brakes"}, {"qty", 2.5}, {"price", 1000}});
    // Named by text instead of a service id, with a quantity of zero and no price at all.
    s.row("repair_services", "rs-brakes-2", {{"repair_id", "rep-brakes"}, {"service_name", "Мойка"}, {"qty", 0}});
    // The price is present but zero, which differs from the missing price of rs-brakes-2.
    s.row("repair_parts", "rp-brakes-1",
          {{"repair_id", "rep-brakes"}, {"part_id", "part-pads"}, {"qty", 2}, {"price", 0}});
    // Multiplied out, the stored lines give 2500 + 0 + 999 = 3499, not the repair's total of 5000.
    s.row("repair_parts", "rp-brakes-2",
          {{"repair_id", "rep-brakes"}, {"part_id", "part-unknown"}, {"qty", 1}, {"price", 999}});
    // A reopened repair with the split marker in its work description.
    s.row("repairs", "rep-split",
          {{"client_id", "cl-petrova"},
           {"status", "in work"},
           {"closed_at", "2026-03-01T10:00:00Z"},
           {"reopened_at", "2026-03-02T10:00:00Z"},
           {"work_description", "KR_REPAIR_SPLIT labor=2000 parts=500\r\nЗаменили цепь\nСмазка"}});
}

void seedBookings(Seeder& s) {
    // The stored total of 999 disagrees with the items' snapshots, and the club card flag is false
    // here but true in the first item, so a result shows which source it came from.
    s.row("bookings", "bk-family",
          {{"client_id", "cl-petrova"},
           {"point_id", "srv-point-center"},
           {"tariff_type", "hourly"},
           {"start_time", "2026-03-10T10:00:00Z"},
           {"end_time", "2026-03-10T11:30:00Z"},
           {"total_amount", 999},
           {"status", "New"},
           {"prepayment_amount", "300"},
           {"club_card_applied", false}});
    // Snapshots count in kopecks: 150000 is 1500 roubles.
    s.row("booking_items", "bi-family-1",
          {{"booking_id", "bk-family"},
           {"bike_id", "bike-red"},
           {"pricing_snapshot",
            {{"gross_amount_kopecks", 150000}, {"tariff_id", "t-family"}, {"club_card_applied", true}}}});
    // The same unit as text: 50000 kopecks are 500 roubles, which makes 2000 for both items.
    s.row("booking_items", "bi-family-2",
          {{"booking_id", "bk-family"},
           {"bike_id", "bike-blue"},
           {"pricing_snapshot", {{"gross_amount_kopecks", "50000"}}}});
    // Lasts 48 hours and one minute, just over two days. It has no items, and its total is under
    // total_price instead of total_amount, as text with a decimal comma.
    s.row("bookings", "bk-daily",
          {{"client_id", "cl-ivanov"},
           {"tariff_type", "daily"},
           {"start_time", "2026-03-11T10:00:00Z"},
           {"end_time", "2026-03-13T10:01:00Z"},
           {"total_price", "2500,5"},
           {"status", "Confirmed"},
           {"payment_type", "cash"}});
}

void seedCashOperations(Seeder& s) {
    // Two operations of the centre point's shift, changed by two cashiers;
    // one of another point.
    s.row("cash_operations", "op-rent-income",
          {{"type", "income"},
           {"amount", 1500},
           {"payment_method", "cash"},
           {"point_id", "srv-point-center"},
           {"shift_id", "shift-center"},
           {"date", "2026-03-02"},
           {"modified_by_user_id", " usr-cash-kassa "}});
    // The entity_id in the payload, exp-local-7, is a second name for this row; bo-fix-expense
    // refers to it by that name and not by op-expense.
    s.row("cash_operations", "op-expense",
          {{"type", "expense"},
           {"amount", 300},
           {"category", "Хоз"},
           {"point_id", "srv-point-center"},
           {"shift_id", "shift-center"},
           {"date", "2026-03-03"},
           {"entity_id", "exp-local-7"},
           {"modified_by_user_id", "usr-cash-senior"}},
          2);
    // Has no shift, and its user usr-cash-ghost gets no users row in this function.
    s.row("cash_operations", "op-park",
          {{"type", "income"},
           {"amount", 99},
           {"point_id", "srv-point-park"},
           {"date", "2026-03-02"},
           {"modified_by_user_id", "usr-cash-ghost"}});

    // Corrections: two of the income (the later one wins), one of the
    // expense under the local id its payload names, and three that do not
    // count (another status, no correction kind, no target).
    s.row("business_operations", "bo-fix-1",
          {{"kind", "cash_operation_amount_correction"},
           {"occurred_at", "2026-03-02T12:00:00Z"},
           {"actor_user_id", "usr-cash-kassa"},
           {"result_json", {{"cash_operation_id", "op-rent-income"}, {"previous_amount", "1400"}, {"amount", 1500}}},
           {"payload_json", {{"reason", "опечатка"}}}});
    // Here both JSON fields are strings holding JSON text, where bo-fix-1 has nested objects, and
    // the actor is inside result_json. At 15:00 it is three hours later than bo-fix-1.
    s.row("business_operations", "bo-fix-2",
          {{"kind", "cash_operation_amount_correction"},
           {"status", "Applied"},
           {"occurred_at", "2026-03-02T15:00:00Z"},
           {"result_json",
            R"({"cash_operation_id": "op-rent-income", "actor_user_id": "usr-cash-auditor", "amount": "1600,5"})"},
           {"payload_json", R"({"comment": " пересчёт "})"}});
    // Has no result_json, so its target and its amount of 280 can come only from payload_json.
    s.row("business_operations", "bo-fix-expense",
          {{"kind", "repair_payment_method_correction"},
           {"occurred_at", "2026-03-03T09:00:00Z"},
           {"actor_user_id", "usr-cash-senior"},
           {"payload_json", {{"cash_operation_id", "exp-local-7"}, {"amount", 280}}}});
    // Dated after both counted corrections of the income: if its status were ignored, it would win
    // as the latest.
    s.row("business_operations", "bo-fix-pending",
          {{"kind", "cash_operation_amount_correction"},
           {"status", "pending"},
           {"occurred_at", "2026-03-09T00:00:00Z"},
           {"result_json", {{"cash_operation_id", "op-rent-income"}}}});
    // Names a real target and has no status, so its kind alone rules it out.
    s.row("business_operations", "bo-not-correction",
          {{"kind", "correction_request"},
           {"occurred_at", "2026-03-09T00:00:00Z"},
           {"result_json", {{"cash_operation_id", "op-rent-income"}}}});
    // Has neither result_json nor payload_json, hence nowhere to read a target from.
    s.row("business_operations", "bo-fix-untargeted",
          {{"kind", "cash_operation_amount_correction"},
           {"occurred_at", "2026-03-09T00:00:00Z"},
           {"actor_user_id", "usr-cash-ghost"}});

    // The authors: one named by login only, one by full name, one nameless.
    s.row("users", "usr-cash-kassa", {{"full_name", "  "}, {"login", " kassa1 "}});
    // Has both a full name and a login, so it shows which of the two is preferred.
    s.row("users", "usr-cash-senior", {{"full_name", "Старший Кассир"}, {"login", "senior"}});
    // The row exists but its login is empty, unlike usr-cash-ghost, which has no row here;
    // bo-fix-2 names this user as its actor.
    s.row("users", "usr-cash-auditor", {{"login", ""}});
}

}  // namespace

// Opens no transaction itself; the fixture calls it inside runEntityCacheTransaction and passes
// that transaction's database.
void seedClientsAndOperationsRows(EntityCacheStore& store, SqliteDatabase& db) {
    Seeder seeder{store, db};
    seedClients(seeder);
    seedClientDebts(seeder);
    seedRentals(seeder);
    seedRepairs(seeder);
    seedBookings(seeder);
    seedCashOperations(seeder);
}

}  // namespace nurv::testing
