// The season's workbook: buildFinancialWorkbook of 100000 operations
// ("ours": the payload read leniently, the eight sheets built, escaped and
// packed) beside QXmlStreamWriter writing the same eight sheets with the same
// rows, cells and styles into the same deflated archive ("raw"). And the passport auto-crop
// of a 2480 x 3508 scan (decode, detection, crop, JPEG at 92) beside
// QImageReader, QImage::copy and QImageWriter doing only the decode, crop
// and encode (both give a crop of the same size, checked before the
// timing). And the CSV text of 100000 rows (encodeCsvRows) beside a plain
// std::string writer with the same number forms, formula guard and quoting
// (both write the same bytes, checked before the timing). The two
// workbooks are not compared: that needs a reader of the package's sheets,
// which the benches do not have.

#include "core/base/instant.h"
#include "reports/export/csv_encoding.h"
#include "reports/export/financial_workbook.h"
#include "reports/export/xlsx_package.h"
#include "reports/export/xlsx_style_sheet.h"
#include "reports/export/zip_archive.h"
#include "reports/scanning/passport_auto_crop.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamWriter>

#include <charconv>
#include <functional>
#include <optional>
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

// A plain writer of the same workbook: the eight sheets (summary, points and
// the six operation lists) with their title, description, spacer and header
// rows, column widths, frozen pane, filter and merges, every operation cell
// as ours writes it (local dates re-formatted by QDateTime, money in roubles,
// "Да"/"Нет", striped styles), through QXmlStreamWriter, and the package's
// other parts, packed by the same deflating archive at the same level.
QString plainNumber(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString plainDate(const nurv::Json& value, const char* format) {
    if (!value.is_string()) return {};
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid()) return text;
        moment = QDateTime(day, QTime(0, 0), QTimeZone::utc());
    }
    return moment.toLocalTime().toString(QString::fromLatin1(format));
}

struct PlainCell {
    QString text;
    double number = 0.0;
    bool isNumber = false;
    int style = 0;
};

std::vector<PlainCell> plainOperationRow(const nurv::Json& op) {
    const auto text = [&op](const char* key) {
        const nurv::Json& value = op.at(key);
        return PlainCell{value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(), 0.0, false,
                         0};
    };
    const auto date = [&op](const char* key, const char* format) {
        return PlainCell{plainDate(op.at(key), format), 0.0, false, 2};
    };
    const auto money = [&op](const char* key) { return PlainCell{{}, op.at(key).get<double>() / 100.0, true, 4}; };
    const auto count = [&op](const char* key) { return PlainCell{{}, op.at(key).get<double>(), true, 0}; };
    const auto yesNo = [&op](const char* key) {
        return PlainCell{op.at(key).get<bool>() ? QStringLiteral("Да") : QStringLiteral("Нет"), 0.0, false, 0};
    };
    return {text("id"),
            date("operation_date", "yyyy-MM-dd"),
            date("created_at", "yyyy-MM-dd HH:mm"),
            date("updated_at", "yyyy-MM-dd HH:mm"),
            text("direction"),
            money("amount_minor"),
            money("cash_flow_minor"),
            money("pnl_impact_minor"),
            text("financial_class"),
            text("category"),
            text("subcategory"),
            text("point"),
            text("employee"),
            text("counterparty"),
            text("payment_method"),
            text("comment"),
            text("actor"),
            text("source_type"),
            date("accounting_period", "yyyy-MM-dd"),
            text("accounting_period_basis"),
            yesNo("is_capex"),
            yesNo("is_internal"),
            yesNo("is_backdated"),
            count("backdated_days"),
            yesNo("is_duplicate"),
            text("duplicate_group_id"),
            text("review_status"),
            text("review_reasons"),
            yesNo("deleted"),
            count("revision")};
}

int plainStripedStyle(int style) { return style == 4 ? 11 : style == 5 ? 12 : 10; }

void writePlainRow(QXmlStreamWriter& writer, int row, const char* height, const std::vector<PlainCell>& cells,
                   std::optional<int> rowStyle) {
    const QString number = QString::number(row);
    writer.writeStartElement("row");
    writer.writeAttribute("r", number);
    writer.writeAttribute("ht", height);
    writer.writeAttribute("customHeight", "1");
    int column = 0;
    for (const PlainCell& cell : cells) {
        writer.writeStartElement("c");
        writer.writeAttribute("r", QString::fromStdString(nurv::xlsxColumnLetters(++column)) + number);
        writer.writeAttribute("s", QString::number(rowStyle.value_or(cell.style)));
        if (cell.isNumber) {
            writer.writeTextElement("v", plainNumber(cell.number));
        } else {
            writer.writeAttribute("t", "inlineStr");
            writer.writeStartElement("is");
            writer.writeStartElement("t");
            writer.writeAttribute("xml:space", "preserve");
            writer.writeCharacters(cell.text);
            writer.writeEndElement();
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

std::vector<PlainCell> plainTexts(const QStringList& texts) {
    std::vector<PlainCell> cells;
    for (const QString& text : texts) cells.push_back(PlainCell{text, 0.0, false, 0});
    return cells;
}

QByteArray plainSheet(const QString& title, const QString& description, const QStringList& headers,
                      const std::vector<const std::vector<PlainCell>*>& rows) {
    const QString last = QString::fromStdString(nurv::xlsxColumnLetters(static_cast<int>(headers.size())));
    const QString lastRow = QString::number(rows.size() + 4);
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument("1.0", true);
    writer.writeStartElement("worksheet");
    writer.writeDefaultNamespace("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    writer.writeEmptyElement("dimension");
    writer.writeAttribute("ref", "A1:" + last + lastRow);
    writer.writeStartElement("sheetViews");
    writer.writeStartElement("sheetView");
    writer.writeAttribute("workbookViewId", "0");
    writer.writeAttribute("showGridLines", "0");
    writer.writeEmptyElement("pane");
    writer.writeAttribute("ySplit", "4");
    writer.writeAttribute("topLeftCell", "A5");
    writer.writeAttribute("activePane", "bottomLeft");
    writer.writeAttribute("state", "frozen");
    writer.writeEmptyElement("selection");
    writer.writeAttribute("pane", "bottomLeft");
    writer.writeAttribute("activeCell", "A5");
    writer.writeAttribute("sqref", "A5");
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEmptyElement("sheetFormatPr");
    writer.writeAttribute("defaultRowHeight", "18");
    writer.writeStartElement("cols");
    for (int i = 1; i <= headers.size(); ++i) {
        writer.writeEmptyElement("col");
        writer.writeAttribute("min", QString::number(i));
        writer.writeAttribute("max", QString::number(i));
        writer.writeAttribute("width", "20.0");
        writer.writeAttribute("customWidth", "1");
    }
    writer.writeEndElement();
    writer.writeStartElement("sheetData");
    writePlainRow(writer, 1, "30", plainTexts({title}), 1);
    writePlainRow(writer, 2, "48", plainTexts({description}), 2);
    writer.writeEmptyElement("row");
    writer.writeAttribute("r", "3");
    writer.writeAttribute("ht", "8");
    writer.writeAttribute("customHeight", "1");
    writePlainRow(writer, 4, "38", plainTexts(headers), 3);
    int row = 5;
    for (const std::vector<PlainCell>* cells : rows) {
        const bool striped = row % 2 == 1;
        if (striped) {
            std::vector<PlainCell> stripedCells = *cells;
            for (PlainCell& cell : stripedCells) cell.style = plainStripedStyle(cell.style);
            writePlainRow(writer, row++, "20", stripedCells, std::nullopt);
        } else {
            writePlainRow(writer, row++, "20", *cells, std::nullopt);
        }
    }
    writer.writeEndElement();
    writer.writeEmptyElement("autoFilter");
    writer.writeAttribute("ref", "A4:" + last + lastRow);
    writer.writeStartElement("mergeCells");
    writer.writeAttribute("count", "2");
    writer.writeEmptyElement("mergeCell");
    writer.writeAttribute("ref", "A1:" + last + "1");
    writer.writeEmptyElement("mergeCell");
    writer.writeAttribute("ref", "A2:" + last + "2");
    writer.writeEndElement();
    writer.writeEmptyElement("pageMargins");
    for (const char* margin : {"left", "right"}) writer.writeAttribute(margin, "0.3");
    for (const char* margin : {"top", "bottom"}) writer.writeAttribute(margin, "0.5");
    for (const char* margin : {"header", "footer"}) writer.writeAttribute(margin, "0.2");
    writer.writeEndDocument();
    return xml;
}

QByteArray plainPart(const QString& root, const QString& ns, const std::function<void(QXmlStreamWriter&)>& body) {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument("1.0", true);
    writer.writeStartElement(root);
    writer.writeDefaultNamespace(ns);
    body(writer);
    writer.writeEndDocument();
    return xml;
}

void workbookRaw(benchmark::State& state) {
    const nurv::Json& payload = seasonPayload();
    const nurv::Instant now = nurv::Instant::fromMillisSinceEpoch(1761991200000);
    const QStringList operationHeaders = {"ID",
                                          "Дата операции",
                                          "Дата создания записи",
                                          "Дата последнего изменения",
                                          "Тип доход/расход",
                                          "Сумма",
                                          "Денежный поток",
                                          "Влияние на P&L",
                                          "Финансовый класс",
                                          "Категория",
                                          "Подкатегория",
                                          "Точка",
                                          "Сотрудник",
                                          "Контрагент/получатель",
                                          "Способ оплаты",
                                          "Комментарий/описание",
                                          "Кто внёс операцию",
                                          "Источник данных",
                                          "Относится к периоду",
                                          "Основание периода",
                                          "Признак CAPEX",
                                          "Внутреннее движение",
                                          "Внесено задним числом",
                                          "Дней задержки",
                                          "Возможный дубль",
                                          "Группа дубля",
                                          "Статус проверки",
                                          "Причины проверки",
                                          "Удалена",
                                          "Ревизия"};
    const QStringList summaryHeaders = {"Месяц",
                                        "Выручка",
                                        "Опер. расходы",
                                        "Персонал",
                                        "Опер. прибыль",
                                        "Маржа",
                                        "CAPEX",
                                        "Внутренние движения",
                                        "Финансирование",
                                        "Движения владельцев",
                                        "Поступления",
                                        "Списания",
                                        "Чистый денежный поток",
                                        "Требуют проверки",
                                        "Внесено задним числом",
                                        "Возможные дубли",
                                        "Проверка P&L",
                                        "Проверка Cash Flow",
                                        "Статус"};
    const QStringList pointHeaders = {"Точка",         "Выручка", "Опер. расходы",         "Персонал",
                                      "Опер. прибыль", "CAPEX",   "Чистый денежный поток", "Требуют проверки",
                                      "Тип строки",    "Контроль"};
    const char* filters[] = {nullptr, "is_backdated", "is_duplicate", "is_capex", "is_internal", "review_status"};
    const QString period = "Период: " + plainDate(payload.at("date_from"), "dd.MM.yyyy") + "–" +
                           plainDate(payload.at("date_to"), "dd.MM.yyyy") +
                           "; точки: " + QString::fromStdString(payload.at("point_name").get<std::string>());
    for (auto _ : state) {
        std::vector<std::vector<PlainCell>> cells;
        cells.reserve(payload.at("operations").size());
        for (const nurv::Json& op : payload.at("operations")) cells.push_back(plainOperationRow(op));
        std::vector<nurv::ZipEntry> entries;
        const auto addSheet = [&entries](QByteArray xml) {
            entries.push_back({"xl/worksheets/sheet" + std::to_string(entries.size() + 1) + ".xml", std::move(xml)});
        };
        addSheet(plainSheet("Сводка", period, summaryHeaders, {}));
        addSheet(plainSheet("По точкам", period, pointHeaders, {}));
        for (const char* filter : filters) {
            std::vector<const std::vector<PlainCell>*> rows;
            std::size_t at = 0;
            for (const nurv::Json& op : payload.at("operations")) {
                const std::vector<PlainCell>& row = cells[at++];
                if (filter != nullptr) {
                    const nurv::Json& flag = op.at(filter);
                    if (flag.is_boolean() ? !flag.get<bool>() : flag.get<std::string>() != "Проверить") continue;
                }
                rows.push_back(&row);
            }
            addSheet(
                plainSheet("Операции", QString::number(rows.size()) + " операций. " + period, operationHeaders, rows));
        }
        const auto relation = [](QXmlStreamWriter& writer, const QString& id, const QString& type,
                                 const QString& target) {
            writer.writeEmptyElement("Relationship");
            writer.writeAttribute("Id", id);
            writer.writeAttribute("Type", type);
            writer.writeAttribute("Target", target);
        };
        const QString office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        entries.push_back(
            {"[Content_Types].xml",
             plainPart("Types", "http://schemas.openxmlformats.org/package/2006/content-types",
                       [](QXmlStreamWriter& writer) {
                           for (int i = 1; i <= 8; ++i) {
                               writer.writeEmptyElement("Override");
                               writer.writeAttribute("PartName", QString("/xl/worksheets/sheet%1.xml").arg(i));
                               writer.writeAttribute(
                                   "ContentType",
                                   "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
                           }
                       })});
        entries.push_back(
            {"_rels/.rels", plainPart("Relationships", "http://schemas.openxmlformats.org/package/2006/relationships",
                                      [&](QXmlStreamWriter& writer) {
                                          relation(writer, "rId1", office + "/officeDocument", "xl/workbook.xml");
                                      })});
        entries.push_back(
            {"xl/workbook.xml", plainPart("workbook", "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                          [](QXmlStreamWriter& writer) {
                                              writer.writeStartElement("sheets");
                                              for (int i = 1; i <= 8; ++i) {
                                                  writer.writeEmptyElement("sheet");
                                                  writer.writeAttribute("name", QString("Лист %1").arg(i));
                                                  writer.writeAttribute("sheetId", QString::number(i));
                                                  writer.writeAttribute("r:id", QString("rId%1").arg(i + 1));
                                              }
                                              writer.writeEndElement();
                                          })});
        entries.push_back({"xl/_rels/workbook.xml.rels",
                           plainPart("Relationships", "http://schemas.openxmlformats.org/package/2006/relationships",
                                     [&](QXmlStreamWriter& writer) {
                                         for (int i = 1; i <= 8; ++i)
                                             relation(writer, QString("rId%1").arg(i + 1), office + "/worksheet",
                                                      QString("worksheets/sheet%1.xml").arg(i));
                                     })});
        entries.push_back({"xl/styles.xml", QByteArray::fromStdString(nurv::xlsxStyleSheetXml())});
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

// The card's area with ours' margin, which the plain side crops.
const QRect kPlainCrop(245, 324, 1611, 2253);

void cropOurs(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("scan.jpg").toStdString();
    {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(a4Scan());
    }
    // The card found and cropped as the plain side crops it.
    const QSize cropped = QImageReader(QString::fromStdString(nurv::autoCropPassportScan(path))).size();
    if (nurv::bench::sidesDiffer(state, "the cropped scan's size",
                                 std::to_string(cropped.width()) + "x" + std::to_string(cropped.height()),
                                 std::to_string(kPlainCrop.width()) + "x" + std::to_string(kPlainCrop.height())))
        return;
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
        const QImage cropped = image.copy(kPlainCrop);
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

// The same file written plainly: one std::string, numbers by std::to_chars
// (reals in their shortest fixed form with ".0" when whole), texts with the same
// formula guard, quoting and doubled quotes.
void plainCsvValue(std::string& out, const nurv::Json& value) {
    char number[32];
    std::string_view text;
    bool guard = false;
    if (value.is_string()) {
        text = value.get_ref<const std::string&>();
        guard = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    } else if (value.is_number_integer()) {
        text = std::string_view(number,
                                std::to_chars(number, number + sizeof number, value.get<std::int64_t>()).ptr - number);
    } else if (value.is_number_float()) {
        char* end =
            std::to_chars(number, number + sizeof number - 2, value.get<double>(), std::chars_format::fixed).ptr;
        if (std::string_view(number, end - number).find_first_of(".en") == std::string_view::npos) {
            *end++ = '.';
            *end++ = '0';
        }
        text = std::string_view(number, end - number);
    } else {
        return;
    }
    const bool quote = text.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quote) out += '"';
    if (guard) out += '\'';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    if (quote) out += '"';
}

std::string plainCsv() {
    std::string out("\xEF\xBB\xBF");
    bool firstRow = true;
    for (const nurv::Json& row : csvRows()) {
        if (!firstRow) out += "\r\n";
        firstRow = false;
        bool first = true;
        for (const nurv::Json& value : row) {
            if (!first) out += ';';
            first = false;
            plainCsvValue(out, value);
        }
    }
    return out;
}

// Both sides write the same bytes; the first place they differ otherwise.
bool csvDiffers(benchmark::State& state) {
    const std::string ours = nurv::encodeCsvRows(csvRows());
    const std::string raw = plainCsv();
    if (ours == raw) return false;
    std::size_t at = 0;
    while (at < ours.size() && at < raw.size() && ours[at] == raw[at]) ++at;
    return nurv::bench::sidesDiffer(state, "the CSV bytes from " + std::to_string(at), ours.substr(at, 40),
                                    raw.substr(at, 40));
}

void csvOurs(benchmark::State& state) {
    if (csvDiffers(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(nurv::encodeCsvRows(csvRows()));
}

void csvRaw(benchmark::State& state) {
    if (csvDiffers(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(plainCsv());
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
