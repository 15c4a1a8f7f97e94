// A Python oracle recomputes the fleet load, the acquisition counts and the
// expense totals of a seeded random season; the screen's values must agree.

#include "analytics/screens/values/acquisition_sources.h"
#include "analytics/screens/values/expense_category_totals.h"
#include "analytics/screens/values/fleet_load.h"
#include "core/base/json.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "section_values.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// Days run from 1 to 20 May, past both ends of the period under test, so the season holds records
// before, inside, after and across its edges. The Z suffix marks UTC; without it the stamp carries
// no zone.
std::string stamp(std::mt19937& random, bool utc) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-05-%02dT%02d:%02d:00%s", 1 + static_cast<int>(random() % 20),
                  static_cast<int>(random() % 24), static_cast<int>(random() % 60), utc ? "Z" : "");
    return text;
}

// The base class supplies tempPath, where the season is written for the oracle.
class SectionValuesOracle : public TempDirTest {};

TEST_F(SectionValuesOracle, LoadSourcesAndExpensesAgreeWithPython) {
    std::mt19937 random(20260531);
    const char* const words[] = {"Яндекс",     "через яндекс",    "2GIS", "знакомые",  "Авито",
                                 "avito maps", "Увидели вывеску", " ",    "Инстаграм", "ЯНДЕКС"};
    const char* const categories[] = {"Аренда",     " Аренда",   "аренда",         "",
                                      "Инкассация", "Хозтовары", "Rental deposit", "Запчасти"};
    std::vector<RentalRecord> rentals;
    std::vector<ClientRecord> clients;
    std::vector<CashOperationRecord> rows;
    // The period, the present moment and the number of bikes are repeated as arguments to the C++
    // calls below; both places must change together or the two sides compute different seasons.
    Json input{{"from", "2026-05-03"}, {"to", "2026-05-16"}, {"now", "2026-05-18T12:00:00"}, {"bikes", 9}};
    Json jr = Json::array();
    Json jc = Json::array();
    Json je = Json::array();
    for (int i = 0; i < 400; ++i) {
        RentalRecord r;
        // Shapes 0 and 1 have a start and a close, 2 is not closed and has a planned end about
        // half the time, 3 has a creation time in place of a start, and 4 has a start that can't
        // be parsed. Start and close are drawn independently, so some rentals close before they
        // begin.
        const int shape = static_cast<int>(random() % 5);
        r.start_time = shape == 4 ? std::optional<std::string>("не время") : std::optional(stamp(random, random() % 2));
        if (shape == 3) {
            r.created_at = stamp(random, false);
            r.start_time.reset();
        }
        if (shape != 2) r.closed_at = stamp(random, random() % 2);
        if (shape == 2 && random() % 2) r.end_time = stamp(random, false);
        rentals.push_back(r);
        Json j;
        // Absent fields are left out of the JSON, not written as null, so the oracle sees the same
        // gaps as the record.
        if (r.start_time) j["start_time"] = *r.start_time;
        if (r.created_at) j["created_at"] = *r.created_at;
        if (r.closed_at) j["closed_at"] = *r.closed_at;
        if (r.end_time) j["end_time"] = *r.end_time;
        jr.push_back(j);
    }
    for (int i = 0; i < 300; ++i) {
        // The words mix case, longer phrases, a blank and free text, so both sides have to sort
        // the same variants into sources.
        ClientRecord c = client(std::string(words[random() % 10]), stamp(random, random() % 2));
        clients.push_back(c);
        jc.push_back(Json{{"referral_source", *c.referral_source}, {"created_at", *c.created_at}});
    }
    for (int i = 0; i < 300; ++i) {
        // Amounts are whole kopecks from 0.00 to 4999.99, so turning them into money loses
        // nothing. About one row in seven carries a deposit return comment, whatever its category.
        CashOperationRecord e = expense(categories[random() % 8], static_cast<double>(random() % 500000) / 100.0,
                                        random() % 7 == 0 ? "Возврат залога" : "");
        rows.push_back(e);
        je.push_back(Json{{"category", e.category}, {"comment", e.comment}, {"amount", e.amount.roubles()}});
    }
    input["rentals"] = jr;
    input["clients"] = jc;
    input["expenses"] = je;
    const std::string path = tempPath("season.json").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Python opens the file.
    std::ofstream(path) << input.dump();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NURV_ANALYTICS_SCREEN_TEST_DIR "/oracle/section_values_oracle.py"),
                  QString::fromStdString(path)});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    // On failure the script's error output becomes the test message; without this check a crash
    // would surface as a JSON parse error.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Json oracle = Json::parse(python.readAllStandardOutput().toStdString());

    const Instant now = localDay(2026, 5, 18, 12);
    const std::optional<FleetLoad> load =
        computeFleetLoad(localDay(2026, 5, 3), localDay(2026, 5, 16), 9, rentals, now);
    // The load is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(load);
    EXPECT_NEAR(load->rented_hours, oracle["load"]["rented"].get<double>(), 1e-9);
    EXPECT_NEAR(load->idle_hours, oracle["load"]["idle"].get<double>(), 1e-9);
    EXPECT_NEAR(load->load_percent, oracle["load"]["load"].get<double>(), 1e-9);
    // Guards against an empty agreement, in which both sides find no rented hours at all.
    EXPECT_GT(load->rented_hours, 0);

    const AcquisitionCounts counts =
        countClientsByAcquisitionSource(clients, std::nullopt, localDay(2026, 5, 3), localDay(2026, 5, 16));
    // Equal sizes together with the lookup of each label below mean that neither side has a source
    // the other lacks.
    ASSERT_EQ(counts.size(), oracle["sources"].size());
    for (const auto& [label, count] : counts) EXPECT_EQ(count, oracle["sources"][label].get<long long>()) << label;

    const ExpenseCategoryTotals totals = computeExpenseCategoryTotals(rows);
    ASSERT_EQ(totals.entries.size(), oracle["expenses"].size());
    // The oracle's sums arrive as doubles, hence a tolerance; at 1e-6 it is far below one kopeck,
    // so a real difference still fails.
    for (const ExpenseCategoryTotal& entry : totals.entries)
        EXPECT_NEAR(entry.amount.roubles(), oracle["expenses"][entry.category].get<double>(), 1e-6) << entry.category;
}

}  // namespace
}  // namespace nurv::testing
