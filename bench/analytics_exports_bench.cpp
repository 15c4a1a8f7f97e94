// The season's workbook: buildFinancialWorkbook of 100000 operations
// ("ours": the payload read leniently, the eight sheets built, escaped and
// packed) beside QXmlStreamWriter writing the same cells of the operations
// sheets into the same deflated archive ("raw"). And the passport auto-crop
// of a 2480 x 3508 scan (decode, detection, crop, JPEG at 92) beside
// QImageReader, QImage::copy and QImageWriter doing only the decode, crop
// and encode. And the CSV text of 100000 rows (encodeCsvRows) beside a
// QByteArray join with the same quoting.

#include "core/base/instant.h"
#include "reports/export/csv_encoding.h"
#include "reports/export/financial_workbook.h"
#include "reports/export/xlsx_package.h"
#include "reports/export/zip_archive.h"
#include "reports/scanning/passport_auto_crop.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <string>
#include <vector>

namespace {

constexpr int kSeasonOperations = 100000;

const nurv::Json& seasonPayload() {
    static const nurv::Json payload = [] {
        nurv::Json operations = nurv::Json::array();
        for (int i = 0; i < kSeasonOperations; ++i) {
            const bool dup = i % 50 == 0;
            operations.push_back(nurv::Json{{"id", "op-" + std::to_string(i)},
                                            {"operation_date", "2025-06-14"},
                                            {"created_at", "2025-06-15T08:30:00.000Z"},
                                            {"updated_at", nullptr},
                                            {"direction", i % 3 == 0 ? "Доход" : "Расход"},
                                            {"amount_minor", 150000 + i},
                                            {"cash_flow_minor", -150000 - i},
                                            {"pnl_impact_minor", -150000 - i},
                                            {"financial_class", "Операционные расходы"},
                                            {"category", "Ремонт"},
                                            {"subcategory", "Запчасти"},
                                            {"point", "Центр"},
                                            {"employee", "Иванов Иван"},
                                            {"counterparty", "ООО Вело"},
                                            {"payment_method", "Наличные"},
                                            {"comment", "Покупка камер & тормозов <партия " + std::to_string(i) + ">"},
                                            {"actor", "admin"},
                                            {"source_type", "cash_operation"},
                                            {"accounting_period", "2025-06-01"},
                                            {"accounting_period_basis", "Дата операции"},
                                            {"is_capex", i % 40 == 0},
                                            {"is_internal", i % 25 == 0},
                                            {"is_backdated", i % 30 == 0},
                                            {"backdated_days", i % 30 == 0 ? 3 : 0},
                                            {"is_duplicate", dup},
                                            {"duplicate_group_id", dup ? "DUP-0001" : ""},
                                            {"review_status", dup ? "Проверить" : "Проверено правилами"},
                                            {"review_reasons", dup ? "Возможный дубль" : ""},
                                            {"deleted", false},
                                            {"revision", 1}});
        }
        return nurv::Json{{"date_from", "2025-04-01"},          {"date_to", "2025-10-31"},
                          {"point_name", "Все точки"},          {"generated_at", "2025-11-01T10:00:00"},
                          {"months", nurv::Json::array()},      {"points", nurv::Json::array()},
                          {"operations", std::move(operations)}};
    }();
    return payload;
}

void workbookOurs(benchmark::State& state) {
    const nurv::Json& payload = seasonPayload();
    const nurv::Instant now = nurv::Instant::fromMillisSinceEpoch(1761991200000);
    for (auto _ : state) benchmark::DoNotOptimize(nurv::buildFinancialWorkbook(payload, now));
}

// The operation rows of every sheet that lists them, as inline-string and
// number cells with their references and styles, through QXmlStreamWriter,
// packed the same way.
void workbookRaw(benchmark::State& state) {
    const nurv::Json& payload = seasonPayload();
    const nurv::Instant now = nurv::Instant::fromMillisSinceEpoch(1761991200000);
    const char* filters[] = {nullptr, "is_backdated", "is_duplicate", "is_capex", "is_internal", "review_status"};
    for (auto _ : state) {
        std::vector<nurv::ZipEntry> entries;
        for (const char* filter : filters) {
            QByteArray xml;
            QXmlStreamWriter writer(&xml);
            writer.writeStartDocument();
            writer.writeStartElement("worksheet");
            writer.writeStartElement("sheetData");
            int row = 5;
            for (const nurv::Json& op : payload.at("operations")) {
                if (filter != nullptr) {
                    const nurv::Json& flag = op.at(filter);
                    if (flag.is_boolean() ? !flag.get<bool>() : flag.get<std::string>() != "Проверить") continue;
                }
                writer.writeStartElement("row");
                const QString rowNumber = QString::number(row++);
                writer.writeAttribute("r", rowNumber);
                int column = 0;
                for (const auto& [key, value] : op.items()) {
                    // Each cell carries its reference and a style, as a sheet
                    // that a spreadsheet program formats does.
                    writer.writeStartElement("c");
                    writer.writeAttribute("r", QString::fromStdString(nurv::xlsxColumnLetters(++column)) + rowNumber);
                    writer.writeAttribute("s", value.is_number() ? QStringLiteral("5") : QStringLiteral("4"));
                    if (value.is_number()) {
                        writer.writeTextElement("v", QString::number(value.get<double>() / 100.0));
                    } else {
                        writer.writeAttribute("t", "inlineStr");
                        writer.writeStartElement("is");
                        writer.writeTextElement(
                            "t", value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString());
                        writer.writeEndElement();
                    }
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            }
            writer.writeEndDocument();
            entries.push_back({"xl/worksheets/sheet" + std::to_string(entries.size() + 1) + ".xml", xml});
        }
        benchmark::DoNotOptimize(nurv::buildDeflatedZipArchive(entries, now));
    }
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A 2480 x 3508 scan (A4 at 300 dpi) with a dark passport card on the bed.
const QByteArray& a4Scan() {
    static const QByteArray bytes = [] {
        QImage page(2480, 3508, QImage::Format_RGB32);
        page.fill(QColor(246, 246, 244));
        QPainter painter(&page);
        painter.fillRect(300, 400, 1500, 2100, QColor(60, 50, 70));
        painter.end();
        return encodeJpeg(page, 90);
    }();
    return bytes;
}

void cropOurs(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("scan.jpg").toStdString();
    {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(a4Scan());
    }
    for (auto _ : state) benchmark::DoNotOptimize(nurv::autoCropPassportScan(path));
}

void cropRaw(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.jpg");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(a4Scan());
    }
    const QString target = dir.filePath("scan_raw.jpg");
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage image = reader.read();
        const QImage cropped = image.copy(QRect(248, 327, 1604, 2246));
        QImageWriter writer(target, "jpeg");
        writer.setQuality(92);
        benchmark::DoNotOptimize(writer.write(cropped));
    }
}

const nurv::Json& csvRows() {
    static const nurv::Json rows = [] {
        nurv::Json list = nurv::Json::array(
            {nurv::Json::array({"id", "date", "category", "amount", "payment_type", "point", "employee", "comment"})});
        for (int i = 0; i < kSeasonOperations; ++i)
            list.push_back(nurv::Json::array({i, "2025-06-14", "Ремонт", 1500.0 + i, "Наличные", "Центр", "Иванов Иван",
                                              i % 10 == 0 ? "камеры; тормоза \"Shimano\"" : "камеры"}));
        return list;
    }();
    return rows;
}

void csvOurs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nurv::encodeCsvRows(csvRows()));
}

void csvRaw(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray out("\xEF\xBB\xBF");
        bool firstRow = true;
        for (const nurv::Json& row : csvRows()) {
            if (!firstRow) out += "\r\n";
            firstRow = false;
            bool first = true;
            for (const nurv::Json& value : row) {
                if (!first) out += ';';
                first = false;
                QByteArray text = value.is_string() ? QByteArray::fromStdString(value.get<std::string>())
                                                    : QByteArray::fromStdString(value.dump());
                const bool quote =
                    text.contains(';') || text.contains('"') || text.contains('\n') || text.contains('\r');
                text.replace("\"", "\"\"");
                out += quote ? '"' + text + '"' : text;
            }
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(csvOurs)->Name("Csv100kRows/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(csvRaw)->Name("Csv100kRows/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(workbookOurs)->Name("SeasonWorkbook100k/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(workbookRaw)->Name("SeasonWorkbook100k/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cropOurs)->Name("PassportCrop2480x3508/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(cropRaw)->Name("PassportCrop2480x3508/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
