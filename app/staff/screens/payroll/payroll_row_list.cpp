/*
 * Draws a month's payroll as a caption line and one line per employee, painting the cells by hand.
 * PayrollRowList turns the rows into cells, puts one copy into the shared PayrollColumnGeometry
 * and gives another to the line widget. When Qt asks a line for its size or paints it, the line
 * has the geometry measured in its font, then splits its own width into column rectangles. The
 * cells of all lines must be in the geometry before the first measure, because a later one happens
 * only for another font. A click goes back to the list's owner through a callback.
 */
#include "staff/screens/payroll/payroll_row_list.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "staff/employees/staff_shared.h"
#include "staff/screens/payroll/payroll_month_view.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace nurv {

namespace {

// Caption and share of the width, from left to right. The shares add up to 4 + 3 + 9 * 2 = 25, so
// the first column gets 4/25 of the room while no column is held at its least width.
// employeeCells() must push its cells in this order and number, since a cell finds its column by
// index alone.
constexpr std::pair<const char*, int> kPayrollColumns[] = {
    {"Сотрудник", 4},  {"Точка", 3},  {"Смены", 2},  {"Ремонты", 2},       {"Запчасти", 2},
    {"Велосипеды", 2}, {"Авансы", 2}, {"Штрафы", 2}, {"Уже выплачено", 2}, {"Долг прошлых мес.", 2},
    {"К выплате", 2},
};
constexpr int kColumnCount = static_cast<int>(std::size(kPayrollColumns));
// The first two columns read from the left, the figures from the right.
constexpr int kLeftColumns = 2;
constexpr int kLineSpacing = 1;
// Relies on `total` being the last enumerator: fonts and metrics are built for the values 0 to 7
// and indexed by kind, so a kind added after it would read past their ends.
constexpr int kTextKinds = static_cast<int>(PayrollTextKind::total) + 1;

Qt::Alignment columnAlignment(int column) {
    return (column < kLeftColumns ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

// The widest word of a text that wraps, the whole text of one that does not.
int leastWidth(const QString& text, const QFontMetrics& metrics, bool wraps) {
    if (!wraps) return metrics.horizontalAdvance(text);
    int widest = 0;
    // An empty text has no words and yields 0, so it doesn't widen its column.
    for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word.toString()));
    return widest;
}

// A text that doesn't wrap is one line high whatever the width. For one that wraps, the width is
// raised to at least 1 in case the column got no room, and the very tall rectangle lets the text
// grow downwards as far as it needs.
int textHeight(const QString& text, const QFontMetrics& metrics, bool wraps, int width) {
    if (!wraps) return metrics.height();
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 2), Qt::TextWordWrap, text).height();
}

}  // namespace

// The columns' least widths over every line of the list and the fonts of
// the kinds of text, measured once in the lines' font; each line spreads its
// width over the columns by their shares.
struct PayrollColumnGeometry {
    // Copies of the cells the line widgets hold, captions included. They serve the measuring
    // alone; painting reads the widgets' own cells.
    std::vector<std::vector<PayrollRowCell>> lines;
    QFont measuredIn;
    // Counts the measures: a line's remembered height is of one of them.
    int generation = 0;
    std::array<int, kColumnCount> least{};
    std::vector<QFont> fonts;
    std::vector<QFontMetrics> metrics;

    void measure(const QFont& base) {
        // The generation test forces the first measure even when the line's font equals the
        // default-built `measuredIn`. After that the call is cheap, so the lines make it before
        // each use of the widths or metrics.
        if (generation > 0 && base == measuredIn) return;
        fonts.clear();
        metrics.clear();
        for (int kind = 0; kind < kTextKinds; ++kind) {
            fonts.push_back(payrollTextFont(static_cast<PayrollTextKind>(kind), base));
            metrics.emplace_back(fonts.back());
        }
        least.fill(0);
        // Cells past the last column are ignored. A note counts with its full length even under a
        // text that wraps, because notes are drawn on one line.
        for (const std::vector<PayrollRowCell>& line : lines)
            for (std::size_t column = 0; column < line.size() && column < least.size(); ++column) {
                const PayrollRowCell& cell = line[column];
                int width = leastWidth(cell.text, metricsOf(cell.kind), cell.wraps);
                if (!cell.note.isEmpty())
                    width = std::max(width, metricsOf(PayrollTextKind::note).horizontalAdvance(cell.note));
                least[column] = std::max(least[column], width);
            }
        measuredIn = base;
        ++generation;
    }
    // Valid only after measure() has filled the vectors, and only until it runs again, since it
    // clears them; don't keep the reference across a call that may measure.
    const QFontMetrics& metricsOf(PayrollTextKind kind) const { return metrics[static_cast<std::size_t>(kind)]; }
    const QFont& fontOf(PayrollTextKind kind) const { return fonts[static_cast<std::size_t>(kind)]; }

    // The columns' widths in `room`: by their shares, none below its least
    // width (a column held at its least gives the rest to the others).
    std::array<int, kColumnCount> widths(int room) const {
        // Example with 1000 pixels and 25 shares: a column of share 2 gets 80. If the last one
        // needs 100 it is held, and the next pass divides the other 900 by 23 shares, giving 156,
        // 117 and eight times 78. Integer division leaves 3 pixels unused at the right. Each
        // further pass holds at least one more column, so the loop ends.
        std::array<int, kColumnCount> result{};
        std::array<bool, kColumnCount> held{};
        for (bool again = true; again;) {
            again = false;
            int free = room;
            int shares = 0;
            for (int i = 0; i < kColumnCount; ++i) {
                if (held[i])
                    free -= least[i];
                else
                    shares += kPayrollColumns[i].second;
            }
            // With all columns held nothing is left to share out, and this also avoids dividing by
            // zero. The widths then add up to more than `room` if the line is narrower than its
            // minimum.
            if (shares == 0) break;
            for (int i = 0; i < kColumnCount; ++i) {
                if (held[i]) continue;
                const int share = std::max(0, free) * kPayrollColumns[i].second / shares;
                if (share < least[i]) {
                    held[i] = true;
                    again = true;
                }
                result[i] = share;
            }
        }
        // A column held in some pass still has that pass's too small share in `result`; its least
        // width replaces it here.
        for (int i = 0; i < kColumnCount; ++i)
            if (held[i]) result[i] = least[i];
        return result;
    }
};

// Reads the theme at each call, so a line painted after a theme switch gets the new colours
// without being rebuilt.
QColor payrollTextColor(PayrollTextKind kind) {
    const AppColors& c = currentAppColors();
    switch (kind) {
        case PayrollTextKind::caption:
        case PayrollTextKind::note:
        case PayrollTextKind::quiet:
            return c.textSecondary;
        case PayrollTextKind::danger:
            return c.danger;
        case PayrollTextKind::debt:
            return c.warning;
        case PayrollTextKind::name:
        case PayrollTextKind::plain:
        case PayrollTextKind::total:
            break;
    }
    return c.text;
}

// Changes only what sets the kind apart from `base`. Captions and notes have a fixed size of 12
// pixels, so a larger list font doesn't enlarge them; the other kinds follow it.
QFont payrollTextFont(PayrollTextKind kind, const QFont& base) {
    QFont font = base;
    switch (kind) {
        case PayrollTextKind::caption:
            font.setWeight(QFont::Bold);
            font.setPixelSize(12);
            break;
        case PayrollTextKind::note:
            font.setPixelSize(12);
            break;
        case PayrollTextKind::name:
        case PayrollTextKind::debt:
            font.setWeight(QFont::DemiBold);
            break;
        case PayrollTextKind::total:
            font.setWeight(QFont::Bold);
            break;
        case PayrollTextKind::plain:
        case PayrollTextKind::quiet:
        case PayrollTextKind::danger:
            break;
    }
    return font;
}

PayrollRowLine::PayrollRowLine(std::vector<PayrollRowCell> cells, std::shared_ptr<PayrollColumnGeometry> columns,
                               std::function<void()> tap, QWidget* parent)
    : QFrame(parent), cells_(std::move(cells)), columns_(std::move(columns)), tap_(std::move(tap)) {
    if (tap_) setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The cells are no widgets that a screen reader could visit, so the line's name carries them
    // all: a note follows its text after a comma, and cells are parted by semicolons.
    QStringList read;
    for (const PayrollRowCell& cell : cells_)
        read << (cell.note.isEmpty() ? cell.text : cell.text + QStringLiteral(", ") + cell.note);
    setAccessibleName(read.join(QStringLiteral("; ")));
}

// Returns the first match as a pointer into this line's cells, so it lives no longer than the
// line. Most cells have an empty key, and asking for an empty key yields the first of those.
const PayrollRowCell* PayrollRowLine::cell(const QString& key) const {
    for (const PayrollRowCell& cell : cells_)
        if (cell.key == key) return &cell;
    return nullptr;
}

QRect PayrollRowLine::cellRect(const QString& key) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].key == key) return cellRectAt(static_cast<int>(i));
    return {};
}

QRect PayrollRowLine::cellRectAt(int index) const {
    const std::vector<QRect> rects = columnRects(width(), height());
    if (index < 0 || index >= static_cast<int>(std::min(cells_.size(), rects.size()))) return {};
    return rects[static_cast<std::size_t>(index)];
}

namespace {

// The margins of a line around its cells, and the room between cells.
constexpr QMargins kLineMargins(12, 8, 12, 8);
// The side margins equal those of an employee's line. If they differed, the captions would get
// another starting point and another room to divide, and would no longer stand over their figures.
constexpr QMargins kCaptionMargins(12, 6, 12, 6);

// A negative metric means that the style has no single spacing and decides by the kinds of the
// neighbours. Two labels are asked about then, and 6 pixels remain as the last resort.
int cellSpacing(const QWidget* widget) {
    const int spacing = widget->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, widget);
    if (spacing >= 0) return spacing;
    const int between =
        widget->style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::Label, Qt::Horizontal, nullptr, widget);
    return between >= 0 ? between : 6;
}

}  // namespace

// Splits a line of the given size into one rectangle per column. With 6-pixel gaps and no frame
// margins, a width of 1084 loses 24 to the side margins and 10 * 6 to the gaps, which leaves 1000
// for the columns. heightForWidth() passes a height of 0 and reads nothing but the widths.
std::vector<QRect> PayrollRowLine::columnRects(int width, int height) const {
    columns_->measure(font());
    const bool caption = !tap_;
    const QMargins margins = caption ? kCaptionMargins : kLineMargins;
    const QRect inner = QRect(0, 0, width, height).marginsRemoved(contentsMargins()).marginsRemoved(margins);
    const int spacing = cellSpacing(this);
    const std::array<int, kColumnCount> widths = columns_->widths(inner.width() - spacing * (kColumnCount - 1));
    std::vector<QRect> rects;
    int x = inner.left();
    for (int i = 0; i < kColumnCount; ++i) {
        rects.emplace_back(x, inner.top(), widths[i], inner.height());
        x += widths[i] + spacing;
    }
    return rects;
}

// Needs a measured geometry, which the callers see to through columnRects(). The note adds one
// line of its font and a 1-pixel gap.
int PayrollRowLine::cellHeight(const PayrollRowCell& cell, int width) const {
    int height = textHeight(cell.text, columns_->metricsOf(cell.kind), cell.wraps, width);
    if (!cell.note.isEmpty()) height += kLineSpacing + columns_->metricsOf(PayrollTextKind::note).height();
    return height;
}

int PayrollRowLine::heightForWidth(int width) const {
    columns_->measure(font());
    // Measuring comes first so that the generation compared here is current: after a font change
    // the number differs and the remembered height is dropped, even for the same width.
    if (measuredWidth_ == width && measuredGeneration_ == columns_->generation) return measuredHeight_;
    const std::vector<QRect> rects = columnRects(width, 0);
    int tallest = 0;
    for (std::size_t i = 0; i < cells_.size() && i < rects.size(); ++i)
        tallest = std::max(tallest, cellHeight(cells_[i], rects[i].width()));
    const QMargins margins = tap_ ? kLineMargins : kCaptionMargins;
    const QMargins frame = contentsMargins();
    measuredWidth_ = width;
    measuredGeneration_ = columns_->generation;
    measuredHeight_ = tallest + margins.top() + margins.bottom() + frame.top() + frame.bottom();
    return measuredHeight_;
}

// The width at which no column has to go below its least: these widths, the gaps between them and
// the margins. A list in a scroll area can't be squeezed narrower than this.
QSize PayrollRowLine::minimumSizeHint() const {
    columns_->measure(font());
    int width = cellSpacing(this) * (kColumnCount - 1);
    for (const int least : columns_->least) width += least;
    const QMargins margins = tap_ ? kLineMargins : kCaptionMargins;
    const QMargins frame = contentsMargins();
    width += margins.left() + margins.right() + frame.left() + frame.right();
    return {width, heightForWidth(width)};
}

// Wrapped text gets lower as the line gets wider, so the height is taken for the width the line
// has now, or for the least width while it is narrower than that.
QSize PayrollRowLine::sizeHint() const {
    const QSize least = minimumSizeHint();
    return {least.width(), heightForWidth(std::max(least.width(), width()))};
}

void PayrollRowLine::paintEvent(QPaintEvent* event) {
    // The frame goes first so that its background and border lie under the texts.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const std::vector<QRect> rects = columnRects(width(), height());
    for (std::size_t i = 0; i < cells_.size() && i < rects.size(); ++i) {
        const PayrollRowCell& cell = cells_[i];
        const Qt::Alignment alignment = columnAlignment(static_cast<int>(i));
        const QRect area = rects[i];
        // A cell lower than its line is centred as one block, text and note together: 31 pixels in
        // an area of 40 start 4 below its top.
        const int wanted = cellHeight(cell, area.width());
        const QRect block(area.left(), area.top() + (area.height() - wanted) / 2, area.width(), wanted);
        const int firstHeight = textHeight(cell.text, columns_->metricsOf(cell.kind), cell.wraps, area.width());
        painter.setFont(columns_->fontOf(cell.kind));
        painter.setPen(payrollTextColor(cell.kind));
        const int flags = static_cast<int>(alignment) | (cell.wraps ? Qt::TextWordWrap : 0);
        painter.drawText(QRect(block.left(), block.top(), block.width(), firstHeight), flags, cell.text);
        if (cell.note.isEmpty()) continue;
        painter.setFont(columns_->fontOf(PayrollTextKind::note));
        painter.setPen(payrollTextColor(PayrollTextKind::note));
        const int top = block.top() + firstHeight + kLineSpacing;
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added to get the
        // height left for the note.
        painter.drawText(QRect(block.left(), top, block.width(), block.bottom() + 1 - top), static_cast<int>(alignment),
                         cell.note);
    }
}

void PayrollRowLine::mouseReleaseEvent(QMouseEvent* event) {
    // The line must survive its own tap, because the base class still handles the event
    // afterwards. A tap that replaces the list has to put that off, as
    // PayrollScreenView::refresh() does.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && tap_) tap_();
    QFrame::mouseReleaseEvent(event);
}

namespace {

// Captions may wrap, so the longest word rather than the whole caption sets a column's least
// width.
std::vector<PayrollRowCell> captionCells() {
    std::vector<PayrollRowCell> cells;
    for (const auto& [text, share] : kPayrollColumns)
        cells.push_back({QString(), QString::fromUtf8(text), PayrollTextKind::caption, QString(), true});
    return cells;
}

// Builds an employee's cells in the order of kPayrollColumns. The amounts don't wrap, so the
// longest amount of the month bounds its column from below. A blank phone gives an empty note and
// thus a cell of one line.
std::vector<PayrollRowCell> employeeCells(const PayrollEmployeeRow& row) {
    using Kind = PayrollTextKind;
    std::vector<PayrollRowCell> cells;
    cells.push_back(
        {QString(), toQString(employeeDisplayName(row.employee)), Kind::name, toQString(trimText(row.employee.phone))});
    cells.push_back({QString(), toQString(row.pointsText), Kind::plain, QString(), true});
    cells.push_back({QString(), payrollRubles(row.shiftsAmount), Kind::plain,
                     QString::fromStdString(russianCount(payrollShiftDays(row), "смена", "смены", "смен"))});
    const std::pair<Money, Kind> figures[] = {{row.repairBonus, Kind::plain}, {row.partsBonus, Kind::plain},
                                              {row.bikeBonus, Kind::plain},   {row.advances, Kind::plain},
                                              {row.penalties, Kind::danger},  {row.paidOut, Kind::plain}};
    for (const auto& [amount, kind] : figures) cells.push_back({QString(), payrollRubles(amount), kind});
    const Money debts = earlierDebtsSum(row);
    // With a positive debt the last cell shows the total to pay and its note the part for this
    // month. Otherwise a dash stands for the debt and the month's amount needs no note.
    if (debts.isPositive()) {
        cells.push_back({QStringLiteral("debts"), payrollRubles(debts), Kind::debt});
        cells.push_back({QStringLiteral("to-pay"), payrollRubles(payrollRowTotalToPay(row)), Kind::total,
                         QStringLiteral("за месяц ") + payrollRubles(payrollRowPayable(row))});
    } else {
        cells.push_back({QStringLiteral("debts"), QStringLiteral("—"), Kind::quiet});
        cells.push_back({QStringLiteral("to-pay"), payrollRubles(payrollRowPayable(row)), Kind::total});
    }
    return cells;
}

}  // namespace

PayrollRowList::PayrollRowList(const std::vector<PayrollEmployeeRow>& rows,
                               std::optional<std::int64_t> selectedEmployeeId,
                               std::function<void(const PayrollEmployeeRow&)> select, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("payroll-row-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto columns = std::make_shared<PayrollColumnGeometry>();
    columns->lines.reserve(rows.size() + 1);
    columns->lines.push_back(captionCells());
    auto* header = new PayrollRowLine(columns->lines.back(), columns, {});
    header->setObjectName(QStringLiteral("payroll-row-header"));
    layout->addWidget(header);
    for (const PayrollEmployeeRow& row : rows) {
        columns->lines.push_back(employeeCells(row));
        // The row is captured by copy, so the line can be clicked after the vector given to the
        // constructor is gone.
        auto* line = new PayrollRowLine(columns->lines.back(), columns, [select, row] {
            if (select) select(row);
        });
        line->setObjectName(QStringLiteral("payroll-row-%1").arg(row.employee.id));
        const bool selected = selectedEmployeeId && *selectedEmployeeId == row.employee.id;
        // Set before the line joins the list: a style sheet that selects on a dynamic property
        // reads it when the widget is polished, and a later change would need another polish.
        line->setProperty("payrollRow", selected ? QStringLiteral("selected") : QStringLiteral("plain"));
        layout->addWidget(line);
    }
    // Takes up the spare height, so that a short list stays at the top instead of stretching its
    // lines.
    layout->addStretch(1);
}

}  // namespace nurv
