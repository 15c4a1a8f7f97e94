// The payloads the booking writers stage and the rows they cache, byte for
// byte as they are stored: a next-backend booking of one bike with its
// prepayment's cash row, and a legacy "booking.create" with its
// bookings_cache row, over amounts whole, with kopecks, small, large and a
// sum inexact as a double. The golden file was recorded from the writers
// before their money became one value, but for the sum inexact as a double:
// taken to the kopeck, it is written 0.3, no longer 0.30000000000000004.
// A change of any byte fails here.
// NURV_RECORD_GOLDEN=1 writes the file anew.

#include "bookings/operations/booking_operation_store.h"
#include "bookings/operations/cash_operation_payload.h"
#include "bookings/operations/legacy_booking_writes.h"
#include "support/golden_text.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "operations_fixture.h"

namespace nurv::testing {
namespace {

constexpr const char* kPoint = "a0000000-0000-4000-8000-000000000001";
constexpr const char* kClient = "a0000000-0000-4000-8000-000000000002";

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/bookings/operations/golden/booking_payloads.golden";
}

std::string bikeId(int n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%012d", 100 + n);
    return std::string("b1b1b1b1-0000-4000-8000-") + tail;
}

// Each random (version-4) id as the n-th one met, each legacy local id the
// same way.
std::string maskedIds(const std::string& text) {
    static const std::regex random(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|vantle_[0-9A-Za-z_-]+");
    std::map<std::string, int> seen;
    std::string masked;
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
        masked.append(at, (*it)[0].first);
        const bool fixed = it->str().find("-0000-4000-8000-") != std::string::npos;
        const int index = seen.try_emplace(it->str(), static_cast<int>(seen.size()) + 1).first->second;
        masked += fixed ? it->str() : "<id-" + std::to_string(index) + ">";
        at = (*it)[0].second;
    }
    return masked.append(at, text.cend());
}

class BookingPayloadsGoldenTest : public OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        seedRow("clients", kClient, {{"id", kClient}, {"last_name", "Смирнова"}}, 1);
        bookings = std::make_unique<BookingOperationStore>(*store);
    }
    void bookNext(int n, double amount) {
        seedRow("bikes", bikeId(n), {{"id", bikeId(n)}, {"name", "Stels"}, {"status", "available"}}, 1);
        BookingCreateRequest r;
        r.client.local_client_id = kClient;
        r.client.last_name = "Смирнова";
        r.client.first_name = "Ольга";
        InventoryItemRecord bike;
        bike.id = n;
        bike.local_ref = bikeId(n);
        bike.category = "Городской";
        bike.revision = 1;
        r.bikes = {bike};
        r.point = RentalPoint{1, "Центр", std::string(kPoint)};
        r.start = clock.now() + std::chrono::hours(2);
        r.hours = 2;
        r.total = Money::fromRoubles(amount);
        r.prepayment = Money::fromRoubles(amount);
        r.prepaymentMethod = "Наличные";
        r.employeeId = "a0000000-0000-4000-8000-000000000009";
        CashOperationPayloadInputs cash;
        cash.category = "Предоплата брони";
        cash.comment = "Бронь: Смирнова Ольга";
        cash.date = "2026-01-01";
        cash.amount = Money::fromRoubles(amount);
        cash.point = r.point;
        cash.paymentMethod = "Наличные";
        cash.at = "2026-01-01T08:00:00Z";
        r.prepaymentCash = buildCashOperationPayload(cash);
        bookings->createNextBooking(r);
        clock.advance(std::chrono::seconds(1));
    }
    void bookLegacy(int n, double amount) {
        LegacyBookingCreate c;
        c.client.id = 41;
        c.client.last_name = "Смирнова";
        c.client.first_name = "Ольга";
        c.client.phone_normalized = "+79161234567";
        c.bike.id = 100 + n;
        c.bike.name = "Stels Navigator 500";
        c.bike.category = "adult";
        c.point = RentalPoint{3, "Центр", std::nullopt};
        c.start = clock.now() + std::chrono::hours(1);
        c.hours = 2;
        c.total = Money::fromRoubles(amount);
        c.prepayment = Money::fromRoubles(amount);
        c.prepaymentMethod = "Наличные";
        createLegacyBooking(*database, clock, "vantle-device", c);
        clock.advance(std::chrono::seconds(1));
    }
    std::string storedPayloads() {
        std::ostringstream out;
        const auto lines = [&](const std::string& title, const std::string& sql) {
            out << "## " << title << "\n" << sqlite3Output(file(), sql) << "\n";
        };
        lines("next_outbox_events",
              "SELECT entity_type, operation, payload_json FROM next_outbox_events ORDER BY created_at, rowid");
        lines("next_entity_cache",
              "SELECT entity_type, entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type IN "
              "('cash_operations', 'bookings', 'booking_items') ORDER BY rowid");
        lines("outbox_operations", "SELECT operation_type, payload_json FROM outbox_operations ORDER BY rowid");
        lines("bookings_cache", "SELECT * FROM bookings_cache ORDER BY rowid");
        return maskedIds(out.str());
    }

    std::unique_ptr<BookingOperationStore> bookings;
};

TEST_F(BookingPayloadsGoldenTest, TheBookingWritersPayloadsAreTheRecordedOnesByteForByte) {
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    int n = 0;
    for (const double amount : amounts) {
        ++n;
        bookNext(n, amount);
        bookLegacy(n, amount);
    }

    const std::string payloads = storedPayloads();
    expectGoldenText(payloads, goldenFile());
}

}  // namespace
}  // namespace nurv::testing
