// The parts section's hot paths. The list over 10000 parts: a search, a
// category filter with zero stock hidden and the sort by quantity through
// the list's rules, beside QSortFilterProxyModel over the same rows in a
// QStandardItemModel. The supplier import over a 20 MiB document: the
// staged copy beside QFile::copy, and the streamed multipart upload to a
// loopback sink beside a QNetworkAccessManager post of the same bytes held
// in memory. The reporter prints the ratios. The list's two sides are
// checked to show as many parts before the timing; the stage and the upload
// are not compared (each side writes or sends the same bytes, which the
// bench does not read back).

#include "core/base/clock.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "stock/galeon/galeon_import_requests.h"
#include "stock/galeon/galeon_import_stage.h"
#include "stock/list/parts_list_rules.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <QCoroTask>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both sides hold this many rows: parts() makes the records and fillPlainParts copies them by
// index, so the two must use the same count.
constexpr int kParts = 10000;
const std::array<const char*, 6> kNames = {"Цепь KMC X11",      "Камера 26\"",      "Колодки Shimano B05S",
                                           "Покрышка Schwalbe", "Тросик тормозной", "Педали MTB"};
const std::array<const char*, 4> kCategories = {"Трансмиссия", "Колёса", "Тормоза", "Прочее"};

// Builds the records at the first call and hands out the same vector afterwards, so the index, the
// rules and the Qt model work on identical rows. The values follow from the row number alone,
// which keeps the data equal from run to run.
const std::vector<nurv::PartStockRecord>& parts() {
    static const std::vector<nurv::PartStockRecord> all = [] {
        std::vector<nurv::PartStockRecord> list;
        for (int i = 0; i < kParts; ++i) {
            nurv::PartStockRecord part;
            part.id = i + 1;
            part.name = std::string(kNames[static_cast<std::size_t>(i) % kNames.size()]) + " " + std::to_string(i);
            part.sku = "SKU-" + std::to_string(i);
            // Dividing by six first gives a run of six names one category, so each name meets each
            // category. With i % 4 the chain, found at multiples of six, would fall only on
            // categories 0 and 2. Row 13 has name 1 and category 13 / 6 = 2; the searched name and
            // category meet at multiples of 24.
            part.category = kCategories[static_cast<std::size_t>(i / 6) % kCategories.size()];
            part.point_name = i % 2 == 0 ? "Центр" : "Набережная";
            // Quantities run from 0 to 6. Of the 417 rows at multiples of 24, the 60 at multiples
            // of 168 have no stock, so the proxy's filter leaves 357.
            part.quantity = i % 7;
            part.purchase_price = nurv::Money::fromRoubles(100 + i % 900);
            part.selling_price = nurv::Money::fromRoubles(200 + i % 1500);
            list.push_back(std::move(part));
        }
        return list;
    }();
    return all;
}

// Accepts rows whose name holds the text, of the category, with stock.
class PartsProxy final : public QSortFilterProxyModel {
protected:
    // The columns are those fillPlainParts writes: 0 name, 1 category, 2 quantity. The tests stop
    // at the first failure. Case is ignored for the name because the stored one begins with a
    // capital and the searched text does not.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QAbstractItemModel* model = sourceModel();
        if (!model->index(row, 0, parent).data().toString().contains(QStringLiteral("цепь"), Qt::CaseInsensitive))
            return false;
        if (model->index(row, 1, parent).data().toString() != QStringLiteral("Трансмиссия")) return false;
        return model->index(row, 2, parent).data().toLongLong() > 0;
    }
};

// Counts the parts our rules show, for the check in both list benchmarks. The settings repeat
// those of PartsProxy and listOurs: change one and the others have to follow, or the counts part.
// As a count is all that is returned, the order of the rows is not compared.
std::size_t oursShownParts() {
    static const nurv::GoodsSearchIndex index = nurv::partsListSearchIndex(parts());
    const std::vector<std::string> categories(kCategories.begin(), kCategories.end());
    nurv::PartsListScreenState view;
    view.searchText = "цепь";
    view.category = "Трансмиссия";
    view.hideZero = true;
    view.sortKey = "quantity";
    view.sortAscending = false;
    return nurv::visiblePartIndexes(parts(), index, view, categories).size();
}

// Writes name, category and quantity as three items a row. The model takes ownership of what
// setItem receives, so nothing is deleted here.
void fillPlainParts(QStandardItemModel& model) {
    model.setRowCount(kParts);
    model.setColumnCount(3);
    for (int i = 0; i < kParts; ++i) {
        const nurv::PartStockRecord& part = parts()[static_cast<std::size_t>(i)];
        model.setItem(i, 0, new QStandardItem(QString::fromStdString(part.name)));
        model.setItem(i, 1, new QStandardItem(QString::fromStdString(part.category)));
        auto* quantity = new QStandardItem;
        // Stored as a number and not as text, so the proxy's sort compares values; as text, 10
        // would come before 9.
        quantity->setData(static_cast<qlonglong>(part.quantity), Qt::DisplayRole);
        model.setItem(i, 2, quantity);
    }
}

void listRaw(benchmark::State& state) {
    QStandardItemModel model;
    fillPlainParts(model);
    {
        PartsProxy proxy;
        proxy.setSourceModel(&model);
        // The proxy of this check lives in its own block and is gone before the loop, so it does
        // not listen to the model during the timing.
        if (nurv::bench::sidesDiffer(state, "parts shown", static_cast<long long>(oursShownParts()), proxy.rowCount()))
            return;
    }
    for (auto _ : state) {
        // A fresh proxy for each iteration: one that was kept would already hold its filtered and
        // sorted rows, and the loop would time little more than a lookup.
        PartsProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(2, Qt::DescendingOrder);
        // Asking for the count makes sure the filtering has happened inside the timed step, even
        // where the proxy puts it off until its rows are needed.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

void listOurs(benchmark::State& state) {
    // Built before the loop, so indexing is not part of the time. It has to come from the same
    // vector that visiblePartIndexes gets.
    const nurv::GoodsSearchIndex index = nurv::partsListSearchIndex(parts());
    const std::vector<std::string> categories(kCategories.begin(), kCategories.end());
    nurv::PartsListScreenState view;
    view.searchText = "цепь";
    view.category = "Трансмиссия";
    view.hideZero = true;
    view.sortKey = "quantity";
    view.sortAscending = false;
    {
        // Both sides show as many parts.
        PartsProxy proxy;
        QStandardItemModel model;
        fillPlainParts(model);
        proxy.setSourceModel(&model);
        if (nurv::bench::sidesDiffer(state, "parts shown", static_cast<long long>(oursShownParts()), proxy.rowCount()))
            return;
    }
    for (auto _ : state) {
        const std::vector<std::size_t> shown = nurv::visiblePartIndexes(parts(), index, view, categories);
        benchmark::DoNotOptimize(shown.data());
    }
}

BENCHMARK(listOurs)->Name("PartsList10k/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(listRaw)->Name("PartsList10k/raw")->Unit(benchmark::kMicrosecond);

// A 20 MiB document in a temporary folder, made once.
const QTemporaryDir& folder() {
    // Created at the first call and removed with its contents when the program ends, so the
    // document and the copies made under it do not outlast the run.
    static QTemporaryDir dir;
    return dir;
}

// The file is written once and its path kept, because the library may enter a benchmark function
// several times while it settles the iteration count. The stream closes as the lambda returns, so
// callers get the path of a fully flushed file.
std::string documentPath() {
    static const std::string path = [] {
        const std::string file = folder().filePath(QStringLiteral("document.xlsx")).toStdString();
        std::ofstream out(file, std::ios::binary);
        std::string chunk(1024 * 1024, '\0');
        // A pattern with a period of 251 bytes, since 31 and 251 share no factor: byte 8 is 248
        // and byte 9 is 279 % 251 = 28. The name ends in .xlsx, but the content is no workbook.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 % 251);
        for (int i = 0; i < 20; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        return file;
    }();
    return path;
}

// The staging folder lies under the same temporary folder as the source and as the target of
// stageRaw, which keeps both copies in one place on disk.
nurv::GaleonStagePlace stagePlace() {
    nurv::GaleonStagePlace place;
    place.temporaryFolder = folder().filePath(QStringLiteral("tmp")).toStdString();
    return place;
}

void stageOurs(benchmark::State& state) {
    const std::string source = documentPath();
    for (auto _ : state) {
        // waitFor runs an event loop until the task is done, so the time covers the whole staging
        // and not just its start.
        nurv::GaleonImportStage stage =
            QCoro::waitFor(nurv::stageGaleonDocument("document.xlsx", source, stagePlace()));
        // Disposal stays outside the timer, as the removal of the target does in stageRaw.
        state.PauseTiming();
        nurv::disposeGaleonImportStage(stage);
        state.ResumeTiming();
    }
}

void stageRaw(benchmark::State& state) {
    const QString source = QString::fromStdString(documentPath());
    const QString target = folder().filePath(QStringLiteral("copy.stage"));
    for (auto _ : state) {
        QFile::copy(source, target);
        state.PauseTiming();
        // QFile::copy does not write over an existing file. Without this removal the copies after
        // the first would be refused at once, and the loop would time the refusal.
        QFile::remove(target);
        state.ResumeTiming();
    }
}

BENCHMARK(stageOurs)->Name("GaleonStage20MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(stageRaw)->Name("GaleonStage20MiB/raw")->Unit(benchmark::kMillisecond);

// Reads each request to its declared end and answers {} with a close.
class SinkServer {
public:
    SinkServer() {
        // Port 0 lets the system pick a free one, which baseUrl() reads back afterwards. The sink
        // has no thread of its own: it answers while the benchmark runs an event loop, in waitFor
        // or in loop.exec.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

private:
    static void serve(QTcpSocket* socket) {
        // The three values are shared with the handler below, so they live on after serve()
        // returns, for as long as the connection's handler does.
        auto buffer = std::make_shared<QByteArray>();
        // Minus one means that the head has not been read to its end; zero is a real length, that
        // of a request without a body.
        auto expected = std::make_shared<qint64>(-1);
        auto received = std::make_shared<qint64>(0);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, expected, received] {
            const QByteArray chunk = socket->readAll();
            if (*expected < 0) {
                buffer->append(chunk);
                // The head may arrive in pieces, so chunks are gathered until the blank line that
                // ends it shows up.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray head = buffer->left(end).toLower();
                // Header names may come in any case, hence the lowered head. The 15 skipped below
                // is the length of the searched text: for "content-length: 20971520" the rest up
                // to the line's end is trimmed and read as 20971520. Without the header the
                // expected length is 0 and the answer follows the head.
                const qsizetype at = head.indexOf("content-length:");
                *expected = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                *received = buffer->size() - end - 4;
                // Body bytes that came with the head are counted already: with the head's end at
                // 200 and 1024 bytes gathered, 820 belong to the body. Later chunks are counted
                // and dropped, so the sink does not hold the document.
                buffer->clear();
            } else {
                *received += chunk.size();
            }
            if (*received < *expected) return;
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                "Connection: close\r\n\r\n{}");
            // The socket closes after the pending answer is written. One connection serves one
            // request, which is why the counters are never set back.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server_;
};

QCoro::Task<std::string> benchInstallationId() { co_return std::string("bench-installation"); }

// Made for each sink, since its port is known only once it listens.
nurv::BackendConfig configFor(const std::string& baseUrl) {
    nurv::BackendConfigSources sources;
    sources.build.baseUrl = baseUrl;
    sources.build.updateChannel = "stable";
    sources.workingFolder = "/nonexistent-nurv-config";
    return nurv::BackendConfig(sources);
}

void uploadOurs(benchmark::State& state) {
    SinkServer sink;
    nurv::ApiClient api(configFor(sink.baseUrl()), benchInstallationId, nurv::Clock::system());
    // The document is staged once before the loop and the same stage is sent in each iteration, so
    // the time is that of the upload alone. The stage has to stay until the last post is done.
    nurv::GaleonImportStage stage =
        QCoro::waitFor(nurv::stageGaleonDocument("document.xlsx", documentPath(), stagePlace()));
    for (auto _ : state) {
        const nurv::Json answer = QCoro::waitFor(nurv::postGaleonImportMultipart(
            &api, nurv::kGaleonPreviewPath, "bench-token", stage, {{"point_id", "p1"}}));
        benchmark::DoNotOptimize(answer.size());
    }
    nurv::disposeGaleonImportStage(stage);
}

void uploadRaw(benchmark::State& state) {
    SinkServer sink;
    QFile file(QString::fromStdString(documentPath()));
    file.open(QIODevice::ReadOnly);
    // Read whole before the loop, so this side spends no timed work on the disk.
    const QByteArray bytes = file.readAll();
    QNetworkAccessManager manager;
    const QUrl url(QString::fromStdString(sink.baseUrl() + nurv::kGaleonPreviewPath));
    for (auto _ : state) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        QNetworkReply* reply = manager.post(request, bytes);
        QEventLoop loop;
        // The reply reports its end through the event loop, so connecting after post() misses
        // nothing as long as it is done before exec().
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(reply->readAll().size());
        // The reply is deleted when a loop next runs, in the following iteration; the last one
        // goes with the manager, its parent.
        reply->deleteLater();
    }
}

BENCHMARK(uploadOurs)->Name("GaleonUpload20MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(uploadRaw)->Name("GaleonUpload20MiB/raw")->Unit(benchmark::kMillisecond);

}  // namespace

// The application object has to exist before the benchmarks run, because the sockets and the waits
// for tasks need Qt's event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
