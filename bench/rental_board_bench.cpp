// One day of the schedule board at a busy point: 300 bikes, 10000 rentals and
// 2000 bookings. "ours" indexes the rentals and bookings by bike and builds
// every bike's row (the records with a bar on the day and their spans); "raw"
// groups the same records by bike id in a std::unordered_map and computes the
// same spans. Both count the bars of the day, checked equal before the
// timing.

#include "rentals/screens/list/rental_schedule_rules.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kBoardBikes = 300;
constexpr int kBoardRentals = 10000;
constexpr int kBoardBookings = 2000;

std::string boardTwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

struct BoardFixture {
    std::vector<nurv::InventoryItemRecord> bikes;
    std::vector<nurv::RentalGroup> groups;
    std::vector<nurv::RentalRecord> rentals;
    std::vector<nurv::BookingRecord> bookings;
    nurv::Instant day = *nurv::Instant::fromLocalFields(nurv::CalendarFields{2026, 5, 10, 0, 0, 0, 0});
    nurv::Instant now = *nurv::Instant::fromLocalFields(nurv::CalendarFields{2026, 5, 10, 15, 0, 0, 0});

    BoardFixture() {
        for (int i = 0; i < kBoardBikes; ++i) {
            nurv::InventoryItemRecord bike;
            bike.id = i + 1;
            bike.name = "Велосипед " + std::to_string(i + 1);
            bike.category = i % 4 == 0 ? "kids" : "adult";
            bikes.push_back(bike);
        }
        for (int i = 0; i < kBoardRentals; ++i) {
            nurv::RentalRecord r;
            r.id = i + 1;
            r.group_id = "rent-" + std::to_string(i);
            r.inventory_id = 1 + (i * 37) % kBoardBikes;
            r.inventory_name = "Велосипед " + std::to_string(*r.inventory_id);
            const int day = 1 + i % 28;
            const int hour = 8 + i % 12;
            r.start_time = "2026-05-" + boardTwoDigits(day) + "T" + boardTwoDigits(hour) + ":00:00";
            r.end_time = "2026-05-" + boardTwoDigits(day) + "T" + boardTwoDigits(hour + 2) + ":00:00";
            if (i % 5 != 0) r.status = "closed";
            rentals.push_back(r);
            groups.push_back(nurv::RentalGroup{{r}});
        }
        for (int i = 0; i < kBoardBookings; ++i) {
            nurv::BookingRecord b;
            b.id = i + 1;
            b.inventory_id = 1 + (i * 13) % kBoardBikes;
            b.inventory_name = "Велосипед " + std::to_string(*b.inventory_id);
            const int day = 1 + i % 28;
            b.start_time = "2026-05-" + boardTwoDigits(day) + " " + boardTwoDigits(9 + i % 10) + ":00:00";
            bookings.push_back(b);
        }
    }
};

BoardFixture& boardFixture() {
    static BoardFixture f;
    return f;
}

// The bars of the day, as the board builds its rows.
std::size_t oursBars(const BoardFixture& f) {
    const nurv::RentalBoardHandOver handOver = nurv::openRentalBoardView(f.groups, f.bikes, f.bookings);
    std::size_t bars = 0;
    for (const nurv::InventoryItemRecord& bike : handOver.bikes) {
        const nurv::ScheduleRow row = nurv::scheduleRowOf(handOver, bike, f.day, f.now, 1.0);
        bars += row.rentals.size() + row.bookings.size();
    }
    return bars;
}

// The same bars from a plain grouping by bike id.
std::size_t rawBars(const BoardFixture& f) {
    std::unordered_map<std::int64_t, std::vector<const nurv::RentalRecord*>> rentals;
    std::unordered_map<std::int64_t, std::vector<const nurv::BookingRecord*>> bookings;
    for (const nurv::RentalRecord& r : f.rentals) rentals[*r.inventory_id].push_back(&r);
    for (const nurv::BookingRecord& b : f.bookings) bookings[*b.inventory_id].push_back(&b);
    std::size_t bars = 0;
    for (const nurv::InventoryItemRecord& bike : f.bikes) {
        for (const nurv::RentalRecord* r : rentals[bike.id])
            bars += nurv::rentalBarSpan(*r, f.day, f.now, 1.0).has_value();
        for (const nurv::BookingRecord* b : bookings[bike.id]) bars += nurv::bookingBarSpan(*b, f.day, 1.0).has_value();
    }
    return bars;
}

bool barsDiffer(benchmark::State& state, const BoardFixture& f) {
    return nurv::bench::sidesDiffer(state, "bars of the day", static_cast<long long>(oursBars(f)),
                                    static_cast<long long>(rawBars(f)));
}

void boardOurs(benchmark::State& state) {
    BoardFixture& f = boardFixture();
    if (barsDiffer(state, f)) return;
    for (auto _ : state) benchmark::DoNotOptimize(oursBars(f));
}

void boardRaw(benchmark::State& state) {
    BoardFixture& f = boardFixture();
    if (barsDiffer(state, f)) return;
    for (auto _ : state) benchmark::DoNotOptimize(rawBars(f));
}

}  // namespace

BENCHMARK(boardOurs)->Name("RentalBoardDay/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(boardRaw)->Name("RentalBoardDay/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
