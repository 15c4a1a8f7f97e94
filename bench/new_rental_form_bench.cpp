// One redraw of the new-rental form over a season's data: 10000 clients
// filtered by a typed phone, 20 chosen bikes priced and each checked against
// 10000 loaded rentals (the footer, "Выдать" and the total), beside a plain
// Qt loop doing the same three tests, which first checks that it gives the
// form's results. The reporter prints the ratio.

#include "rentals/screens/form/new_rental_form_selection.h"
#include "rentals/screens/form/new_rental_form_state.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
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

// The plain three tests: a client shows when its phone or name holds the
// typed text; each rental's finished state is read once (a close time, or a
// finished status word), then each bike is tested against the rentals not
// finished that are its own (by local key, else by id, else by name) for
// an overlap with the form's period.
struct PlainRedraw {
    std::vector<std::size_t> shown;
    double total = 0;
    bool allFree = true;
};

PlainRedraw plainRedraw(const nurv::NewRentalFormState& s, const QString& query, const QDateTime& start,
                        const QDateTime& end) {
    static const QStringList finishedWords = {"canceled", "cancelled", "closed",   "completed", "done",
                                              "finished", "paid",      "returned", "закрыт",    "закрыта",
                                              "закрыто",  "завершен",  "завершён", "завершена", "завершено"};
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    PlainRedraw out;
    for (std::size_t i = 0; i < s.clients.size(); ++i) {
        const QString name = QString::fromStdString(s.clients[i].last_name + " " + s.clients[i].first_name);
        if (QString::fromStdString(s.clients[i].phone_normalized).contains(query) || name.contains(query))
            out.shown.push_back(i);
    }
    std::vector<const nurv::RentalRecord*> open;
    for (const nurv::RentalRecord& rental : s.form.rentals) {
        const bool closed = rental.closed_at && !QString::fromStdString(*rental.closed_at).trimmed().isEmpty();
        if (!closed && !finishedWords.contains(QString::fromStdString(rental.status).trimmed().toLower()))
            open.push_back(&rental);
    }
    // A city bike's hourly price without a card: 600 for the first hour, 200
    // an hour after it, over the period rounded to half hours.
    const qint64 minutes = std::max<qint64>(start.secsTo(end) / 60, 30);
    const qint64 rounded = minutes - minutes % 30 + (minutes % 30 >= 15 ? 30 : 0);
    const double price = rounded > 60 ? 600 + 200.0 * static_cast<double>(rounded - 60) / 60.0 : 600;
    for (const nurv::InventoryItemRecord& bike : s.form.selectedItems) {
        out.total += price;
        const QString bikeKey = QString::fromStdString(bike.local_ref.value_or(std::string())).trimmed();
        const QString bikeName = QString::fromStdString(bike.name).trimmed().toLower();
        for (const nurv::RentalRecord* rental : open) {
            const QString rentalKey =
                QString::fromStdString(rental->local_inventory_id.value_or(std::string())).trimmed();
            const bool own = !rentalKey.isEmpty() && !bikeKey.isEmpty() ? rentalKey == bikeKey
                             : rental->inventory_id && bike.id > 0
                                 ? *rental->inventory_id == bike.id
                                 : QString::fromStdString(rental->inventory_name).trimmed().toLower() == bikeName;
            if (!own) continue;
            QDateTime from =
                QDateTime::fromString(QString::fromStdString(rental->start_time.value_or(std::string())), format);
            if (!from.isValid())
                from =
                    QDateTime::fromString(QString::fromStdString(rental->created_at.value_or(std::string())), format);
            QDateTime to =
                QDateTime::fromString(QString::fromStdString(rental->end_time.value_or(std::string())), format);
            if (!to.isValid()) to = from.addSecs(3600);
            if (from.isValid() && from < end && to > start) out.allFree = false;
        }
    }
    return out;
}

void formRedrawRaw(benchmark::State& state) {
    const nurv::NewRentalFormState& s = formState();
    const QString query = QString::fromUtf8(kFormQuery).remove(QLatin1Char(' '));
    const QDateTime start = s.form.start.toQDateTime();
    const QDateTime end = s.form.end.toQDateTime();
    const std::vector<nurv::PreparedSearchText> prepared = nurv::prepareRentalClientSearch(s.clients);
    const PlainRedraw check = plainRedraw(s, query, start, end);
    if (check.shown != nurv::filterRentalClients(s, &prepared) ||
        check.allFree != nurv::canSubmitNewRental(s, nurv::NewRentalFormContext()) ||
        std::lround(check.total) != std::lround(nurv::newRentalTotal(s).roubles()))
        state.SkipWithError("the plain tests give other results than the form's");
    for (auto _ : state) benchmark::DoNotOptimize(plainRedraw(s, query, start, end));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("NewRentalFormRedraw/ours", formRedrawOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NewRentalFormRedraw/raw", formRedrawRaw)->Unit(benchmark::kMillisecond);
    return nurv::bench::runWithRatios(argc, argv);
}
