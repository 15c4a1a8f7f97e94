// Collapsing repair records that describe the same order.

#include "cache/records/repair_duplicates.h"

#include "core/base/instant.h"
#include "core/words/word_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Records built here with one status differ only in id, which is not part of the content key, so
// they are duplicates until a test changes a field. The default is closed because open orders
// without an assignee are kept apart.
RepairRecord repair(std::int64_t id, std::string status = "closed") {
    RepairRecord r;
    r.id = id;
    r.status = std::move(status);
    r.client_phone = "+7 (999) 000-11-22";
    r.bike_name = "Stels";
    r.price = Money::fromKopecks(150000);
    r.created_at = "2025-06-01T08:00:10Z";
    return r;
}

std::vector<std::int64_t> idsOf(const std::vector<RepairRecord>& repairs) {
    std::vector<std::int64_t> ids;
    for (const RepairRecord& r : repairs) ids.push_back(r.id);
    return ids;
}

TEST(RepairDuplicatesTest, TheServerKnownCopyWinsWithinAKey) {
    RepairRecord local = repair(-1);
    local.local_state = "pending_create";
    RepairRecord server = repair(40);
    {
        // The list that hands over its records keeps the same ones.
        RepairRecord other = repair(41);
        other.bike_name = "Forward";
        const std::vector<RepairRecord> kept = {local, other, server};
        // The records are handed over from a copy, because the moved-from list must not be used
        // for the second call.
        std::vector<RepairRecord> handed = kept;
        EXPECT_EQ(idsOf(collapseDuplicateRepairRecords(std::move(handed))),
                  idsOf(collapseDuplicateRepairRecords(kept)));
    }
    RepairRecord other = repair(41);
    other.bike_name = "Merida";
    // The winner takes the place of its group's first record: local stood first, so 40 comes
    // before 41 although the server copy was last in the input.
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({local, other, server})), (std::vector<std::int64_t>{40, 41}));
    // Seconds do not count in the time key; digits only of the phone.
    RepairRecord later = repair(42);
    later.created_at = "2025-06-01T08:00:50Z";
    later.client_phone = "79990001122";
    EXPECT_EQ(repairDedupKey(later), repairDedupKey(server));
}

TEST(RepairDuplicatesTest, OpenOrdersWithoutAssigneeStayApart) {
    RepairRecord a = repair(1, "pending");
    RepairRecord b = repair(2, "pending");
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({a, b})), (std::vector<std::int64_t>{1, 2}));
    // One named assignee is enough to let the two open orders merge. The record that has it is
    // kept, and it also has the larger id.
    b.admin_name = "Олег";
    EXPECT_EQ(idsOf(collapseDuplicateRepairRecords({a, b})), (std::vector<std::int64_t>{2}));
}

TEST(RepairDuplicatesTest, LocalRowsKeyByTheirLocalIdAndEmptyRowsById) {
    RepairRecord local = repair(-5);
    // The local id is trimmed and lowered before it enters the key, and it replaces the content
    // key altogether.
    local.local_repair_id = " R-1 ";
    local.local_state = "pending_create";
    EXPECT_EQ(repairDedupKey(local), "local:r-1");
    RepairRecord empty;
    empty.id = 9;
    // A zero price counts as no content. With nothing left to compare, the key falls back to open
    // or closed plus the id, so two empty records with different ids do not collapse into one.
    empty.price = Money::fromKopecks(0);
    EXPECT_EQ(repairDedupKey(empty), "open:9");
    empty.status = "closed";
    EXPECT_EQ(repairDedupKey(empty), "closed:9");
}

// Each text field enters the content key as the word normaliser reads it,
// whatever its letters, spaces and bytes.
TEST(RepairDuplicatesTest, ContentKeyTakesEachTextAsTheWordNormaliserReadsIt) {
    // Besides ordinary words, the texts hold blank strings, unusual spaces, rarer letters and
    // bytes that are not valid UTF-8. The key must agree with the normaliser on those too, not
    // merely on clean input.
    const std::vector<std::string> texts = {
        "",
        "   ",
        "Stels",
        "  Велосипед   STELS\t\tNavigator ",
        "ЁЖИК ёжик Ѐ Џ Ђ ђ џ",
        "Яблоко\r\nапельсин\x0b\x0c",
        "\xc2\xa0Точка\xc2\xa0 1\xe2\x80\x83",
        "Ελληνικά Λέξη",
        "Ünïcödé MIX",
        "abc\xd0",
        "\xd0 x",
        "bad\xff\xfe bytes",
        "Запчасть\xef\xbb\xbf",
        "12,12,7",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The expected part comes from the normaliser itself, so this test checks that the two
        // agree, not what normalising yields.
        const std::string key = normaliseWordKey(text);
        RepairRecord r = repair(3);
        r.client_phone.clear();
        r.bike_name.clear();
        r.created_at.reset();
        // The price is not zero so that a blank text still gives a content key instead of falling
        // back to the id.
        r.price = Money::fromKopecks(200);
        r.point_name = text;
        // The key has ten slots split by bars. Counting from zero, the point name is slot 2 and
        // the price in kopecks is slot 9; an empty field keeps its slot, so values cannot slide
        // into a neighbour's place.
        EXPECT_EQ(repairDedupKey(r), "content:||" + key + "|||||||200");
        r.point_name.clear();
        r.client_name = text;
        r.bike_name = text;
        r.description = text;
        r.warranty_source_repair_id = text;
        // The same text fills four fields at once and must appear in slots 0, 4, 5 and 7, with the
        // rest empty apart from the price.
        EXPECT_EQ(repairDedupKey(r), "content:" + key + "||||" + key + "|" + key + "||" + key + "||200");
        r = repair(3);
        r.client_phone.clear();
        r.bike_name.clear();
        r.created_at.reset();
        r.price = Money::fromKopecks(0);
        r.service_ids = text;
        // With the price at zero, the names are the only content left when the text is blank, and
        // they keep the record on the content key.
        r.service_names = "Замена Камеры";
        r.parts_ids = text;
        // Service ids take slot 6 when they normalise to something, and the names are used only
        // when they do not. The part ids go to slot 8.
        EXPECT_EQ(repairDedupKey(r),
                  "content:||||||" + (key.empty() ? std::string("замена камеры") : key) + "||" + key + "|0");
    }
}

TEST(RepairDuplicatesTest, PreferenceOrder) {
    RepairRecord a = repair(5);
    RepairRecord b = repair(6);
    EXPECT_TRUE(preferRepairRecord(b, a));  // equal in all else: the larger id
    EXPECT_FALSE(preferRepairRecord(a, b));
    // Here the smaller id wins, so the update time outranks the id. Below, b wins without an
    // update time once it has an employee, so the assignee outranks the time.
    a.updated_at = "2025-06-03T00:00:00Z";
    EXPECT_TRUE(preferRepairRecord(a, b));  // the later one
    b.employee_id = 3;
    EXPECT_TRUE(preferRepairRecord(b, a));  // the assigned one
    RepairRecord local = repair(-1);
    EXPECT_FALSE(preferRepairRecord(local, a));  // a positive id
}

// The local minute as Qt's own local conversion gives it.
std::string qtLocalMinute(const std::string& text) {
    // The text must parse, since the optional is dereferenced directly. The conversion follows the
    // zone in force at the call, so the caller sets TZ first.
    const CalendarFields f = Instant::parseIso8601(text)->toLocal().fields();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
    return buffer;
}

TEST(RepairDuplicatesTest, TheTimeKeyIsTheLocalMinuteInEveryZoneAndYear) {
    // Zones with summer time, with offset changes (Moscow 2011 and 2014) and
    // with a half-hour shift; times across the whole range the C library
    // converts, and outside it (before 1970, after 2038) where Qt does.
    const std::string zoneBefore = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    for (const char* zone : {"Europe/Moscow", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        setenv("TZ", zone, 1);
        // The C library has to reload its zone data after TZ changes; otherwise conversions could
        // still use the previous zone.
        tzset();
        // The pairs stand on both sides of a change. 03:14:07 on 2038-01-19 is the last second a
        // signed 32-bit count can hold. The 2011 and 2014 pairs straddle the Moscow changes, and
        // the 2026 pairs the New York and Lord Howe ones. The last text carries its own offset.
        std::vector<std::string> texts = {"1969-12-31T23:59:59Z", "1900-05-01T10:00:00Z",     "2038-01-19T03:14:07Z",
                                          "2038-01-19T03:14:08Z", "2100-07-01T12:00:00Z",     "2011-03-26T22:59:00Z",
                                          "2011-03-26T23:00:00Z", "2014-10-25T21:59:00Z",     "2014-10-25T22:00:00Z",
                                          "2026-03-08T06:59:59Z", "2026-03-08T07:00:00Z",     "2026-04-04T14:59:00Z",
                                          "2026-04-04T15:00:00Z", "2026-05-01T10:00:00+03:00"};
        // The step is 90 days and 1777 seconds, so the 277 samples cover the seasons of every year
        // in the range and also drift through the hours of the day.
        for (std::int64_t seconds = 0; seconds < 2147483647LL; seconds += 7777777) {
            texts.push_back(Instant::fromMicrosSinceEpoch(seconds * 1'000'000).toIso8601());
        }
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(zone) + " " + text);
            EXPECT_EQ(repairTimeKey(text), qtLocalMinute(text));
        }
    }
    setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
}

}  // namespace
}  // namespace nurv
