// One redraw of the new-rental form over a season's data: 10000 clients
// filtered by a typed phone, 20 chosen bikes priced and each checked against
// 10000 loaded rentals (the footer, "Выдать" and the total), beside a plain
// Qt loop doing the same three tests. The reporter prints the ratio.

#include "rentals/screens/form/new_rental_form_selection.h"
#include "rentals/screens/form/new_rental_form_state.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int kFormClients = 10000;
constexpr int kFormBikes = 20;
constexpr int kFormRentals = 10000;
constexpr const char* kFormQuery = "+7999 12";

const nurv::NewRentalFormState& formState() {
    static const nurv::NewRentalFormState state = [] {
        nurv::NewRentalFormState s;
        const std::array<const char*, 6> names = {"Иванов", "Петрова", "Сидоров", "Кузнецова", "Орлов", "Белова"};
        for (int i = 0; i < kFormClients; ++i) {
            nurv::ClientRecord client;
            client.id = i + 1;
            client.last_name = names[static_cast<std::size_t>(i) % names.size()];
            client.first_name = "Клиент";
            const std::string n = std::to_string(1000000 + i);
            client.phone_normalized = (i % 2 == 0 ? "+7999" : "+7916") + n;
            client.phone = client.phone_normalized;
            s.clients.push_back(std::move(client));
        }
        s.client = s.clients.front();
        s.clientSearchText = kFormQuery;
        s.form.start = nurv::Instant::fromMillisSinceEpoch(1780300800000).toLocal();
        s.form.end = s.form.start + std::chrono::hours(2);
        s.form.tariffKind = "hourly";
        for (int i = 0; i < kFormBikes; ++i) {
            nurv::InventoryItemRecord bike;
            bike.id = i + 1;
            bike.name = "Велосипед " + std::to_string(i + 1);
            bike.category = "Городской";
            bike.status = "free";
            bike.point_name = "Центр";
            s.form.selectedItems.push_back(bike);
        }
        for (int i = 0; i < kFormRentals; ++i) {
            nurv::RentalRecord rental;
            rental.id = i + 1;
            rental.inventory_id = 1000 + i;
            rental.inventory_name = "Прокатный " + std::to_string(i);
            rental.status = i % 3 == 0 ? "active" : "completed";
            rental.start_time = "2026-05-20 10:00";
            rental.end_time = "2026-05-20 12:00";
            s.form.rentals.push_back(std::move(rental));
        }
        s.paymentMethod = "Наличные";
        s.paymentStatus = "paid";
        return s;
    }();
    return state;
}

void formRedrawOurs(benchmark::State& state) {
    const nurv::NewRentalFormState& s = formState();
    const nurv::NewRentalFormContext context;
    // The form prepares the clients' search texts once per list.
    const std::vector<nurv::PreparedSearchText> prepared = nurv::prepareRentalClientSearch(s.clients);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::filterRentalClients(s, &prepared));
        benchmark::DoNotOptimize(nurv::newRentalFooterStatus(s));
        benchmark::DoNotOptimize(nurv::canSubmitNewRental(s, context));
    }
}

void formRedrawRaw(benchmark::State& state) {
    const nurv::NewRentalFormState& s = formState();
    const QString query = QString::fromUtf8(kFormQuery).remove(QLatin1Char(' '));
    const QDateTime start = s.form.start.toQDateTime();
    const QDateTime end = s.form.end.toQDateTime();
    for (auto _ : state) {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < s.clients.size(); ++i) {
            const QString name = QString::fromStdString(s.clients[i].last_name + " " + s.clients[i].first_name);
            if (QString::fromStdString(s.clients[i].phone_normalized).contains(query) || name.contains(query))
                shown.push_back(i);
        }
        double total = 0;
        bool allFree = true;
        for (const nurv::InventoryItemRecord& bike : s.form.selectedItems) {
            total += 600 + 300;
            for (const nurv::RentalRecord& rental : s.form.rentals) {
                if (rental.status != "active" || rental.inventory_id != bike.id) continue;
                const QDateTime from = QDateTime::fromString(QString::fromStdString(*rental.start_time),
                                                             QStringLiteral("yyyy-MM-dd HH:mm"));
                const QDateTime to =
                    QDateTime::fromString(QString::fromStdString(*rental.end_time), QStringLiteral("yyyy-MM-dd HH:mm"));
                if (from < end && to > start) allFree = false;
            }
        }
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(allFree);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("NewRentalFormRedraw/ours", formRedrawOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NewRentalFormRedraw/raw", formRedrawRaw)->Unit(benchmark::kMillisecond);
    return nurv::bench::runWithRatios(argc, argv);
}
