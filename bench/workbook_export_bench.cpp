// The P&L workbook of 100000 operations exported to its file on the road the
// screen's button takes ("ours": exportFinancialWorkbook with the data the
// screen holds: the payload built, the pool job, the bytes back and the file
// written atomically) beside a plain writer starting from the same
// FinancialWorkbookData ("raw": the eight sheets' XML appended to strings
// straight from the rows, the package's parts, and libzip writing the
// archive to its file at the same deflate level, then syncing it). Before
// the timing both files are read back and every part of the one is checked
// to be the other's bytes (the same sheets and cells).
//
// The data is built by buildFinancialWorkbookData from a season of source
// rows (income, expenses, payroll, capex, internal movements, business-wide
// rent, backdated, edited, deleted and duplicated rows across three points
// and seven months). The files go to NURV_BENCH_SEASON_DIR (else the
// working folder), named workbook-*.xlsx.

#include "analytics/workbook/financial_classification.h"
#include "analytics/workbook/financial_workbook_data.h"
#include "core/async/background_worker_pool.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/platform/save_file_dialog.h"
#include "core/words/cash_category_words.h"
#include "core/words/cash_source_words.h"
#include "core/words/payment_method_catalog.h"
#include "reports/export/analytics_export_actions.h"
#include "reports/export/financial_workbook.h"
#include "staff/employees/staff_shared.h"

#include "plain_xlsx_writer.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <QCoreApplication>
#include <QCoroTask>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using nurv::bench::PlainCell;

// Exports one season's workbook by two roads and times each to the finished file.
// seasonSourceRows() makes repeatable rows, seasonData() turns them into the workbook data once,
// and both roads start from that object. filesDifference() runs each road once, unpacks both files
// and compares them part by part; each benchmark asks for its result first and gives up when there
// is a difference. The plain road makes its cells once and lets several sheets point at them. The
// two files are removed after the run.
constexpr int kOperations = 100000;

// An unset and an empty variable both mean the working folder.
std::string benchFolder() {
    const char* folder = std::getenv("NURV_BENCH_SEASON_DIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string(".");
}

// The season's source rows: ten kinds in turn, one row in fifty repeating
// the one before it (a duplicate), one in thirty entered three days late,
// one in seven edited an hour after, one in ninety-seven deleted.
std::vector<nurv::CashWorkbookSourceRow> seasonSourceRows() {
    // All three lists are indexed by base % 3, so a point goes with one person and one payment
    // method: Центр with Иванов Иван and cash. An added entry needs a changed modulus.
    static const char* const points[] = {"Центр", "Набережная", "Парк"};
    static const char* const people[] = {"Иванов Иван", "Петрова Анна", "Сидоров Олег"};
    static const char* const methods[] = {"cash", "card", "transfer"};
    const nurv::Instant start = *nurv::Instant::parseIso8601("2025-04-01T08:00:00Z");
    std::vector<nurv::CashWorkbookSourceRow> rows;
    rows.reserve(kOperations);
    for (int i = 0; i < kOperations; ++i) {
        // Row 51 takes base 50 and so repeats row 50 in date, amount, point and texts, while its
        // id, revision, edit and deletion still follow i. Such a base ends in 0, so the duplicates
        // are all rental income.
        const int base = i % 50 == 1 ? i - 1 : i;
        nurv::CashWorkbookSourceRow row;
        row.entity_id = "cash-op-" + std::to_string(i);
        // 214 days from 1 April reach 31 October, which fills exactly seven months. The minutes
        // stay under 600, so the times run from 08:00 to 17:59 UTC.
        row.operation_at = start + std::chrono::hours(24 * (base % 214)) + std::chrono::minutes(base % 600);
        // A duplicate is entered one second after the row it repeats: i - base is 1 for it and 0
        // for the others.
        row.created_at = row.operation_at + std::chrono::seconds(i - base);
        // Overrides the line above, so a duplicate of a late row gets the same entry time as that
        // row. It must stay before the edit time, which is counted from it.
        if (base % 30 == 0) row.created_at = row.operation_at + std::chrono::hours(72);
        if (i % 7 == 0) row.updated_at = *row.created_at + std::chrono::hours(1);
        // Amounts run from 100.00 to 5099.99: base 50 gives 10000 + 1850 = 11850 kopecks, or
        // 118.50.
        row.amount_minor = 10000 + (static_cast<std::int64_t>(base) * 37) % 500000;
        row.point = points[base % 3];
        row.employee = people[base % 3];
        row.payment_method = methods[base % 3];
        row.actor = "admin";
        row.source_type = "cash_operation";
        row.comment = "Операция " + std::to_string(base);
        // Remainders 0 to 4 are income and 5 to 9 are one expense kind each, so half of the rows
        // are income.
        switch (base % 10) {
            case 5:
                row.type = "expense";
                row.category = "Хозтовары";
                // The ampersand and angle brackets here, and the quotes in the counterparty, make
                // both writers escape text; a difference in escaping shows up in the byte
                // comparison.
                row.comment = "Покупка камер & тормозов <партия " + std::to_string(base) + ">";
                row.counterparty = "ООО \"Вело\"";
                break;
            case 6:
                row.type = "expense";
                row.category = "Зарплата";
                // The counterparty repeats the employee, which exercises the rule that leaves the
                // counterparty cell empty in that case.
                row.counterparty = row.employee;
                break;
            case 7:
                row.type = "expense";
                row.category = "Покупка велосипедов";
                break;
            case 8:
                row.type = "expense";
                row.category = "Инкассация";
                break;
            case 9:
                row.type = "expense";
                row.category = "Аренда помещения";
                // Without a point the row is an expense of the whole business, and the sheet shows
                // the common label instead.
                row.point.clear();
                break;
            default:
                row.type = "income";
                row.category = "Прокат";
                row.source_type = "rental_payment";
        }
        row.period_at = row.operation_at;
        row.period_basis = "Дата операции";
        // Goes by i and not by base, so of a duplicate pair one row can be deleted and the other
        // not.
        row.deleted = i % 97 == 0;
        row.revision = 1 + i % 3;
        rows.push_back(std::move(row));
    }
    return rows;
}

const nurv::FinancialWorkbookData& seasonData() {
    static const nurv::FinancialWorkbookData data = [] {
        nurv::FinancialWorkbookData built = nurv::buildFinancialWorkbookData(
            QDate(2025, 4, 1), QDate(2025, 10, 31), seasonSourceRows(), "", "", nurv::Clock::system());
        // Replaces the generation time with a fixed one, 2025-11-01T10:00:00Z. The time is written
        // into the sheets and the package, so both files get the same text and it doesn't change
        // from run to run.
        built.generated_at = nurv::Instant::fromMillisSinceEpoch(1761991200000).toLocal();
        return built;
    }();
    return data;
}

// --- the plain writer ---

std::tm localFields(const nurv::Instant& moment) {
    // Whole seconds are enough, as the texts made from these fields show no fractions.
    const std::time_t seconds = static_cast<std::time_t>(moment.microsSinceEpoch() / 1000000);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

// 1 April 2025 becomes 01.04.2025 with the day first and 2025-04-01 without.
std::string dayText(const QDate& date, bool dayFirst) {
    char text[32];
    if (dayFirst)
        std::snprintf(text, sizeof text, "%02d.%02d.%d", date.day(), date.month(), date.year());
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return text;
}

// "yyyy-MM-dd HH:mm" of a moment in local time, once per minute seen.
struct PlainMinutes {
    std::unordered_map<std::int64_t, std::string> texts;

    // The text shows no seconds, so all moments of one minute share an entry. The returned
    // reference stays good as the map grows, because unordered_map doesn't move its elements on a
    // rehash.
    const std::string& text(const nurv::Instant& moment) {
        const std::int64_t minute = moment.microsSinceEpoch() / 60000000;
        auto found = texts.find(minute);
        if (found != texts.end()) return found->second;
        const std::tm f = localFields(moment);
        char out[64];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                      f.tm_min);
        return texts.emplace(minute, out).first->second;
    }
};

// A word of a code, looked up once per code.
struct PlainWordsOf {
    // A plain function pointer, so the functions given to it must take one string and return one
    // by value.
    std::string (*of)(const std::string&);
    std::unordered_map<std::string, std::string> words;

    const std::string& word(const std::string& code) {
        auto found = words.find(code);
        if (found == words.end()) found = words.emplace(code, of(code)).first;
        return found->second;
    }
};

// Wraps the library call in the exact signature that PlainWordsOf holds; sourceWord does the same
// for sources.
std::string methodName(const std::string& code) { return nurv::paymentMethodName(code); }
std::string sourceWord(const std::string& code) { return nurv::cashSourceTypeWord(code); }

// The text is escaped when the cell is made, so a row shown on several sheets is escaped once.
void addText(std::vector<PlainCell>& cells, std::string_view text, int style = 0) {
    PlainCell cell;
    cell.style = style;
    nurv::bench::plainEscaped(cell.text, text);
    cells.push_back(std::move(cell));
}

void addNumber(std::vector<PlainCell>& cells, double value, int style) {
    PlainCell cell;
    cell.number = true;
    cell.style = style;
    nurv::bench::plainReal(cell.text, value);
    cells.push_back(std::move(cell));
}

// Kopecks become roubles here and nowhere earlier, so sums and checks stay in whole numbers: 12345
// is written as 123.45.
void addMoney(std::vector<PlainCell>& cells, std::int64_t kopecks) {
    addNumber(cells, static_cast<double>(kopecks) / 100.0, 4);
}

void addYesNo(std::vector<PlainCell>& cells, bool yes) { addText(cells, yes ? "Да" : "Нет"); }

// Stores the formula with its ready result, so the value has to be what the formula would give. An
// empty text means a number in style 4; otherwise the text is the result and the number is
// ignored.
void addFormula(std::vector<PlainCell>& cells, std::string_view formula, double value, std::string_view text) {
    PlainCell cell;
    nurv::bench::plainEscaped(cell.formula, formula);
    if (text.empty()) {
        cell.style = 4;
        nurv::bench::plainReal(cell.text, value);
    } else {
        cell.textResult = true;
        nurv::bench::plainEscaped(cell.text, text);
    }
    cells.push_back(std::move(cell));
}

// The order of the 19 cells is fixed, because the formulas at the end name their columns by
// letter: B to D are revenue, expenses and payroll, E the profit, K to M the cash flows, Q and R
// the two checks.
std::vector<PlainCell> plainMonthRow(const nurv::FinancialMonthRow& m, int row) {
    std::vector<PlainCell> cells;
    cells.reserve(19);
    addText(cells, nurv::monthNameAndYear(m.month), 2);
    for (std::int64_t kopecks : {m.revenue_minor, m.operating_expense_minor, m.payroll_minor, m.operating_profit_minor})
        addMoney(cells, kopecks);
    // Profit as a share of revenue: 50000 of 200000 gives 0.25. A month without revenue gets 0
    // instead of a division by zero.
    addNumber(cells,
              m.revenue_minor == 0
                  ? 0.0
                  : static_cast<double>(m.operating_profit_minor) / static_cast<double>(m.revenue_minor),
              5);
    for (std::int64_t kopecks : {m.capex_minor, m.internal_movement_minor, m.financing_minor, m.owner_movement_minor,
                                 m.cash_inflow_minor, m.cash_outflow_minor, m.net_cash_flow_minor})
        addMoney(cells, kopecks);
    for (std::int64_t count : {m.review_count, m.backdated_count, m.duplicate_count})
        addNumber(cells, static_cast<double>(count), 0);
    // Works out in kopecks what the formula in column Q computes from the cells. It is 0 when the
    // month's profit equals revenue less expenses and payroll.
    const std::int64_t profitCheck =
        m.operating_profit_minor - (m.revenue_minor - m.operating_expense_minor - m.payroll_minor);
    const std::int64_t cashCheck = m.net_cash_flow_minor - (m.cash_inflow_minor - m.cash_outflow_minor);
    // The formulas refer to their own row, so a wrong number here would make them point at another
    // month.
    const std::string r = std::to_string(row);
    addFormula(cells, "ROUND(E" + r + "-(B" + r + "-C" + r + "-D" + r + "),2)",
               static_cast<double>(profitCheck) / 100.0, "");
    addFormula(cells, "ROUND(M" + r + "-(K" + r + "-L" + r + "),2)", static_cast<double>(cashCheck) / 100.0, "");
    // Reads OK only when both checks are 0, and the stored result is decided by the same test on
    // the kopeck values.
    addFormula(cells, "IF(AND(Q" + r + "=0,R" + r + "=0),\"OK\",\"ПРОВЕРИТЬ\")", 0.0,
               profitCheck == 0 && cashCheck == 0 ? "OK" : "ПРОВЕРИТЬ");
    return cells;
}

std::vector<PlainCell> plainPointRow(const nurv::FinancialPointRow& p) {
    std::vector<PlainCell> cells;
    cells.reserve(10);
    addText(cells, p.point);
    for (std::int64_t kopecks : {p.revenue_minor, p.operating_expense_minor, p.payroll_minor, p.operating_profit_minor,
                                 p.capex_minor, p.net_cash_flow_minor})
        addMoney(cells, kopecks);
    addNumber(cells, static_cast<double>(p.review_count), 0);
    addText(cells, p.row_type);
    addText(cells, "OK");
    return cells;
}

// One cache for each kind of word, kept for all operations of a workbook. The sources cache serves
// two columns, the subcategory and the source type.
struct PlainOperationWords {
    PlainMinutes minutes;
    PlainWordsOf directions{&nurv::financialDirectionLabel, {}};
    PlainWordsOf categories{&nurv::localizeCashCategoryLabel, {}};
    PlainWordsOf sources{&sourceWord, {}};
    PlainWordsOf methods{&methodName, {}};
};

// Decides both the yes/no column and the membership of the internal movements sheet, so the two
// can't disagree.
bool isInternal(nurv::FinancialClass c) {
    return c == nurv::FinancialClass::ownerContribution || c == nurv::FinancialClass::ownerWithdrawal ||
           c == nurv::FinancialClass::financing || c == nurv::FinancialClass::internalTransfer;
}

// One of three things is enough: an unknown class, a review reason or a duplicate group. A late
// entry alone does not count here.
bool needsReview(const nurv::FinancialOperationRow& op) {
    return op.financial_class == nurv::FinancialClass::unknownNeedsReview || !op.review_reasons.empty() ||
           !op.duplicate_group_id.empty();
}

// Makes 30 cells in the column order shared by the six operation sheets. A value that is absent
// still gets an empty cell, since skipping it would move the rest of the row one column to the
// left.
std::vector<PlainCell> plainOperationRow(const nurv::FinancialOperationRow& op, PlainOperationWords& words) {
    std::vector<PlainCell> cells;
    cells.reserve(30);
    const bool duplicate = !op.duplicate_group_id.empty();
    addText(cells, op.id);
    addText(cells, dayText(op.operation_date, false), 2);
    addText(cells, op.created_at ? words.minutes.text(*op.created_at) : std::string(), 2);
    addText(cells, op.updated_at ? words.minutes.text(*op.updated_at) : std::string(), 2);
    addText(cells, words.directions.word(op.direction));
    addMoney(cells, op.amount_minor);
    addMoney(cells, op.cash_flow_minor);
    addMoney(cells, op.pnl_impact_minor);
    addText(cells, nurv::financialClassLabel(op.financial_class));
    addText(cells, words.categories.word(op.category));
    addText(cells, words.sources.word(op.subcategory));
    // Trimmed before the test, so a point made of spaces also counts as business-wide.
    const std::string point = nurv::trimText(op.point);
    addText(cells, point.empty() ? "Общие расходы бизнеса" : point);
    addText(cells, op.employee);
    // A counterparty equal to the employee, apart from spaces around them, is left empty so the
    // name isn't shown twice.
    addText(cells, nurv::trimText(op.counterparty) == nurv::trimText(op.employee) ? "" : op.counterparty);
    addText(cells, words.methods.word(op.payment_method));
    addText(cells, op.comment);
    addText(cells, op.actor);
    addText(cells, words.sources.word(op.source_type));
    addText(cells, dayText(op.accounting_period, false), 2);
    addText(cells, op.accounting_period_basis);
    addYesNo(cells, op.financial_class == nurv::FinancialClass::capexInvestment);
    addYesNo(cells, isInternal(op.financial_class));
    // One day late is not flagged: a delay of 1 gives Нет here and still shows 1 in the next
    // column, while 3 gives Да.
    addYesNo(cells, op.backdated_days > 1);
    addNumber(cells, static_cast<double>(op.backdated_days), 0);
    addYesNo(cells, duplicate);
    addText(cells, op.duplicate_group_id);
    addText(cells, needsReview(op) ? "Проверить" : "Проверено правилами");
    // Reasons are joined with a semicolon between them and none at the ends. The duplicate note
    // comes last, and stands alone when there are no other reasons.
    std::string reasons;
    for (const std::string& reason : op.review_reasons) {
        if (!reasons.empty()) reasons += "; ";
        reasons += reason;
    }
    if (duplicate) reasons += reasons.empty() ? "Возможный дубль" : "; Возможный дубль";
    addText(cells, reasons);
    addYesNo(cells, op.deleted);
    addNumber(cells, static_cast<double>(op.revision), 0);
    return cells;
}

using PlainRows = std::vector<const std::vector<PlainCell>*>;

// Builds all cells first, then lists of pointers saying which rows each sheet shows, and last the
// XML. An operation can be on several sheets, and this way its row is made only once.
std::vector<std::string> plainSheetsOf(const nurv::FinancialWorkbookData& data) {
    const std::tm g = localFields(data.generated_at);
    char generated[64];
    std::snprintf(generated, sizeof generated, "%02d.%02d.%d %02d:%02d", g.tm_mday, g.tm_mon + 1, g.tm_year + 1900,
                  g.tm_hour, g.tm_min);
    const std::string pointName = nurv::trimText(data.point_name);
    // This description goes into the subtitle of every sheet, so any difference in its wording
    // shows up in all eight comparisons.
    const std::string d = "Период: " + dayText(data.date_from, true) + "–" + dayText(data.date_to, true) +
                          "; точки: " + (pointName.empty() ? std::string("Все точки") : pointName) +
                          "; сформировано: " + generated +
                          ". P&L использует период операции или подтверждённый структурированный период расхода. "
                          "Cash Flow использует фактическую дату денежной операции. CAPEX, движения владельцев, "
                          "финансирование и внутренние переводы не уменьшают операционную прибыль.";
    std::vector<std::vector<PlainCell>> monthCells, pointCells, operationCells;
    // The first month stands on sheet row 5, so month j gets row j + 5 and the seventh month row
    // 11. The number matters only to the formulas.
    for (std::size_t j = 0; j < data.months.size(); ++j)
        monthCells.push_back(plainMonthRow(data.months[j], static_cast<int>(j) + 5));
    for (const nurv::FinancialPointRow& point : data.points) pointCells.push_back(plainPointRow(point));
    PlainOperationWords words;
    operationCells.reserve(data.operations.size());
    for (const nurv::FinancialOperationRow& op : data.operations)
        operationCells.push_back(plainOperationRow(op, words));

    // Filled only after the cell vectors are complete, since a vector that still grows could move
    // its rows and leave these pointers dangling.
    PlainRows months, points, all, backdated, duplicates, capex, internal, review;
    for (const auto& row : monthCells) months.push_back(&row);
    for (const auto& row : pointCells) points.push_back(&row);
    // One pass in data order, so each sheet keeps the order of the full list. The tests are
    // independent of each other: a capital purchase entered late lands on the full, late and CAPEX
    // sheets.
    for (std::size_t j = 0; j < data.operations.size(); ++j) {
        const nurv::FinancialOperationRow& op = data.operations[j];
        const std::vector<PlainCell>* row = &operationCells[j];
        all.push_back(row);
        if (op.backdated_days > 1) backdated.push_back(row);
        if (!op.duplicate_group_id.empty()) duplicates.push_back(row);
        if (op.financial_class == nurv::FinancialClass::capexInvestment) capex.push_back(row);
        if (isInternal(op.financial_class)) internal.push_back(row);
        if (needsReview(op)) review.push_back(row);
    }
    // The subtitle is the row count with its Russian plural form, the common description and the
    // sheet's own remark.
    const auto counted = [&d](const PlainRows& rows, const char* tail) {
        return nurv::russianCount(static_cast<long long>(rows.size()), "операция", "операции", "операций") + ". " + d +
               tail;
    };
    using nurv::bench::kPlainOperations;
    using nurv::bench::plainSheet;
    // The position in this list becomes the number in the sheet's file name, so the order must
    // match the order ours writes.
    return {
        plainSheet("NURV · Управленческий P&L и Cash Flow", d, nurv::bench::kPlainSummary, months),
        plainSheet("Финансовый результат по точкам",
                   "Общие расходы бизнеса показаны отдельной строкой и не скрыты внутри строки «Все точки». " + d,
                   nurv::bench::kPlainPoints, points),
        plainSheet("Все денежные операции", counted(all, ""), kPlainOperations, all),
        plainSheet("Операции, внесённые задним числом",
                   counted(backdated, " Значительная задержка — более одного календарного дня."), kPlainOperations,
                   backdated),
        plainSheet("Потенциальные дубли — не удалять автоматически",
                   counted(duplicates,
                           " Совпадение суммы, даты, сотрудника/контрагента, категории и комментария с созданием "
                           "записей в пределах 15 минут."),
                   kPlainOperations, duplicates),
        plainSheet("CAPEX / инвестиции",
                   counted(capex, " Эти платежи входят в Cash Flow, но не уменьшают операционную прибыль периода."),
                   kPlainOperations, capex),
        plainSheet("Внутренние движения и финансирование",
                   counted(internal,
                           " Здесь показаны внесения и изъятия владельцев, переводы, кредиты и прочие "
                           "неоперационные движения."),
                   kPlainOperations, internal),
        plainSheet("Операции, требующие ручной проверки",
                   counted(review,
                           " Исторические записи не изменены; здесь только аналитические флаги и причины "
                           "проверки."),
                   kPlainOperations, review),
    };
}

// The package's creation time is in UTC with milliseconds, unlike the local time in the subtitles:
// the fixed moment gives 2025-11-01T10:00:00.000Z.
std::string createdUtcText(const nurv::Instant& moment) {
    const std::time_t seconds = static_cast<std::time_t>(moment.microsSinceEpoch() / 1000000);
    std::tm f{};
    gmtime_r(&seconds, &f);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                  f.tm_hour, f.tm_min, f.tm_sec, static_cast<int>(moment.microsSinceEpoch() / 1000 % 1000));
    return text;
}

void syncPath(const std::string& path, int flags) {
    // A read-only descriptor serves for a file and a folder alike; the caller adds O_DIRECTORY for
    // the folder.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The workbook's file written plainly: libzip adds each part at the same
// level and writes the archive beside the target, moving it into place;
// then the file and its folder are synced, as ours syncs them. Empty when
// it was written, else the failure.
std::string writePlainWorkbook(const nurv::FinancialWorkbookData& data, const std::string& path) {
    // The sheets and parts must live until zip_close. The archive is given pointers into these
    // strings with no copy made, and they are read only when it is written.
    std::vector<std::string> sheets = plainSheetsOf(data);
    const std::vector<nurv::ZipEntry> parts = nurv::bench::plainPackageParts(createdUtcText(data.generated_at));
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even when a file from an earlier pass is there.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return "cannot open " + path;
    const auto add = [archive](const std::string& name, const char* bytes, std::size_t size) {
        zip_source_t* source = zip_source_buffer(archive, bytes, size, 0);
        // A successful add hands the source over to the archive. After a failed one it still
        // belongs to the caller, which is why it is freed just below.
        const zip_int64_t at = source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            if (source != nullptr) zip_source_free(source);
            return false;
        }
        // The level is the constant from the program's own zip code, so neither side gains time by
        // compressing less.
        return zip_set_file_compression(archive, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE,
                                        nurv::kZipDeflateLevel) == 0;
    };
    bool added = true;
    // File names count from 1 while the vector counts from 0, and the loop ends at the first part
    // that can't be added.
    for (std::size_t i = 0; i < sheets.size() && added; ++i)
        added = add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].data(), sheets[i].size());
    for (const nurv::ZipEntry& part : parts) added = added && add(part.name, part.bytes.data(), part.bytes.size());
    // Compression and writing happen inside zip_close. When a part failed, the close is skipped;
    // when the close fails, the archive is still open and has to be discarded.
    if (!added || zip_close(archive) != 0) {
        // Copied before the discard, because the message belongs to the archive.
        const std::string failure = zip_strerror(archive);
        zip_discard(archive);
        return failure;
    }
    // The file comes first and its folder second: the first sync covers the contents, the second
    // the folder entry made by the move into place.
    syncPath(path, O_RDONLY);
    const std::size_t slash = path.find_last_of('/');
    syncPath(slash == std::string::npos ? "." : path.substr(0, slash), O_RDONLY | O_DIRECTORY);
    return {};
}

// --- the check ---

// Every part of an archive by its name; an empty map when it does not read.
std::map<std::string, std::string> archiveParts(const std::string& path) {
    std::map<std::string, std::string> parts;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // An entry that can't be read is left out of the map, and the comparison then reports it
        // as a missing part or a wrong count.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) continue;
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // Only a part read to its full unpacked size is kept, so a short read never passes for a
        // whole part.
        if (read == static_cast<zip_int64_t>(stat.size)) parts.emplace(stat.name, std::move(bytes));
    }
    // Nothing was changed, so the archive is dropped without the writing step of zip_close.
    zip_discard(archive);
    return parts;
}

// Stands in for the file dialog and answers with a fixed path at once, so no person is waited for
// and the export always goes to the same file.
class BenchSaveDialog final : public nurv::SaveFileDialog {
public:
    explicit BenchSaveDialog(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> askSavePath(const std::string&, const std::string&, const std::string&) override {
        return path_;
    }

private:
    std::string path_;
};

// The screen's export of the data to the path; the message it showed.
struct OursRoad {
    BenchSaveDialog dialog;
    // Lives as long as the road, so the passes of one benchmark share the pool and don't time its
    // construction.
    nurv::BackgroundWorkerPool pool;
    std::string shown;
    std::string console;

    explicit OursRoad(const std::string& path) : dialog(path) {}

    bool run(const nurv::FinancialWorkbookData& data) {
        // The context points at this object's members, and its callbacks capture it. That holds
        // because waitFor below returns only when the export has finished.
        nurv::AnalyticsExportContext context;
        context.dialog = &dialog;
        context.pool = &pool;
        context.showMessage = [this](const std::string& text, nurv::Duration) { shown = text; };
        context.console = [this](const std::string& text) { console += text; };
        // Cleared before each run, or the success message of an earlier pass would make a silent
        // failure look like a success. The console text is kept and grows.
        shown.clear();
        QCoro::waitFor(nurv::exportFinancialWorkbook(std::move(context), data));
        // Success is read from the start of the message shown to the user, so rewording that
        // message makes every run count as failed.
        return shown.starts_with("Подробная выгрузка сохранена");
    }
};

std::string oursPath() { return benchFolder() + "/workbook-ours.xlsx"; }
std::string plainPath() { return benchFolder() + "/workbook-plain.xlsx"; }

// Where the two files first differ (a part missing, or its first differing
// byte), or nothing.
const std::string& filesDifference() {
    // Worked out once and kept, so the two benchmarks share one comparison and it stays outside
    // both timed loops.
    static const std::string difference = [] {
        const nurv::FinancialWorkbookData& data = seasonData();
        const auto any = [&data](bool (*test)(const nurv::FinancialOperationRow&)) {
            return std::any_of(data.operations.begin(), data.operations.end(), test);
        };
        // Makes sure the comparison means something: sheets without rows could match while the
        // code for their rows was never compared.
        const bool everySheetHasRows =
            data.months.size() == 7 && data.points.size() == 4 &&
            any([](const nurv::FinancialOperationRow& op) { return op.backdated_days > 1; }) &&
            any([](const nurv::FinancialOperationRow& op) { return !op.duplicate_group_id.empty(); }) &&
            any([](const nurv::FinancialOperationRow& op) {
                return op.financial_class == nurv::FinancialClass::capexInvestment;
            }) &&
            any([](const nurv::FinancialOperationRow& op) { return isInternal(op.financial_class); }) &&
            any([](const nurv::FinancialOperationRow& op) { return !op.review_reasons.empty(); });
        if (!everySheetHasRows) return std::string("the season leaves a sheet without rows");
        OursRoad road(oursPath());
        if (!road.run(seasonData())) return "ours failed: " + road.shown + " " + road.console;
        const std::string failure = writePlainWorkbook(seasonData(), plainPath());
        if (!failure.empty()) return "plain failed: " + failure;
        const auto ours = archiveParts(oursPath());
        const auto plain = archiveParts(plainPath());
        // Fifteen is the eight sheets and seven other parts. The test also catches an archive that
        // doesn't read, since two empty maps would otherwise compare as equal.
        if (ours.size() != 15) return "ours has " + std::to_string(ours.size()) + " parts";
        for (const auto& [name, bytes] : ours) {
            const auto found = plain.find(name);
            if (found == plain.end()) return "plain has no " + name;
            if (found->second == bytes) continue;
            // Ends at the first differing byte, or at the length of the shorter part when it is
            // the beginning of the longer one.
            std::size_t at = 0;
            while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at]) ++at;
            // Shows up to 60 bytes before the difference: at byte 200 the excerpt covers 140 to
            // 299, at byte 30 it starts at 0.
            const std::size_t from = at > 60 ? at - 60 : 0;
            return name + " at byte " + std::to_string(at) + ": ours …" + bytes.substr(from, 160) + "… plain …" +
                   found->second.substr(from, 160) + "…";
        }
        // Each part of ours was found in plain by now, so equal counts mean that plain has no part
        // of its own.
        return plain.size() == ours.size() ? std::string() : std::string("plain has more parts");
    }();
    return difference;
}

void exportOurs(benchmark::State& state) {
    // An empty string stands for no difference. The first benchmark to ask also pays for building
    // the season data, before its timing starts.
    if (nurv::bench::sidesDiffer(state, "the workbook files' parts", std::string(), filesDifference())) return;
    OursRoad road(oursPath());
    for (auto _ : state) {
        if (!road.run(seasonData())) {
            state.SkipWithError(("the export failed: " + road.console).c_str());
            // Leaving the loop early is allowed here because the error has been set first.
            return;
        }
    }
    state.counters["operations"] = static_cast<double>(seasonData().operations.size());
}

void exportPlain(benchmark::State& state) {
    if (nurv::bench::sidesDiffer(state, "the workbook files' parts", std::string(), filesDifference())) return;
    for (auto _ : state) {
        // A pass makes the cells, the XML and the archive anew; only the workbook data is carried
        // over from before the loop.
        const std::string failure = writePlainWorkbook(seasonData(), plainPath());
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
}

}  // namespace

// Three fixed passes each, as one pass writes a workbook of 100000 operations and syncs it to
// disk.
BENCHMARK(exportOurs)->Name("WorkbookExport100kToFile/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(exportPlain)->Name("WorkbookExport100kToFile/raw")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Needed by QCoro::waitFor, which runs an event loop while the export is under way.
    QCoreApplication application(argc, argv);
    // The status is kept so that the files can be removed after the last benchmark and the run's
    // result still returned.
    const int status = nurv::bench::runWithRatios(argc, argv);
    std::remove(oursPath().c_str());
    std::remove(plainPath().c_str());
    return status;
}
