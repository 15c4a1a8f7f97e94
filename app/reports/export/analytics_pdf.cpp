/*
 * Turns report figures into a one-table A4 PDF. On the calling side analyticsPdfRows picks the
 * snapshot or P&L figures and shapes them into JSON rows, and startAnalyticsPdfJob packs these
 * with the titles and font bytes into a payload for the pool. In the worker, analyticsPdfJob hands
 * that payload to buildAnalyticsPdf, which checks it, registers the font, fills a text document,
 * prints it into memory and passes the bytes on with a list of the characters beyond the BMP it
 * drew. The column order is an agreement by position between the header row, figuresRow and
 * pdfCellText, so a column must change in all three.
 */
#include "reports/export/analytics_pdf.h"

#include "analytics/workbook/financial_overview_totals.h"
#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "reports/export/pdf_text_layer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {

namespace {

// 2 / 2.54 inches at 72 points each is 56.69; the page layout below takes its margins in points.
constexpr double kPdfMarginPoints = 56.69291338582677;  // 2 cm
constexpr int kPdfBodyPointSize = 10;

// One row's money figures; the profit as its source counts it.
struct RowMoney {
    Money revenue;
    Money expense;
    // Held apart from revenue and expense because a P&L row brings its own profit; appendByProfit
    // sorts on this member.
    Money profit;
};

// Snapshots carry no profit here, so it is income less expense.
RowMoney snapshotMoney(const ReportSnapshot& s) {
    return {s.income_total, s.expense_total, s.income_total - s.expense_total};
}

// Joins operating expense and payroll into the single expense column: 30000 and 20000 kopecks
// become 500 rubles. The profit is passed through and not recomputed, so the row agrees with the
// P&L even if its parts do not add up to it.
RowMoney pnlMoney(std::int64_t revenue, std::int64_t operatingExpense, std::int64_t payroll, std::int64_t profit) {
    return {Money::fromKopecks(revenue), Money::fromKopecks(operatingExpense + payroll), Money::fromKopecks(profit)};
}

Json figuresRow(const std::string& label, const RowMoney& money, const ReportSnapshot& s) {
    // The divisor counts paid repairs, while the last column shows repair_count, and the dividend
    // is rental revenue plus paid repairs, not the revenue column. The average therefore cannot be
    // recomputed from the other cells of the row.
    const Money average = averageOf(s.rental_revenue + s.repair_paid, s.rental_count + s.paid_repair_count);
    return Json::array({label, moneyJsonReal(money.revenue), moneyJsonReal(money.expense), moneyJsonReal(money.profit),
                        s.rental_count, moneyJsonReal(average), s.repair_count});
}

// Rows after the first, highest profit first (equal profits keep their order).
void appendByProfit(Json& rows, std::vector<std::pair<RowMoney, Json>> entries) {
    // The Money beside each row is the sort key, so the comparison works on exact amounts and does
    // not read reals back out of the JSON.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.profit > b.first.profit; });
    for (auto& entry : entries) rows.push_back(std::move(entry.second));
}

// The snapshot of the P&L point row's point; none: no counts for it.
ReportSnapshot snapshotNamed(const PointSnapshotList& comparison, const std::string& name) {
    // Both names go through normalizedKey, so differences that it levels out do not lose the
    // match. The first matching point wins; without a match the caller gets a default snapshot and
    // the row is still printed.
    const std::string key = normalizedKey(name);
    for (const auto& [point, snapshot] : comparison)
        if (normalizedKey(point.name) == key) return snapshot;
    return {};
}

// Chooses the format by column index, following figuresRow: 1, 2, 3 and 5 are money, 4 and 6 are
// counts, and the rest is the label. A column inserted in the middle would shift these numbers.
QString pdfCellText(const Json& value, std::size_t column) {
    if (column == 1 || column == 2 || column == 3 || column == 5)
        return QString::fromStdString(analyticsPdfMoneyText(toDoubleLenient(value)));
    if (column == 4 || column == 6) return QString::number(toIntLenient(value));
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : jsonTextForm(value));
}

// A missing member and a null both read as empty text, which is what lets buildAnalyticsPdf put
// its own name in for an absent point.
QString payloadText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : jsonTextForm(*found));
}

// Takes the font either as a JSON binary value, as startAnalyticsPdfJob sends it, or as a list of
// numbers. A missing member or another type gives an empty array.
QByteArray fontBytesOf(const Json& payload) {
    const auto found = payload.find("fontBytes");
    if (found == payload.end()) return {};
    if (found->is_binary()) {
        const auto& data = found->get_binary();
        return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    }
    QByteArray bytes;
    // Keeps the low eight bits of each number, so 255 stays 255 and 257 becomes 1.
    if (found->is_array())
        for (const Json& value : *found) bytes.append(static_cast<char>(toIntLenient(value) & 0xff));
    return bytes;
}

// An application font for the life of one document.
class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(const QByteArray& bytes) : id_(QFontDatabase::addApplicationFontFromData(bytes)) {
        // Qt reports a font it cannot load with the id -1.
        if (id_ < 0) throw std::runtime_error("the font cannot be read");
        const QStringList families = QFontDatabase::applicationFontFamilies(id_);
        if (families.isEmpty()) throw std::runtime_error("the font names no family");
        // The font is addressed by this name in the document's formats; a file with several
        // families is used under its first.
        family_ = families.front();
    }
    ~ScopedApplicationFont() { QFontDatabase::removeApplicationFont(id_); }
    // A copy would remove the same font id a second time.
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;
    const QString& family() const { return family_; }

private:
    int id_;
    QString family_;
};

// Inserts the text; each character beyond the BMP that the document's font
// lacks goes in an installed font that has it (the writer would fall back
// too, but then nothing says which font drew it), and which font drew each
// is noted for the text layer (pdf_text_layer.h).
class FallbackTextInserter {
public:
    // Loads the bytes again as a raw font, independent of the registered one, because the coverage
    // test and the PostScript name are asked of this exact font and not of a family that Qt
    // resolves.
    explicit FallbackTextInserter(const QByteArray& fontBytes)
        : primary_(fontBytes, kPdfBodyPointSize), primaryName_(postScriptNameOf(primary_)) {}

    // Collects characters into a run and breaks it where another font is needed. For "Аб", an
    // emoji the font lacks and "в", the cursor receives "Аб" in the given format, the emoji in the
    // fallback family and then "в" in the given format again.
    void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
        QString run;
        // Walking UCS-4 keeps a surrogate pair together as one code point.
        for (const char32_t codePoint : text.toUcs4()) {
            // Characters of the BMP are neither tested for coverage nor noted; the note is kept
            // for those beyond it.
            if (codePoint < 0x10000) {
                run += QChar(static_cast<char16_t>(codePoint));
                continue;
            }
            const QString character = QString::fromUcs4(&codePoint, 1);
            if (primary_.supportsCharacter(static_cast<quint32>(codePoint))) {
                run += character;
                note(primaryName_, codePoint);
                continue;
            }
            // With no installed font to offer, the character stays in the run and is not noted,
            // since nothing here can say which font will draw it.
            const std::optional<QString> family = installedFamilyWith(codePoint);
            if (!family) {
                run += character;
                continue;
            }
            // The pending run has to go in before the fallback character, or the text would change
            // its order.
            cursor.insertText(run, format);
            run.clear();
            // Starts from the caller's format so that size and weight carry over and just the
            // family differs.
            QTextCharFormat fallback = format;
            fallback.setFontFamilies({*family});
            cursor.insertText(character, fallback);
            note(nameOf(*family), codePoint);
        }
        if (!run.isEmpty()) cursor.insertText(run, format);
    }

    const PdfFontCharacters& drawn() const { return drawn_; }

private:
    // Remembers the PostScript name per family so that the font is resolved once. The returned
    // reference stays valid while more names are added, because map nodes do not move.
    const std::string& nameOf(const QString& family) {
        auto known = names_.find(family);
        if (known == names_.end()) {
            QFont font(family);
            // Without merging, Qt resolves the family by itself and does not combine it with other
            // fonts, so the name belongs to the family asked for.
            font.setStyleStrategy(QFont::NoFontMerging);
            known = names_.emplace(family, postScriptNameOf(QRawFont::fromFont(font))).first;
        }
        return known->second;
    }

    // Lists a code point once per font, in the order of first use, however often the text repeats
    // it.
    void note(const std::string& font, char32_t codePoint) {
        std::vector<char32_t>& characters = drawn_[font];
        if (std::find(characters.begin(), characters.end(), codePoint) == characters.end())
            characters.push_back(codePoint);
    }

    // Must stay declared before primaryName_, which is initialised from it.
    QRawFont primary_;
    std::string primaryName_;
    std::map<QString, std::string> names_;
    PdfFontCharacters drawn_;
};

}  // namespace

std::string analyticsPdfMoneyText(double value) {
    // An amount that exactMoneyOf does not accept shows as a dash, so it is not mistaken for zero.
    const std::optional<Money> amount = exactMoneyOf(value);
    return amount ? formatRublesExact(*amount) : "—";
}

// Produces the header and the selection's row, then point rows if no single point is chosen. With
// P&L data the money comes from it, while the counts and the average still come from the
// snapshots, matched to the P&L points by name.
Json analyticsPdfRows(const PointSnapshotList& comparison, const ReportSnapshot& current,
                      const FinancialWorkbookData* financial) {
    Json rows = Json::array();
    rows.push_back(Json::array({"Точка", "Выручка", "Расходы", "Прибыль", "Прокаты", "Средний чек", "Ремонты"}));
    const std::string pointName = trimText(current.point_name);
    // A blank or all-space point name stands for the whole selection, which decides both the label
    // and whether point rows follow.
    const bool allPoints = pointName.empty();
    const std::string label = allPoints ? std::string("Все точки") : pointName;
    std::vector<std::pair<RowMoney, Json>> points;
    if (financial) {
        const FinancialOverviewTotals t = financialOverviewTotals(*financial);
        rows.push_back(figuresRow(
            label, pnlMoney(t.totalRevenue, t.totalOperatingExpense, t.totalPayroll, t.totalOperatingProfit), current));
        if (allPoints) {
            for (const FinancialPointRow& p : financial->points) {
                const RowMoney money =
                    pnlMoney(p.revenue_minor, p.operating_expense_minor, p.payroll_minor, p.operating_profit_minor);
                points.emplace_back(money, figuresRow(p.point, money, snapshotNamed(comparison, p.point)));
            }
        }
    } else {
        rows.push_back(figuresRow(label, snapshotMoney(current), current));
        if (allPoints) {
            for (const auto& [point, snapshot] : comparison) {
                const RowMoney money = snapshotMoney(snapshot);
                points.emplace_back(money, figuresRow(point.name, money, snapshot));
            }
        }
    }
    // For a single chosen point the list is empty and the table ends after two rows.
    appendByProfit(rows, std::move(points));
    return rows;
}

QByteArray buildAnalyticsPdf(const Json& payload) {
    // Never on the event loop's thread: registering and removing the
    // document's font there clears that thread's font cache, and the next
    // build on the worker then frees the loop's FreeType faces on the wrong
    // thread (Qt keeps them per thread), which crashes at exit.
    const QCoreApplication* application = QCoreApplication::instance();
    // With no application object there is no event loop thread to protect, and the build goes
    // ahead.
    if (application != nullptr && QThread::currentThread() == application->thread())
        throw StateError("The analytics PDF is built on the worker pool, never on the event loop's thread.");
    // A payload that is not an object becomes null here and fails the list check below, so it is
    // refused with the same error as missing rows.
    const Json rowsValue = payload.is_object() && payload.contains("rows") ? payload.at("rows") : Json();
    if (!rowsValue.is_array()) throw std::runtime_error("rows is not a list");
    // Checked before the font or document is touched; the cell loop below relies on each row being
    // a list when it asks for its size and indexes it.
    for (const Json& row : rowsValue)
        if (!row.is_array()) throw std::runtime_error("a row is not a list");
    const QString periodTitle = payloadText(payload, "periodTitle");
    QString pointName = payloadText(payload, "pointName");
    if (pointName.isEmpty()) pointName = QStringLiteral("Все точки");

    const QByteArray fontBytes = fontBytesOf(payload);
    // Declared before the document and the writer so that it is destroyed after them: the font
    // stays registered for as long as anything may still lay out or draw with it.
    const ScopedApplicationFont font(fontBytes);
    FallbackTextInserter texts(fontBytes);
    QFont bodyFont(font.family());
    bodyFont.setPointSize(kPdfBodyPointSize);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("NURV"));
    writer.setTitle(QStringLiteral("NURV · Аналитика"));
    // One unit of the layout is one point of the page.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints),
                                     QPageLayout::Point));

    QTextDocument document;
    // Measures text with the writer's metrics at the 72 units per inch set above, so that line
    // breaks and cell heights are computed in the same units as the page size.
    document.documentLayout()->setPaintDevice(&writer);
    document.setDefaultFont(bodyFont);
    document.setDocumentMargin(0);
    // A page size of its own keeps the layout's pages as they are: no page
    // numbers and no margins added when printing.
    document.setPageSize(QSizeF(writer.width(), writer.height()));

    QTextCursor cursor(&document);
    // One edit block: the layout runs once, not after every cell.
    cursor.beginEditBlock();
    QTextBlockFormat titleBlock;
    titleBlock.setBottomMargin(4);
    cursor.setBlockFormat(titleBlock);
    QTextCharFormat titleChars;
    titleChars.setFontFamilies({font.family()});
    titleChars.setFontWeight(QFont::Bold);
    titleChars.setFontPointSize(20);
    cursor.insertText(QStringLiteral("NURV · Аналитика"), titleChars);

    QTextBlockFormat subtitleBlock;
    subtitleBlock.setBottomMargin(14);
    QTextCharFormat bodyChars;
    bodyChars.setFontFamilies({font.family()});
    bodyChars.setFontPointSize(kPdfBodyPointSize);
    cursor.insertBlock(subtitleBlock, bodyChars);
    // Goes through the inserter and not straight to the cursor, because a point name may hold
    // characters beyond the BMP.
    texts.insert(cursor, periodTitle + QStringLiteral(" · ") + pointName, bodyChars);

    const int columns = 7;
    const int rowCount = static_cast<int>(rowsValue.size());
    // Qt makes no table of zero rows and returns null, so an empty list gives a document with the
    // two title lines alone.
    if (rowCount > 0) {
        QTextTableFormat tableFormat;
        tableFormat.setBorder(1);
        tableFormat.setBorderBrush(QBrush(Qt::black));
        tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tableFormat.setBorderCollapse(true);
        tableFormat.setCellPadding(6);
        tableFormat.setCellSpacing(0);
        // Qt repeats a header row at the top of each page the table runs onto.
        tableFormat.setHeaderRowCount(1);
        tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable* table = cursor.insertTable(rowCount, columns, tableFormat);
        QTextCharFormat headerChars = bodyChars;
        headerChars.setFontWeight(QFont::Bold);
        for (int r = 0; r < rowCount; ++r) {
            const Json& row = rowsValue[static_cast<std::size_t>(r)];
            for (int c = 0; c < columns; ++c) {
                // Cells align their text at the top by default.
                QTextCursor at = table->cellAt(r, c).firstCursorPosition();
                QTextBlockFormat align;
                align.setAlignment(r == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
                at.setBlockFormat(align);
                const auto column = static_cast<std::size_t>(c);
                // A row shorter than seven values reads as null in the missing cells; values past
                // the seventh are left out.
                const Json value = column < row.size() ? row[column] : Json();
                // Header cells skip pdfCellText, which would try to read a title such as "Выручка"
                // in column 1 as money.
                if (r == 0)
                    texts.insert(
                        at, QString::fromStdString(value.is_string() ? value.get<std::string>() : jsonTextForm(value)),
                        headerChars);
                else
                    texts.insert(at, pdfCellText(value, column), bodyChars);
            }
        }
    }

    cursor.endEditBlock();
    document.print(&writer);
    buffer.close();
    // Printing reports no failure here, so an empty result is the sign that nothing was written.
    if (bytes.isEmpty()) throw std::runtime_error("the PDF writer gave no bytes");
    // Comes after all inserts, since the list of drawn characters is complete only then.
    return withNonBmpTextEntries(bytes, texts.drawn());
}

Json analyticsPdfJob(const Json& payload) {
    const QByteArray bytes = buildAnalyticsPdf(payload);
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Completion<Json> startAnalyticsPdfJob(BackgroundWorkerPool& pool, const QByteArray& fontBytes,
                                      const std::string& periodTitle, const std::string& pointName, Json rows) {
    // The font bytes are copied into the payload, so the job does not depend on the caller's array
    // staying alive.
    Json payload = {{"rows", std::move(rows)},
                    {"periodTitle", periodTitle},
                    {"pointName", pointName},
                    {"fontBytes", Json::binary(std::vector<std::uint8_t>(fontBytes.begin(), fontBytes.end()))}};
    return pool.submitKeyedWorkerJob(analyticsPdfJob, BackgroundComputePriority::interactive, std::move(payload),
                                     workerJobKey(kAnalyticsPdfJobKind, std::nullopt), kAnalyticsPdfJobLabel);
}

}  // namespace nurv
