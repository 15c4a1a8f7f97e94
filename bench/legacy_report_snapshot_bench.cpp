// The legacy report snapshot of one point and month over a season's legacy
// caches ("ours") beside plain sqlite3 statements computing the same figures
// ("raw"); the raw run first checks that both give the same figures.

#include "analytics/legacy/legacy_report_snapshot.h"
#include "core/database/main_database.h"
#include "core/text/money.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a temporary database of legacy caches and times the report snapshot on it against
// hand-written SQL. The SQL side keeps one statement per PeerStatement value: peerStatements
// writes the texts, preparePeerStatements compiles them in that order, and peerSnapshot runs them
// and maps their columns to the fields of a ReportSnapshot. Before its timing loop the raw
// benchmark compares one snapshot from each side and skips the measurement if a compared figure
// differs. Both benchmarks share one seeded database and must ask for the same point and the same
// days.
const char* const kSchema =
    "CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT, cached_at TEXT);"
    "CREATE TABLE inventory_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, cached_at TEXT);"
    "CREATE TABLE rental_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, tariff_type TEXT,"
    " start_time TEXT, end_time TEXT, closed_at TEXT, created_at TEXT, price REAL, has_card INTEGER,"
    " client_id INTEGER, deleted_at TEXT, local_state TEXT, cached_at TEXT);"
    "CREATE TABLE repair_cache (id INTEGER PRIMARY KEY, point_name TEXT, price REAL, payment_status TEXT,"
    " status TEXT, employee_id INTEGER, parts_ids TEXT, created_at TEXT, closed_at TEXT, cached_at TEXT);"
    "CREATE TABLE parts_cache (id INTEGER PRIMARY KEY, point_name TEXT, quantity, selling_price, cached_at TEXT);"
    "CREATE TABLE income_cache (id INTEGER PRIMARY KEY, point_name TEXT, amount, payment_type TEXT, category TEXT,"
    " comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);"
    "CREATE TABLE expense_cache (id INTEGER PRIMARY KEY, point_name TEXT, amount, payment_type TEXT, category TEXT,"
    " comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);"
    "CREATE TABLE shifts_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, employee_id INTEGER,"
    " date TEXT, started_at TEXT, completed_at TEXT, cash_start, cash_expected, cash_end, cached_at TEXT);"
    "CREATE TABLE employees_cache (id INTEGER PRIMARY KEY, name TEXT, point_name TEXT, salary_per_shift,"
    " repair_percent, parts_percent);"
    "CREATE TABLE outbox_operations (id INTEGER PRIMARY KEY, status TEXT);"
    "CREATE TABLE client_photo_outbox (id INTEGER PRIMARY KEY, status TEXT);";

// A season (April to September) at four points: row i is at point i % 4,
// and its other values follow j = i / 4, so that every point has rows of
// every kind.
const char* const kSeed =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000),"
    " m(i, j, d) AS (SELECT i, i / 4, date('2026-04-01', '+' || (i / 4 % 180) || ' days') FROM n)"
    " INSERT INTO rental_cache SELECT i, 'Точка ' || (i % 4), CASE WHEN j % 50 = 0 THEN 'active' ELSE 'closed' END,"
    " CASE j % 4 WHEN 0 THEN 'day' WHEN 1 THEN 'night' ELSE 'hourly' END, d || 'T10:00:00', d || 'T12:00:00',"
    " CASE WHEN j % 50 = 0 THEN NULL ELSE d || 'T12:00:00' END, d || 'T10:00:00', 300 + j % 7 * 50, j % 5 = 0,"
    " j % 900, NULL, '', '2026-09-30T10:00:00' FROM m;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000),"
    " m(i, j, d) AS (SELECT i, i / 4, date('2026-04-01', '+' || (i / 4 % 180) || ' days') FROM n)"
    " INSERT INTO repair_cache SELECT i, 'Точка ' || (i % 4), 500 + j % 9 * 100,"
    " CASE j % 3 WHEN 0 THEN 'unpaid' ELSE 'paid' END, CASE WHEN j % 10 = 0 THEN 'in_progress' ELSE 'done' END,"
    " 1 + j % 8, CASE WHEN j % 2 THEN '3,5' ELSE '' END, d || 'T09:' || printf('%02d', j % 60) || ':00',"
    " CASE WHEN j % 10 = 0 THEN NULL ELSE d || 'T15:00:00' END, NULL FROM m;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000),"
    " m(i, j, d) AS (SELECT i, i / 4, date('2026-04-01', '+' || (i / 4 % 180) || ' days') FROM n)"
    " INSERT INTO income_cache SELECT i, 'Точка ' || (i % 4), 100 + j % 13 * 10,"
    " CASE j % 3 WHEN 0 THEN 'Наличные' WHEN 1 THEN 'Карта' ELSE 'Перевод' END,"
    " CASE j % 6 WHEN 0 THEN 'запчасти' WHEN 1 THEN 'Продажа велосипеда' ELSE 'Прокат' END,"
    " CASE j % 12 WHEN 1 THEN 'новый' WHEN 7 THEN 'старый' ELSE '' END, 1 + j % 8, d, NULL FROM m;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000),"
    " m(i, j, d) AS (SELECT i, i / 4, date('2026-04-01', '+' || (i / 4 % 180) || ' days') FROM n)"
    " INSERT INTO expense_cache SELECT i, 'Точка ' || (i % 4), 50 + j % 11 * 5,"
    " CASE j % 2 WHEN 0 THEN 'Наличные' ELSE 'Карта' END,"
    " CASE j % 5 WHEN 0 THEN 'Аванс' WHEN 1 THEN 'Инкассация' ELSE 'Хозтовары' END, '', 1 + j % 8, d, NULL FROM m;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500),"
    " m(i, j, d) AS (SELECT i, i / 4, date('2026-04-01', '+' || (i / 4 % 180) || ' days') FROM n)"
    " INSERT INTO shifts_cache SELECT i, 'Точка ' || (i % 4), CASE WHEN j % 100 = 7 THEN 'active' ELSE 'closed'"
    " END, 1 + j % 8, d, NULL, NULL, 1000, 5000, 5000, NULL FROM m;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
    " INSERT INTO inventory_cache SELECT i, 'Точка ' || (i % 4),"
    " CASE i / 4 % 4 WHEN 0 THEN 'rented' WHEN 1 THEN 'repair' ELSE 'free' END, NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800)"
    " INSERT INTO parts_cache SELECT i, 'Точка ' || (i % 4), i % 6, 100 + i, NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)"
    " INSERT INTO clients SELECT i, 'Клиент ' || i, '2026-09-30T09:00:00' FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)"
    " INSERT INTO employees_cache SELECT i, 'Сотрудник ' || i, 'Точка ' || (i % 4), 1500, 40, 10 FROM n;";

// The directory is declared first so that it is removed last, after the database inside it has
// been destroyed.
struct SeasonLegacyCaches {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::string path;

    SeasonLegacyCaches() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        // The callback does nothing to the database it is given; the tables used here come from
        // kSchema.
        database = std::make_unique<nurv::MainDatabase>(location, [](nurv::SqliteDatabase&) {});
        // The schema must run before the seed. The seed's inserts name no columns and fill them by
        // position, so a column added to or moved in kSchema needs the same change in kSeed.
        database->open()->executeScript(kSchema);
        // Rows 4 to 7 share j = 1 and differ only in id and point. Rental 5, for instance, is at
        // point 1, on the second day of the season, closed, on the night tariff, at 350, without a
        // card, for client 1.
        database->open()->executeScript(kSeed);
        // Kept so that the raw side can open a connection of its own to the same file.
        path = database->filePath()->string();
    }
};

SeasonLegacyCaches& season() {
    // Seeded by whichever benchmark asks first and shared by the other, which relies on neither of
    // them writing.
    static SeasonLegacyCaches caches;
    return caches;
}

// These bounds must name the same days as the second and third values of peerParameters, or the
// two sides would report on different periods.
const std::optional<nurv::Instant> kFrom = nurv::Instant::parseIso8601("2026-06-01T00:00:00");
const std::optional<nurv::Instant> kTo = nurv::Instant::parseIso8601("2026-06-30T00:00:00");

void snapshotOurs(benchmark::State& state) {
    SeasonLegacyCaches& caches = season();
    // The store is made once, so an iteration measures building the snapshot and not setting up
    // the store.
    const nurv::CatalogEngineStore store(*caches.database);
    for (auto _ : state) {
        const nurv::ReportSnapshot snapshot = nurv::buildLegacyReportSnapshot(store, kFrom, kTo, "Точка 1");
        benchmark::DoNotOptimize(snapshot.income_total);
    }
}

// The plain peer: every figure the snapshot shows, computed by plain
// statements over the same caches, one statement per table (or per join of
// tables) with conditional sums. The seed's times carry no zone and so read
// as local ones: the peer compares their texts.

std::string localText(std::time_t seconds) {
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&seconds, &local);
    char text[32];
    // The layout is that of the seeded times, with fixed widths from year down to second, so
    // comparing two such texts as strings also compares them in time. The result has 19 characters
    // and fits the buffer with room to spare.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The statements' parameters: ?1 point, ?2 first day, ?3 last day, ?4 now,
// ?5 today, ?6 the moment three days before now.
std::vector<std::string> peerParameters() {
    // The clock is read once, so now, today and the moment three days ago all belong to the same
    // instant.
    const std::time_t now = std::time(nullptr);
    const std::string nowText = localText(now);
    // The order is that of ?1 to ?6, with ?1 at index 0. Today is the first ten characters of now,
    // and 72 * 3600 seconds are three spans of 24 hours, whatever the local clock did in between.
    return {"Точка 1", "2026-06-01", "2026-06-30", nowText, nowText.substr(0, 10), localText(now - 72 * 3600)};
}

// "(expr LIKE '%w%' OR ...)". SQLite's lower() folds ASCII only, so the
// Russian words are given in the cases the caches write them.
std::string anyLike(const std::string& expr, std::initializer_list<const char*> words) {
    // For the expression t and the words old and used this gives (t LIKE '%old%' OR t LIKE
    // '%used%'). The words are pasted in unescaped, so a quote would end the literal and a percent
    // sign or underscore would act as a wildcard. An empty word list would give a bare pair of
    // brackets, which is not a valid condition.
    std::string sql = "(";
    for (const char* word : words) {
        // A length above 1 means that a word already follows the opening bracket.
        if (sql.size() > 1) sql += " OR ";
        sql += expr + " LIKE '%" + word + "%'";
    }
    return sql + ")";
}

// Without COALESCE a NULL comment would turn the whole text NULL, and no word in the category
// would match any more.
const std::string kText = "(COALESCE(category, '') || ' ' || COALESCE(comment, ''))";
// The outer brackets of kText serve as the brackets of the lower call, so they must stay. Being in
// the same file, kText is initialised first because it is defined first.
const std::string kLowerText = "lower" + kText;

// The pieces one after another (appending sidesteps a false overlap warning
// of the optimiser on chains of string additions).
std::string joined(std::initializer_list<std::string> pieces) {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
}

// Russian words are looked for in t, in both cases, and English ones in the lowered lt. A category
// naming a bike with a comment containing "стар" matches. A caller whose query has an alias for
// the text passes that in place of the defaults.
std::string usedBikeSale(const std::string& t = kText, const std::string& lt = kLowerText) {
    return joined({"((", anyLike(t, {"велосипед", "Велосипед"}), " AND ",
                   anyLike(t, {"стар", "Стар", "бу велосипед", "б/у велосипед"}), ") OR (", anyLike(lt, {"bike"}),
                   " AND ", anyLike(lt, {"old", "used"}), "))"});
}

// A bike word alone is not enough: the text must also say that the bike is used or new. In the
// seed each bike sale row has one of the two comments, because j % 6 = 1 leaves only 1 and 7 for j
// % 12.
std::string bikeSale(const std::string& t = kText, const std::string& lt = kLowerText) {
    return joined({"(", usedBikeSale(t, lt), " OR (", anyLike(t, {"велосипед", "Велосипед"}), " AND ",
                   anyLike(t, {"нов", "Нов"}), ") OR (", anyLike(lt, {"bike"}), " AND ", anyLike(lt, {"new"}), "))"});
}

// These are stems, so one entry covers several endings. They also match a bike sale, whose
// category contains "Продаж", so callers must decide which of the two goes first.
std::string partWord(const std::string& t = kText) {
    return anyLike(t, {"part", "запчаст", "Запчаст", "магазин", "Магазин", "продаж", "Продаж", "товар", "Товар"});
}

// The Russian phrases lack their first letter on purpose: SQLite does not fold Cyrillic case, and
// the shortened form matches the phrase whether it begins with a capital or not.
std::string depositIncome(const std::string& t = kText, const std::string& lt = kLowerText) {
    return joined({"(", anyLike(lt, {"cash deposit", "drawer deposit", "rental deposit"}), " OR ",
                   anyLike(t, {"несение налич", "ополнение кассы", "ополнение налич", "нятие с расч", "енежный залог",
                               "алог за прокат"}),
                   ")"});
}

// A missing or blank payment type counts as cash. IN compares exactly, so other spellings are not
// matched.
const char* const kCash = "trim(COALESCE(payment_type, '')) IN ('', 'cash', 'наличные', 'Наличные')";

// The rental status tests written as the snapshot writes them: LIKE
// ignores the case of ASCII letters.
const char* const kNotDeleted =
    "COALESCE(status, '') NOT LIKE '%delete%' AND COALESCE(status, '') NOT LIKE 'removed' AND COALESCE(status, '') "
    "NOT LIKE '%удал%' AND COALESCE(deleted_at, '') = '' AND COALESCE(local_state, '') NOT LIKE '%delete%' AND "
    "COALESCE(local_state, '') NOT LIKE 'removed'";

// Uses the column without a table name, which works in the expense join because employees_cache
// has no category column. A NULL category gives NULL, which CASE treats as no match.
std::string advanceCategory() {
    return joined({"(", anyLike("category", {"аванс", "Аванс", "олг сотрудника", "ассовый долг"}), " OR ",
                   anyLike("lower(category)", {"advance", "employee debt", "cash debt"}), ")"});
}

// Compares the whole trimmed category, not a part of it. The Russian word is listed in three
// spellings because lower would leave its capitals alone.
const char* const kEncashment =
    "(lower(trim(category)) IN ('encashment', 'cash withdrawal', 'withdrawal') OR trim(category) IN ('Инкассация', "
    "'инкассация', 'ИНКАССАЦИЯ'))";

// The order of the branches decides. A listed open status wins even if a closing time is set, so
// ready with closed_at is open. Next a closing time closes the repair, so pending is open only
// without one. Last, a status outside the closed list, an empty one included, counts as open: done
// gives 0 and an unknown word gives 1.
const char* const kRepairOpen =
    "CASE WHEN lower(trim(COALESCE(status, ''))) IN ('active', 'accepted', 'created', 'in progress', 'in-progress',"
    " 'in_progress', 'in work', 'in-work', 'in_work', 'new', 'open', 'ready', 'received', 'repair', 'repair_ready',"
    " 'work') THEN 1 WHEN trim(COALESCE(closed_at, '')) != '' THEN 0 WHEN lower(trim(COALESCE(status, ''))) ="
    " 'pending' THEN 1 ELSE lower(trim(COALESCE(status, ''))) NOT IN ('closed', 'completed', 'cancelled',"
    " 'canceled', 'issued', 'done', 'paid', 'выдан', 'закрыт', 'закрыта', 'завершен', 'завершена') END";

// The values are indexes into the statement list and the labels of the switch in peerSnapshot, and
// the last one is the list's size. A new statement goes before it and needs both its SQL and its
// case, since the default branch ignores the rows it returns.
enum PeerStatement {
    kClients,
    kInventory,
    kParts,
    kShifts,
    kSalary,
    kOutbox,
    kActiveRentals,
    kPeriodRentals,
    kRepairs,
    kIncomes,
    kSaleShares,
    kExpenses,
    kAdvanceLines,
    kLatestCache,
    kPeerStatementCount
};

std::vector<std::string> peerStatements() {
    // One empty slot per enum value, filled by name below, so the order of the assignments does
    // not matter.
    std::vector<std::string> sql(kPeerStatementCount);
    sql[kClients] = "SELECT COUNT(*) FROM clients";
    // A comparison in SQLite is 0 or 1, so SUM counts the rows that satisfy it. A missing status
    // is free, and bikes in repair count as busy too. At point 1 the seed has 100 bikes: 50 free
    // and 50 busy, 25 of them in repair.
    sql[kInventory] =
        "SELECT COUNT(*), SUM(COALESCE(status, 'free') IN ('free', 'available', '')), SUM(COALESCE(status, '') NOT "
        "IN ('free', 'available', '')), SUM(lower(COALESCE(status, '')) IN ('repair', 'maintenance', 'service', "
        "'broken') OR status LIKE '%ремонт%') FROM inventory_cache WHERE point_name = ?1";
    // A missing quantity counts as zero and so as low stock. Quantities at point 1 run 1, 5, 3 and
    // repeat, which makes 67 of its 200 parts low.
    sql[kParts] =
        "SELECT COUNT(*), SUM(COALESCE(quantity, 0) <= 1), SUM(COALESCE(quantity, 0) * COALESCE(selling_price, 0)) "
        "FROM parts_cache WHERE point_name = ?1";
    // The cash sums keep to the period, both end days included; a shift outside it gives NULL,
    // which SUM passes over. Active shifts are counted on any date, so the period must stay out of
    // the WHERE clause.
    sql[kShifts] =
        "SELECT SUM(CASE WHEN date BETWEEN ?2 AND ?3 THEN cash_start END), SUM(CASE WHEN date BETWEEN ?2 AND ?3 THEN "
        "cash_expected END), SUM(CASE WHEN date BETWEEN ?2 AND ?3 THEN cash_end END), SUM(lower(status) = 'active') "
        "FROM shifts_cache WHERE point_name = ?1";
    // One fixed payment per shift worked. The inner join drops shifts whose employee is unknown,
    // and open, cancelled and future shifts earn nothing.
    sql[kSalary] =
        "SELECT SUM(e.salary_per_shift) FROM shifts_cache s JOIN employees_cache e ON e.id = s.employee_id WHERE "
        "s.point_name = ?1 AND s.date BETWEEN ?2 AND ?3 AND s.date <= ?5 AND lower(COALESCE(s.status, '')) NOT IN "
        "('cancelled', 'canceled', 'active', 'open', 'открыт', 'открыта')";
    // Three separate counts brought into one row. The seed leaves both outbox tables empty, so all
    // three are 0.
    sql[kOutbox] =
        "SELECT (SELECT COUNT(*) FROM outbox_operations WHERE status = 'Pending'), (SELECT COUNT(*) FROM "
        "outbox_operations WHERE status = 'Failed'), (SELECT COUNT(*) FROM client_photo_outbox WHERE status = "
        "'Pending')";
    // Covers active rentals of any date. A LIKE pattern without a percent sign asks for the whole
    // status, ignoring ASCII case. A rental is late if it has an end time whose text sorts before
    // now.
    sql[kActiveRentals] = std::string(
                              "SELECT COUNT(*), SUM(COALESCE(end_time, '') != '' AND end_time < ?4) FROM rental_cache "
                              "WHERE point_name = ?1 AND (status LIKE 'active' OR status LIKE 'open' OR status LIKE "
                              "'started' OR status LIKE 'rented' OR status LIKE '%актив%' OR status LIKE '%откры%') "
                              "AND ") +
                          kNotDeleted;
    // The report day: the start first for night and day tariffs, else the
    // close first; a client with more than one rental at the point repeats.
    sql[kPeriodRentals] =
        std::string(
            "WITH r AS MATERIALIZED (SELECT client_id, price, has_card, lower(trim(COALESCE(tariff_type, ''))) AS "
            "tariff,"
            " substr(CASE WHEN lower(trim(COALESCE(tariff_type, ''))) IN ('night', 'daily', 'day') THEN"
            " COALESCE(NULLIF(start_time, ''), NULLIF(created_at, ''), NULLIF(end_time, ''), closed_at) ELSE"
            " COALESCE(NULLIF(closed_at, ''), NULLIF(end_time, ''), NULLIF(start_time, ''), created_at) END, 1, 10)"
            " AS day FROM rental_cache WHERE point_name = ?1 AND COALESCE(status, '') NOT LIKE 'cancelled' AND"
            " COALESCE(status, '') NOT LIKE 'canceled' AND ") +
        kNotDeleted +
        ") SELECT COUNT(*), SUM(price), SUM(has_card), SUM(tariff IN ('night', 'ночь', 'ночной')), SUM(tariff IN"
        " ('daily', 'day', 'сутки')), (SELECT COUNT(DISTINCT client_id) FROM r WHERE day BETWEEN ?2 AND ?3 AND"
        " client_id IN (SELECT client_id FROM r GROUP BY client_id HAVING COUNT(*) > 1)) FROM r WHERE day BETWEEN"
        " ?2 AND ?3";
    // Duplicate rows (same content and minute) count once, the latest id;
    // the parts of a repair are the ids of its parts_ids text.
    sql[kRepairs] =
        std::string(
            "WITH d AS (SELECT MAX(id) AS id, price, payment_status, status, employee_id, parts_ids, created_at,"
            " closed_at FROM repair_cache WHERE point_name = ?1 GROUP BY substr(created_at, 1, 16), parts_ids, price),"
            " r AS (SELECT d.*, e.id AS employee, e.repair_percent, e.parts_percent, (") +
        kRepairOpen +
        ") AS open, substr(COALESCE(NULLIF(closed_at, ''), created_at), 1, 10) BETWEEN ?2 AND ?3 AS in_period,"
        " lower(trim(COALESCE(payment_status, ''))) IN ('paid', 'оплачен', 'оплачено', 'closed') AS paid,"
        " (SELECT COALESCE(SUM(p.selling_price), 0) FROM json_each('[' || COALESCE(parts_ids, '') || ']') j JOIN"
        " parts_cache p ON p.id = j.value) AS parts_cost FROM d LEFT JOIN employees_cache e ON e.id = d.employee_id)"
        " SELECT SUM(open), SUM(in_period), SUM(in_period AND paid), SUM(open AND created_at < ?6), AVG(CASE WHEN"
        " in_period AND closed_at >= created_at THEN (unixepoch(closed_at) - unixepoch(created_at)) / 60 / 60.0 END),"
        " SUM(CASE WHEN in_period AND paid THEN price END), SUM(CASE WHEN in_period AND NOT paid THEN price END),"
        " SUM(CASE WHEN in_period AND paid THEN MAX(0, price - parts_cost) END), SUM(CASE WHEN in_period AND paid"
        " THEN parts_cost END), SUM(CASE WHEN in_period AND paid AND employee IS NOT NULL THEN MAX(0, price -"
        " parts_cost) * (CASE WHEN repair_percent > 0 THEN repair_percent ELSE 50 END) / 100.0 + parts_cost * (CASE"
        " WHEN parts_percent > 0 THEN parts_percent ELSE 10 END) / 100.0 END) FROM r";
    // Each row's text once, then its word tests.
    const std::string t = "t";
    // The name t is the alias that the inner query of the incomes statement gives to the joined
    // category and comment, so the word tests read that column instead of building the text again.
    const std::string lt = "lower(t)";
    // A part sale needs a part word but no repair word and must not be a bike sale, so a row is
    // never counted as both. The total and the cash figure leave deposits out, while the card and
    // transfer figures go by payment type alone.
    sql[kIncomes] =
        "SELECT SUM(CASE WHEN " + partWord(t) + " AND NOT " + anyLike(lt, {"repair"}) + " AND NOT " +
        anyLike(t, {"ремонт", "Ремонт"}) + " AND NOT " + bikeSale(t, lt) + " THEN amount END), SUM(CASE WHEN " +
        bikeSale(t, lt) + " THEN amount END), SUM(CASE WHEN NOT " + depositIncome(t, lt) +
        " THEN amount END), SUM(CASE WHEN NOT " + depositIncome(t, lt) + " AND " + kCash +
        " THEN amount END), SUM(CASE WHEN trim(payment_type) IN ('card', 'Карта', 'карта') THEN amount END),"
        " SUM(CASE WHEN trim(payment_type) IN ('transfer', 'Перевод', 'перевод') THEN amount END) FROM"
        " (SELECT amount, payment_type, " +
        kText +
        " AS t FROM income_cache WHERE point_name = ?1 AND date"
        " BETWEEN ?2 AND ?3)";
    // The seller's share of a part sale by their parts percent, of a bike
    // sale by whether the bike was used.
    sql[kSaleShares] = "SELECT SUM(amount * CASE WHEN " + bikeSale() + " THEN CASE WHEN " + usedBikeSale() +
                       " THEN 10 ELSE 5 END ELSE CASE WHEN e.parts_percent > 0 THEN e.parts_percent ELSE 10 END END /"
                       " 100.0) FROM income_cache i JOIN employees_cache e ON e.id = i.employee_id WHERE i.point_name"
                       " = ?1 AND i.date BETWEEN ?2 AND ?3 AND (" +
                       partWord() + " OR " + bikeSale() + ")";
    // The point's expenses, and the advances of the point's employees
    // wherever they were paid.
    const std::string expenseScope =
        " FROM expense_cache x LEFT JOIN employees_cache e ON e.id = x.employee_id WHERE x.date BETWEEN ?2 AND ?3 AND"
        " CASE WHEN " +
        advanceCategory() +
        " THEN COALESCE(NULLIF(trim(e.point_name), ''), x.point_name) = ?1 ELSE x.point_name = ?1"
        " END";
    // Encashment and returned deposits are not expenses, yet they stay in the cash figure if paid
    // in cash: a cash encashment of 100 adds 100 to the second and third columns and nothing to
    // the first. Advances remain in the expense total and are also summed by themselves.
    sql[kExpenses] = std::string("SELECT SUM(CASE WHEN NOT ") + kEncashment + " AND NOT " +
                     anyLike(kLowerText, {"rental deposit"}) + " AND NOT " +
                     anyLike(kText, {"енежный залог", "озврат залога"}) + " THEN amount END), SUM(CASE WHEN " + kCash +
                     " THEN amount END), SUM(CASE WHEN " + kEncashment + " THEN amount END), SUM(CASE WHEN " +
                     advanceCategory() + " THEN amount END)" + expenseScope;
    // Uses the same scope and advance test as the total, so the lines add up to it. Grouping is by
    // the name shown, so employees with the same name share a line. The order, largest sum first
    // and then by name, matters because sameFigures compares the lines one by one.
    sql[kAdvanceLines] = "SELECT COALESCE(NULLIF(trim(e.name), ''), 'Без сотрудника') AS name, SUM(amount) AS total" +
                         expenseScope + " AND " + advanceCategory() + " GROUP BY 1 ORDER BY 2 DESC, lower(name)";
    // MAX skips NULL, so caches without a time do not disturb the result. In the seed only clients
    // and rentals have one, and the rentals' is an hour later and wins. The answer is NULL only if
    // no cache has any time.
    sql[kLatestCache] =
        "SELECT MAX(t) FROM (SELECT MAX(cached_at) AS t FROM clients UNION ALL SELECT MAX(cached_at) FROM "
        "inventory_cache UNION ALL SELECT MAX(cached_at) FROM rental_cache UNION ALL SELECT MAX(cached_at) FROM "
        "repair_cache UNION ALL SELECT MAX(cached_at) FROM parts_cache UNION ALL SELECT MAX(cached_at) FROM "
        "income_cache UNION ALL SELECT MAX(cached_at) FROM expense_cache UNION ALL SELECT MAX(cached_at) FROM "
        "shifts_cache)";
    return sql;
}

// The figures of one run of the plain statements, in the snapshot's form.
nurv::ReportSnapshot peerSnapshot(const std::vector<sqlite3_stmt*>& statements,
                                  const std::vector<std::string>& parameters) {
    nurv::ReportSnapshot s;
    // Walks the statements by position, which is why they must be in the order of the enum.
    for (std::size_t index = 0; index < statements.size(); ++index) {
        sqlite3_stmt* stmt = statements[index];
        // A statement must be reset before it is bound again; SQLite refuses to bind one that has
        // been stepped and not reset.
        sqlite3_reset(stmt);
        // SQLite reports the highest parameter number, not how many are used: the active rentals
        // statement uses only ?1 and ?4 but gets four values. No statement may go past the six
        // that the parameters hold.
        const int count = sqlite3_bind_parameter_count(stmt);
        // The pointers are kept and not copied, so the parameters must outlive the stepping.
        for (int p = 1; p <= count; ++p) sqlite3_bind_text(stmt, p, parameters[p - 1].c_str(), -1, SQLITE_STATIC);
        // Only the advance lines can give more than one row; the other statements are aggregates
        // without grouping and always give exactly one.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // A SUM over no rows is NULL, which these column reads turn into 0, so an empty point
            // gives zeros.
            const auto i = [stmt](int c) { return static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)); };
            const auto d = [stmt](int c) { return sqlite3_column_double(stmt, c); };
            const auto m = [&d](int c) { return nurv::Money::fromRoubles(d(c)); };
            switch (index) {
                case kClients:
                    s.clients_total = i(0);
                    break;
                case kInventory:
                    s.inventory_total = i(0);
                    s.inventory_free = i(1);
                    s.inventory_busy = i(2);
                    s.inventory_repair = i(3);
                    break;
                case kParts:
                    s.parts_total = i(0);
                    s.parts_low = i(1);
                    s.parts_retail_value = m(2);
                    break;
                case kShifts:
                    s.shift_cash_start = m(0);
                    s.shift_cash_expected = m(1);
                    s.shift_cash_end = m(2);
                    s.active_shifts = i(3);
                    break;
                case kSalary:
                    // Accrued pay comes from three statements: fixed pay per shift here, then
                    // shares of repairs and of sales. Hence the additions, where other fields are
                    // simply assigned.
                    s.shift_salary_accrued += m(0);
                    break;
                case kOutbox:
                    s.pending_operations = i(0);
                    s.failed_operations = i(1);
                    s.pending_photos = i(2);
                    break;
                case kActiveRentals:
                    s.active_rentals = i(0);
                    s.late_rentals = i(1);
                    break;
                case kPeriodRentals:
                    // All six come from rows with a computed report day. A rental begun late on
                    // the last evening of a month and closed the next morning belongs to the old
                    // month on the night tariff and to the new one on the hourly tariff. Repeat
                    // clients need a rental in the period, but their other rentals at the point
                    // may be from any time.
                    s.rental_count = i(0);
                    s.rental_revenue = m(1);
                    s.loyalty_rental_count = i(2);
                    s.night_rental_bikes = i(3);
                    s.daily_rental_bikes = i(4);
                    s.repeat_rental_client_count = i(5);
                    break;
                case kRepairs:
                    // Open and overdue repairs are counted whatever their date, the others only if
                    // their closing day, or the creation day when there is none, lies in the
                    // period. Overdue means open and created more than three days ago.
                    s.open_repairs = i(0);
                    s.repair_count = i(1);
                    s.paid_repair_count = i(2);
                    s.overdue_repair_count = i(3);
                    // The seconds are first divided as integers, giving whole minutes, and then by
                    // 60.0: from 09:01 to 15:00 is 359 minutes, about 5.98 hours.
                    s.average_repair_hours = d(4);
                    s.repair_paid = m(5);
                    s.repair_unpaid = m(6);
                    // The parts text "3,5" is wrapped into the JSON array [3,5] and priced from
                    // parts_cache at 103 + 105 = 208. A paid repair of 600 then has 392 of service
                    // and 208 of parts. MAX keeps service at zero when the parts cost more than
                    // the price.
                    s.repair_service_paid = m(7);
                    s.repair_parts_paid = m(8);
                    // The mechanic's share of paid repairs, by the employee's own percentages, or
                    // 50 and 10 where those are not above zero. With the seed's 40 and 10, the
                    // repair of 600 gives 156.8 + 20.8 = 177.6. Repairs without a known employee
                    // add nothing.
                    s.shift_salary_accrued += m(9);
                    break;
                case kIncomes:
                    s.part_sales = m(0);
                    s.shop_bike_sales = m(1);
                    s.income_total = m(2);
                    s.cash_income_total = m(3);
                    s.card_income_total = m(4);
                    s.transfer_income_total = m(5);
                    break;
                case kSaleShares:
                    // A used bike gives 10 percent and a new one 5, so a sale of 200 earns 20 or
                    // 10. Other part sales go by the employee's parts percent, or 10 if it is not
                    // above zero.
                    s.shift_salary_accrued += m(0);
                    break;
                case kExpenses:
                    s.expense_total = m(0);
                    s.cash_expense_total = m(1);
                    s.encashment_total = m(2);
                    s.payroll_advance_total = m(3);
                    break;
                case kAdvanceLines:
                    // The name cannot be null here, because the query puts a fixed text in place
                    // of a missing or blank one.
                    s.payroll_advance_lines.push_back(
                        {reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), m(1)});
                    break;
                case kLatestCache:
                    // The maximum is NULL when no cache has a time, and a string must not be built
                    // from a null pointer, so the field then keeps its initial value.
                    if (const unsigned char* text = sqlite3_column_text(stmt, 0))
                        s.last_cache_at = reinterpret_cast<const char*>(text);
                    break;
                default:
                    break;
            }
        }
    }
    return s;
}

// The peer's statements, prepared once as the snapshot's are.
std::vector<sqlite3_stmt*> preparePeerStatements(sqlite3* db) {
    std::vector<sqlite3_stmt*> prepared;
    for (const std::string& sql : peerStatements()) {
        sqlite3_stmt* stmt = nullptr;
        // A statement that does not compile ends the program, as no comparison would be possible
        // without it. The number printed is its position in the enum, because one entry is added
        // per statement before it. The caller owns the prepared statements and must finalize them.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "peer statement %zu: %s\n", prepared.size(), sqlite3_errmsg(db));
            std::abort();
        }
        prepared.push_back(stmt);
    }
    return prepared;
}

// A figure as the check prints it: money in roubles, counts as they are.
double figureOf(nurv::Money amount) { return amount.roubles(); }
// The macro in sameFigures picks between these overloads by the type of the field.
double figureOf(std::int64_t count) { return static_cast<double>(count); }

// Names every figure on which the peer and ours differ: the peer must do
// the work the screen's figures need.
bool sameFigures(const nurv::ReportSnapshot& ours, const nurv::ReportSnapshot& peer) {
    bool same = true;
    // Records a difference and carries on, so one run lists all the figures that disagree and not
    // just the first.
    const auto check = [&same](const char* name, double a, double b) {
        // The tolerance takes up rounding in floating-point sums and is far below one kopeck. A
        // NaN fails the comparison and is therefore reported.
        if (std::fabs(a - b) <= 1e-6) return;
        std::fprintf(stderr, "figure %s: ours %.6f, peer %.6f\n", name, a, b);
        same = false;
    };
// The field name is used three times, as printed text and to read each side, so a message cannot
// name another field than the one compared. A figure without a line below is not checked.
#define NURV_CHECK_FIGURE(field) check(#field, figureOf(ours.field), figureOf(peer.field))
    NURV_CHECK_FIGURE(clients_total);
    NURV_CHECK_FIGURE(inventory_total);
    NURV_CHECK_FIGURE(inventory_free);
    NURV_CHECK_FIGURE(inventory_busy);
    NURV_CHECK_FIGURE(inventory_repair);
    NURV_CHECK_FIGURE(active_rentals);
    NURV_CHECK_FIGURE(late_rentals);
    NURV_CHECK_FIGURE(rental_count);
    NURV_CHECK_FIGURE(loyalty_rental_count);
    NURV_CHECK_FIGURE(repeat_rental_client_count);
    NURV_CHECK_FIGURE(rental_revenue);
    NURV_CHECK_FIGURE(night_rental_bikes);
    NURV_CHECK_FIGURE(daily_rental_bikes);
    NURV_CHECK_FIGURE(open_repairs);
    NURV_CHECK_FIGURE(repair_count);
    NURV_CHECK_FIGURE(paid_repair_count);
    NURV_CHECK_FIGURE(overdue_repair_count);
    NURV_CHECK_FIGURE(average_repair_hours);
    NURV_CHECK_FIGURE(repair_paid);
    NURV_CHECK_FIGURE(repair_unpaid);
    NURV_CHECK_FIGURE(repair_service_paid);
    NURV_CHECK_FIGURE(repair_parts_paid);
    NURV_CHECK_FIGURE(part_sales);
    NURV_CHECK_FIGURE(shop_bike_sales);
    NURV_CHECK_FIGURE(parts_total);
    NURV_CHECK_FIGURE(parts_low);
    NURV_CHECK_FIGURE(parts_retail_value);
    NURV_CHECK_FIGURE(income_total);
    NURV_CHECK_FIGURE(expense_total);
    NURV_CHECK_FIGURE(cash_income_total);
    NURV_CHECK_FIGURE(cash_expense_total);
    NURV_CHECK_FIGURE(encashment_total);
    NURV_CHECK_FIGURE(payroll_advance_total);
    NURV_CHECK_FIGURE(card_income_total);
    NURV_CHECK_FIGURE(transfer_income_total);
    NURV_CHECK_FIGURE(active_shifts);
    NURV_CHECK_FIGURE(shift_cash_start);
    NURV_CHECK_FIGURE(shift_cash_expected);
    NURV_CHECK_FIGURE(shift_cash_end);
    NURV_CHECK_FIGURE(shift_salary_accrued);
    NURV_CHECK_FIGURE(pending_operations);
    NURV_CHECK_FIGURE(failed_operations);
    NURV_CHECK_FIGURE(pending_photos);
#undef NURV_CHECK_FIGURE
    check("payroll_advance_lines", static_cast<double>(ours.payroll_advance_lines.size()),
          static_cast<double>(peer.payroll_advance_lines.size()));
    // Stops at the shorter list; a difference in length has already been reported by the check
    // above.
    for (std::size_t i = 0; i < ours.payroll_advance_lines.size() && i < peer.payroll_advance_lines.size(); ++i) {
        check("payroll_advance_lines.amount", ours.payroll_advance_lines[i].amount.roubles(),
              peer.payroll_advance_lines[i].amount.roubles());
        if (ours.payroll_advance_lines[i].name != peer.payroll_advance_lines[i].name) {
            std::fprintf(stderr, "advance line %zu: ours %s, peer %s\n", i, ours.payroll_advance_lines[i].name.c_str(),
                         peer.payroll_advance_lines[i].name.c_str());
            same = false;
        }
    }
    if (ours.last_cache_at != peer.last_cache_at) {
        std::fprintf(stderr, "last_cache_at: ours %s, peer %s\n", ours.last_cache_at.c_str(),
                     peer.last_cache_at.c_str());
        same = false;
    }
    return same;
}

void snapshotRaw(benchmark::State& state) {
    SeasonLegacyCaches& caches = season();
    sqlite3* db = nullptr;
    // A separate read-only connection, so the raw side does not go through the application's
    // database classes.
    sqlite3_open_v2(caches.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Prepared before the loop, so compiling the SQL is not part of the measured time.
    const std::vector<sqlite3_stmt*> statements = preparePeerStatements(db);
    // Fixed for the whole run, so each iteration counts late and overdue rows against the same
    // moment.
    const std::vector<std::string> parameters = peerParameters();
    const nurv::CatalogEngineStore store(*caches.database);
    // Runs outside the timing loop, so it costs the result nothing. The benchmark library may call
    // this function several times while it settles on a number of iterations, and the check is
    // then repeated.
    if (sameFigures(nurv::buildLegacyReportSnapshot(store, kFrom, kTo, "Точка 1"),
                    peerSnapshot(statements, parameters))) {
        for (auto _ : state) {
            const nurv::ReportSnapshot figures = peerSnapshot(statements, parameters);
            benchmark::DoNotOptimize(figures.income_total);
        }
    } else {
        // The benchmark is reported as an error with no time, so a peer that computes something
        // else cannot pass for a valid baseline.
        state.SkipWithError("the peer's figures differ from the snapshot's");
    }
    // Statements go before the connection: sqlite3_close refuses to close while any of them is
    // still alive.
    for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    sqlite3_close(db);
}

BENCHMARK(snapshotOurs)->Name("LegacyReportSnapshot/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(snapshotRaw)->Name("LegacyReportSnapshot/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
