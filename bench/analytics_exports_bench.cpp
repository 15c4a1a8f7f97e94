// The season's workbook: buildFinancialWorkbook of 100000 operations
// ("ours": the payload read leniently, the eight sheets built, escaped and
// packed) beside a plain writer appending the same eight sheets with the same
// rows, cells and styles to strings and packing them into the same deflated
// archive ("raw"; its sheets are checked to be ours' bytes before the
// timing). And the passport auto-crop of a 2480 x 3508 scan (decode,
// detection, crop, JPEG at 92) beside QImageReader, QImage::copy and
// QImageWriter doing only the decode, crop and encode (both give a crop of
// the same size, checked before the timing). And the CSV text of 100000 rows
// (encodeCsvRows) beside a plain std::string writer with the same number
// forms, formula guard and quoting (both write the same bytes, checked
// before the timing).

#include "core/base/instant.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/cash_source_words.h"
#include "core/words/payment_method_catalog.h"
#include "reports/export/csv_encoding.h"
#include "reports/export/financial_workbook.h"
#include "reports/export/xlsx_package.h"
#include "reports/export/xlsx_style_sheet.h"
#include "reports/export/zip_archive.h"
#include "reports/scanning/passport_auto_crop.h"

#include "plain_xlsx_writer.h"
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

#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using nurv::bench::PlainCell;
using nurv::bench::plainEscaped;
using nurv::bench::plainReal;
using nurv::bench::plainSheet;

// Shared by the workbook payload and the CSV rows. Of these operations 3334 are backdated, 2000
// duplicates, 2500 CAPEX and 4000 internal, so changing the number changes every sheet's length as
// well as both CSV texts.
constexpr int kSeasonOperations = 100000;

// Built on the first call and kept for the process. Both workbook sides call it before their timed
// loop, so building the JSON is never measured and both read the same object.
const nurv::Json& seasonPayload() {
    static const nurv::Json payload = [] {
        nurv::Json operations = nurv::Json::array();
        for (int i = 0; i < kSeasonOperations; ++i) {
            // Every 50th operation, 2000 in all. The one flag also sets the group id and the
            // review status, so the duplicates sheet and the review sheet list the same rows.
            const bool dup = i % 50 == 0;
            // plainOperationRow reads these keys with at(), which throws on a missing one, so a
            // renamed key must change there too. The null updated_at gives an empty date cell, and
            // the comment carries &, < and > so that the escaping has work in every row.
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
        // Months and points stay empty because plainWorkbookSheets writes its first two sheets
        // without data rows; a month or point added here would need rows there.
        return nurv::Json{{"date_from", "2025-04-01"},          {"date_to", "2025-10-31"},
                          {"point_name", "Все точки"},          {"generated_at", "2025-11-01T10:00:00"},
                          {"months", nurv::Json::array()},      {"points", nurv::Json::array()},
                          {"operations", std::move(operations)}};
    }();
    return payload;
}

// The instant is fixed at 2025-11-01T10:00:00Z, the same one workbookRaw uses, so no iteration
// depends on the clock. The measured work runs from the parsed payload to the finished archive.
void workbookOurs(benchmark::State& state) {
    const nurv::Json& payload = seasonPayload();
    const nurv::Instant now = nurv::Instant::fromMillisSinceEpoch(1761991200000);
    for (auto _ : state) benchmark::DoNotOptimize(nurv::buildFinancialWorkbook(payload, now));
}

// A plain writer of the same workbook: the eight sheets (summary, points and
// the six operation lists) with their title, description, spacer and header
// rows, column widths, frozen pane, filter and merges, every operation cell
// as ours writes it, appended to one std::string per sheet (the dates
// converted once per distinct text with the C library's local time, money
// from the payload's kopecks), and the package's other parts, packed by the
// same deflating archive at the same level. Before the timing its eight
// sheets are checked to be ours' bytes.

enum class PlainDate { ymd, ymdHm, dmy, dmyHm };

// A payload time ("2025-06-15T08:30:00.000Z", "2025-06-14", or without a
// zone: local) in local time; a text that does not read stays as it is.
std::string plainDateText(const std::string& text, PlainDate form) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    // The count of fields read tells the forms apart: 3 for a bare date, 6 for a date with time.
    // Reading stops after the seconds, so ".000Z" is left over and the zone has to be taken from
    // the last character below.
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second);
    // Null arrives here as an empty text, for which sscanf returns a negative count, so it goes
    // back unchanged and text.back() below never sees an empty string. "2025-06-15T08:30" reads 5
    // fields and also stays as it is.
    if (read != 3 && read != 6) return text;
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: 2025-06 is stored as 125 and 5, and the
    // printing below adds both offsets back.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    zone = text.back();
    // A bare date counts as midnight UTC, so in a zone west of UTC it prints as the day before. A
    // time without a zone, such as generated_at, skips the conversion and prints its own digits
    // whatever the local zone is.
    const bool utc = read == 3 || zone == 'Z';
    if (utc) {
        // timegm reads the fields as UTC, where mktime would read them as local time; localtime_r
        // then overwrites them with the local ones. At UTC+3, 08:30Z becomes 11:30.
        const std::time_t moment = timegm(&fields);
        localtime_r(&moment, &fields);
    }
    char out[32];
    switch (form) {
        case PlainDate::ymd:
            std::snprintf(out, sizeof out, "%04d-%02d-%02d", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
            break;
        case PlainDate::ymdHm:
            std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                          fields.tm_mday, fields.tm_hour, fields.tm_min);
            break;
        case PlainDate::dmy:
            std::snprintf(out, sizeof out, "%02d.%02d.%d", fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
            break;
        case PlainDate::dmyHm:
            std::snprintf(out, sizeof out, "%02d.%02d.%d %02d:%02d", fields.tm_mday, fields.tm_mon + 1,
                          fields.tm_year + 1900, fields.tm_hour, fields.tm_min);
            break;
    }
    return out;
}

// A text the cells show for a payload value: a string as it is, null as
// nothing, another value in its JSON form.
std::string plainText(const nurv::Json& value) {
    // Strings must not reach dump(), which would put JSON quotes around them; the number 5, by
    // contrast, becomes the text "5".
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// Caches for one build of the workbook: plainWorkbookSheets makes a new one per call, so each
// timed iteration pays for its conversions again. The array has one map per PlainDate value and is
// indexed by it, so a fifth form needs a fifth map.
struct PlainWords {
    std::map<std::string, std::string> dates[4];
    std::map<std::string, std::string> category, source, method;

    // The season has 400000 date cells but four distinct conversions: two dates as ymd, and one
    // time and the empty text as ymdHm. The returned reference stays valid while more entries are
    // added, because std::map never moves its nodes.
    const std::string& date(const nurv::Json& value, PlainDate form) {
        const std::string text = plainText(value);
        auto& forms = dates[static_cast<int>(form)];
        auto found = forms.find(text);
        if (found == forms.end()) found = forms.emplace(text, plainDateText(text, form)).first;
        return found->second;
    }
    // The key is the code alone, so one map must be used with one function only. Subcategory and
    // source type can share the source map because both go through plainSourceWord.
    static const std::string& word(std::map<std::string, std::string>& words, const std::string& code,
                                   std::string (*of)(const std::string&)) {
        auto found = words.find(code);
        if (found == words.end()) found = words.emplace(code, of(code)).first;
        return found->second;
    }
};

// These three wrappers share the exact signature that PlainWords::word takes as a function
// pointer.
std::string plainCategoryWord(const std::string& code) { return nurv::localizeCashCategoryLabel(code); }
std::string plainSourceWord(const std::string& code) { return nurv::cashSourceTypeWord(code); }
std::string plainMethodWord(const std::string& code) { return nurv::paymentMethodWord(code); }

// Builds the 30 cells of one operation in column order. The order, the style numbers and the text
// forms have to follow ours exactly: a swapped pair of cells shows up in firstSheetDifference and
// stops the raw timing.
std::vector<PlainCell> plainOperationRow(const nurv::Json& op, PlainWords& words) {
    std::vector<PlainCell> cells;
    cells.reserve(30);
    // Texts are escaped here, once per operation, and the finished cells are then used by every
    // sheet that lists the row.
    const auto text = [&cells](const std::string& value) {
        PlainCell cell;
        plainEscaped(cell.text, value);
        cells.push_back(std::move(cell));
    };
    const auto date = [&](const char* key, PlainDate form) {
        PlainCell cell;
        plainEscaped(cell.text, words.date(op.at(key), form));
        cell.style = 2;
        cells.push_back(std::move(cell));
    };
    // Kopecks become roubles in the cell: 150000 is written from 1500.0. The payload value must be
    // a number, since get throws on a string or null.
    const auto money = [&](const char* key) {
        PlainCell cell{{}, true, 4};
        plainReal(cell.text, static_cast<double>(op.at(key).get<long long>()) / 100.0);
        cells.push_back(std::move(cell));
    };
    // Same number cell as money but undivided and with style 0, for days and revisions.
    const auto count = [&](const char* key) {
        PlainCell cell{{}, true, 0};
        plainReal(cell.text, static_cast<double>(op.at(key).get<long long>()));
        cells.push_back(std::move(cell));
    };
    const auto yesNo = [&](const char* key) { text(op.at(key).get<bool>() ? "Да" : "Нет"); };
    // Both names are read ahead of their columns because the counterparty cell depends on the
    // employee.
    const std::string employee = plainText(op.at("employee"));
    const std::string counterparty = plainText(op.at("counterparty"));
    text(plainText(op.at("id")));
    date("operation_date", PlainDate::ymd);
    date("created_at", PlainDate::ymdHm);
    date("updated_at", PlainDate::ymdHm);
    text(plainText(op.at("direction")));
    money("amount_minor");
    money("cash_flow_minor");
    money("pnl_impact_minor");
    text(plainText(op.at("financial_class")));
    text(PlainWords::word(words.category, plainText(op.at("category")), plainCategoryWord));
    // The subcategory goes through the source words, not the category words.
    text(PlainWords::word(words.source, plainText(op.at("subcategory")), plainSourceWord));
    text(plainText(op.at("point")));
    text(employee);
    // A counterparty that only repeats the employee, spaces at the ends aside, is left blank. In
    // the season's rows the two differ, so the cell is filled.
    text(nurv::trimText(counterparty) == nurv::trimText(employee) ? std::string() : counterparty);
    text(PlainWords::word(words.method, plainText(op.at("payment_method")), plainMethodWord));
    text(plainText(op.at("comment")));
    text(plainText(op.at("actor")));
    text(PlainWords::word(words.source, plainText(op.at("source_type")), plainSourceWord));
    date("accounting_period", PlainDate::ymd);
    text(plainText(op.at("accounting_period_basis")));
    yesNo("is_capex");
    yesNo("is_internal");
    yesNo("is_backdated");
    count("backdated_days");
    yesNo("is_duplicate");
    text(plainText(op.at("duplicate_group_id")));
    text(plainText(op.at("review_status")));
    text(plainText(op.at("review_reasons")));
    yesNo("deleted");
    count("revision");
    return cells;
}

// The eight sheets' XML of the payload (no months and no points: the season
// bench's payload has none).
std::vector<std::string> plainWorkbookSheets(const nurv::Json& payload) {
    PlainWords words;
    // One description for all eight sheets; the operation sheets put their count before it and
    // their own remark after it. The two dates take the UTC reading of a bare date, while
    // generated_at has no zone and gives "01.11.2025 10:00" everywhere.
    const std::string d = "Период: " + plainDateText(plainText(payload.at("date_from")), PlainDate::dmy) + "–" +
                          plainDateText(plainText(payload.at("date_to")), PlainDate::dmy) +
                          "; точки: " + plainText(payload.at("point_name")) +
                          "; сформировано: " + plainDateText(plainText(payload.at("generated_at")), PlainDate::dmyHm) +
                          ". P&L использует период операции или подтверждённый структурированный период расхода. "
                          "Cash Flow использует фактическую дату денежной операции. CAPEX, движения владельцев, "
                          "финансирование и внутренние переводы не уменьшают операционную прибыль.";
    const nurv::Json& operations = payload.at("operations");
    // Owns every row. The lists below hold pointers into this vector, so it must not grow once
    // they are filled; that is why a first loop builds all the rows and a second one sorts them
    // into lists.
    std::vector<std::vector<PlainCell>> cells;
    cells.reserve(operations.size());
    std::vector<const std::vector<PlainCell>*> all, backdated, duplicates, capex, internal, review;
    for (const nurv::Json& op : operations) cells.push_back(plainOperationRow(op, words));
    // Keeps step with the operations: cells[at] was built from the operation at the same position,
    // so both loops must walk the same array without skipping.
    std::size_t at = 0;
    for (const nurv::Json& op : operations) {
        const std::vector<PlainCell>* row = &cells[at++];
        all.push_back(row);
        // The tests are independent, so a row can be on several sheets: operation 0 is on all six,
        // operation 200 on the full, duplicates, CAPEX, internal and review sheets.
        if (op.at("is_backdated").get<bool>()) backdated.push_back(row);
        if (op.at("is_duplicate").get<bool>()) duplicates.push_back(row);
        if (op.at("is_capex").get<bool>()) capex.push_back(row);
        if (op.at("is_internal").get<bool>()) internal.push_back(row);
        // Review goes by the status text rather than a flag, so this literal must match the
        // payload's spelling letter for letter. get_ref compares without copying the string.
        if (op.at("review_status").get_ref<const std::string&>() == "Проверить") review.push_back(row);
    }
    // The tail is appended directly, which is why each non-empty one below starts with its own
    // space.
    const auto counted = [&d](const std::vector<const std::vector<PlainCell>*>& rows, const char* tail) {
        return nurv::russianCount(static_cast<long long>(rows.size()), "операция", "операции", "операций") + ". " + d +
               tail;
    };
    std::vector<std::string> sheets;
    // The order of these calls is the sheet order: firstSheetDifference compares by position, and
    // workbookRaw names the parts sheet1.xml to sheet8.xml from it. The empty braces are the
    // missing month and point rows.
    sheets.push_back(plainSheet("NURV · Управленческий P&L и Cash Flow", d, nurv::bench::kPlainSummary, {}));
    sheets.push_back(plainSheet("Финансовый результат по точкам",
                                "Общие расходы бизнеса показаны отдельной строкой и не скрыты внутри строки «Все "
                                "точки». " +
                                    d,
                                nurv::bench::kPlainPoints, {}));
    sheets.push_back(plainSheet("Все денежные операции", counted(all, ""), nurv::bench::kPlainOperations, all));
    sheets.push_back(plainSheet("Операции, внесённые задним числом",
                                counted(backdated, " Значительная задержка — более одного календарного дня."),
                                nurv::bench::kPlainOperations, backdated));
    sheets.push_back(plainSheet("Потенциальные дубли — не удалять автоматически",
                                counted(duplicates,
                                        " Совпадение суммы, даты, сотрудника/контрагента, категории и "
                                        "комментария с созданием записей в пределах 15 минут."),
                                nurv::bench::kPlainOperations, duplicates));
    sheets.push_back(
        plainSheet("CAPEX / инвестиции",
                   counted(capex, " Эти платежи входят в Cash Flow, но не уменьшают операционную прибыль периода."),
                   nurv::bench::kPlainOperations, capex));
    sheets.push_back(plainSheet("Внутренние движения и финансирование",
                                counted(internal,
                                        " Здесь показаны внесения и изъятия владельцев, переводы, кредиты и "
                                        "прочие неоперационные движения."),
                                nurv::bench::kPlainOperations, internal));
    sheets.push_back(plainSheet("Операции, требующие ручной проверки",
                                counted(review,
                                        " Исторические записи не изменены; здесь только аналитические флаги и "
                                        "причины проверки."),
                                nurv::bench::kPlainOperations, review));
    return sheets;
}

// Where ours' sheets and the plain ones first differ, or nothing.
std::string firstSheetDifference(const nurv::Json& payload) {
    // Compares the sheets' XML before packing; the archive bytes and the other package parts are
    // not compared.
    const std::vector<nurv::XlsxSheet> ours = nurv::financialWorkbookSheets(payload);
    const std::vector<std::string> plain = plainWorkbookSheets(payload);
    // Checked first, so that plain[i] exists for every i in the loop below.
    if (ours.size() != plain.size())
        return std::to_string(ours.size()) + " sheets against " + std::to_string(plain.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const std::string xml = nurv::renderXlsxSheet(ours[i]);
        if (xml == plain[i]) continue;
        // Finds the first unlike byte. When one text is the start of the other, it stops at the
        // shorter one's end.
        std::size_t at = 0;
        while (at < xml.size() && at < plain[i].size() && xml[at] == plain[i][at]) ++at;
        // Shows up to 60 bytes before the difference: at byte 1000 the excerpt starts at 940 and
        // covers 140 bytes. As from never exceeds at, and at never exceeds either length, both
        // substr calls stay in range.
        const std::size_t from = at > 60 ? at - 60 : 0;
        return "sheet " + std::to_string(i + 1) + " at byte " + std::to_string(at) + ": ours …" +
               xml.substr(from, 140) + "… plain …" + plain[i].substr(from, 140) + "…";
    }
    return {};
}

// The difference is compared with an empty string, so any text from firstSheetDifference ends the
// benchmark before its loop. The check builds both sides' sheets once, untimed.
void workbookRaw(benchmark::State& state) {
    const nurv::Json& payload = seasonPayload();
    if (nurv::bench::sidesDiffer(state, "the sheets' bytes", std::string(), firstSheetDifference(payload))) return;
    const nurv::Instant now = nurv::Instant::fromMillisSinceEpoch(1761991200000);
    for (auto _ : state) {
        // Rows, sheets and archive are all made anew inside the loop, since ours also starts from
        // the payload each time. The sheet strings are moved into the entries, so their megabytes
        // are not copied.
        std::vector<nurv::ZipEntry> entries;
        std::vector<std::string> sheets = plainWorkbookSheets(payload);
        for (std::size_t i = 0; i < sheets.size(); ++i)
            entries.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(sheets[i])});
        // The creation time is the same moment as now above, written as text.
        for (nurv::ZipEntry& part : nurv::bench::plainPackageParts("2025-11-01T10:00:00.000Z"))
            entries.push_back(std::move(part));
        benchmark::DoNotOptimize(nurv::buildDeflatedZipArchive(entries, now));
    }
}

// Encodes in memory: the buffer writes straight into bytes. The format is named because a buffer
// has no file suffix to take it from. It makes the input scan only; the raw crop writes its result
// to a file itself.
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
    // Drawn and encoded once, so both crop benchmarks start from identical bytes.
    static const QByteArray bytes = [] {
        QImage page(2480, 3508, QImage::Format_RGB32);
        page.fill(QColor(246, 246, 244));
        QPainter painter(&page);
        // The dark card covers x 300 to 1799 and y 400 to 2499 on a nearly white page. kPlainCrop
        // is tied to this rectangle: moving or resizing the card means working out that crop
        // again.
        painter.fillRect(300, 400, 1500, 2100, QColor(60, 50, 70));
        // Painting has to end before the page is encoded.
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
        // The inner scope closes the file, so the whole scan is on disk before the crop opens it
        // by path.
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(a4Scan());
    }
    // The card found and cropped as the plain side crops it.
    const QSize cropped = QImageReader(QString::fromStdString(nurv::autoCropPassportScan(path))).size();
    // The expected 1611x2253 is the 1500 x 2100 card with 55 and 56 pixels at the sides and 76 and
    // 77 above and below. Only the sizes are compared, not the place or the pixels. A result that
    // cannot be read has the size -1x-1 and so fails as well.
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
    // A file apart from the scan, so each iteration decodes the untouched input again and rewrites
    // only this one.
    const QString target = dir.filePath("scan_raw.jpg");
    for (auto _ : state) {
        // A new reader per iteration opens and decodes the file afresh, as part of the measured
        // work.
        QImageReader reader(path);
        const QImage image = reader.read();
        // The rectangle lies inside the page (it ends at x 1856 of 2480 and y 2577 of 3508), so
        // copy has no outside area to fill.
        const QImage cropped = image.copy(kPlainCrop);
        QImageWriter writer(target, "jpeg");
        // Quality 92 is for the cropped result; the scan itself was encoded at 90.
        writer.setQuality(92);
        benchmark::DoNotOptimize(writer.write(cropped));
    }
}

// The header and 100000 data rows, built on the first call. Both CSV sides reach it through
// csvDiffers before timing, so the loops measure only the encoding.
const nurv::Json& csvRows() {
    static const nurv::Json rows = [] {
        nurv::Json list = nurv::Json::array(
            {nurv::Json::array({"id", "date", "category", "amount", "payment_type", "point", "employee", "comment"})});
        // The columns cover the writer's branches: an integer id, a whole real that needs ".0",
        // plain texts, and in every tenth row a comment with a semicolon and quotes. No text here
        // starts with a character that sets off the formula guard.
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
    // The view below points either into this buffer or into the JSON string, so the buffer must
    // live until the text is appended.
    char number[32];
    std::string_view text;
    bool guard = false;
    if (value.is_string()) {
        text = value.get_ref<const std::string&>();
        // Only strings are guarded: "=1+2" is written as '=1+2, while the number -5 keeps its bare
        // minus.
        guard = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    } else if (value.is_number_integer()) {
        text = std::string_view(number,
                                std::to_chars(number, number + sizeof number, value.get<std::int64_t>()).ptr - number);
    } else if (value.is_number_float()) {
        // Two bytes are held back at the end of the buffer for the ".0" that may follow.
        char* end =
            std::to_chars(number, number + sizeof number - 2, value.get<double>(), std::chars_format::fixed).ptr;
        // 1500 becomes "1500.0" and 1500.5 stays. The "n" catches "nan" and "inf", which must not
        // get a decimal part.
        if (std::string_view(number, end - number).find_first_of(".en") == std::string_view::npos) {
            *end++ = '.';
            *end++ = '0';
        }
        text = std::string_view(number, end - number);
    } else {
        // Null, booleans and nested values write nothing; the caller has already put the
        // separator, so the field is empty and the columns stay aligned.
        return;
    }
    // A comma alone needs no quoting, as the separator is the semicolon.
    const bool quote = text.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quote) out += '"';
    // The apostrophe goes inside the quotes, so that it is the first character of the field's
    // value: =a;b is written as "'=a;b".
    if (guard) out += '\'';
    for (const char c : text) {
        // A quote in the text has already switched quoting on above, so doubled quotes occur only
        // in quoted fields: "Shimano" becomes ""Shimano"" there.
        if (c == '"') out += '"';
        out += c;
    }
    if (quote) out += '"';
}

std::string plainCsv() {
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of Cyrillic
    // text.
    std::string out("\xEF\xBB\xBF");
    bool firstRow = true;
    for (const nurv::Json& row : csvRows()) {
        // The line break is written before each row but the first, so the text ends without one.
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
    // Each side is encoded once, untimed. Both benchmarks call this, so neither is timed when the
    // texts differ.
    const std::string ours = nurv::encodeCsvRows(csvRows());
    const std::string raw = plainCsv();
    if (ours == raw) return false;
    std::size_t at = 0;
    while (at < ours.size() && at < raw.size() && ours[at] == raw[at]) ++at;
    // The excerpts start at the first unlike byte, so they are always unequal themselves, even
    // when one text merely ends earlier and its excerpt is empty.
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
// Three fixed iterations keep the heavy workbook's run bounded; for the CSV and crop pairs the
// library picks the count.
BENCHMARK(workbookOurs)->Name("SeasonWorkbook100k/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(workbookRaw)->Name("SeasonWorkbook100k/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cropOurs)->Name("PassportCrop2480x3508/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(cropRaw)->Name("PassportCrop2480x3508/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must be set before the application object, whose constructor loads the platform plugin; with
    // it the bench runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
