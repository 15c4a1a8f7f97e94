/*
 * Paints the rows of a list or table, measures them and answers hover requests with the text that
 * did not fit. Painting and hovering fetch the row from the model and take their boxes from the
 * same geometry functions, so a hint belongs to the cell that was drawn under the pointer. Text is
 * wrapped by cellLines; painting keeps the result in a cache, while hints and the searches for cut
 * text lay it out afresh. Those searches and the measuring functions need only a row, a rectangle
 * and a font, not a delegate.
 */
#include "ui/kit/data_list_delegate.h"

#include "ui/kit/data_list_model.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/theme_restyle.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Taken off both sides of a table cell before its text is laid out, when painting, hovering and
// searching for cut text alike; dataListCellWidth adds it back twice. A different inset in one of
// them would make hints disagree with what is drawn.
constexpr int kCellPadding = 8;
constexpr int kHoverHintMs = 12000;

const DataListRow* rowOf(const QModelIndex& index) {
    // An index of another model, a proxy's for instance, gives null here. Callers must check:
    // paint then draws nothing, sizeHint falls back to the base class and helpEvent declines.
    const auto* model = qobject_cast<const DataListModel*>(index.model());
    return model != nullptr ? model->rowAt(index.row()) : nullptr;
}

QFont sized(QFont font, int px, bool bold) {
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

void paintChip(QPainter* p, const RowValueChip& chip, const QRect& box, Qt::Alignment alignment, const QFont& base) {
    const ChipColors colors = rowValueChipColors(chip);
    const QFont font = sized(base, 12, true);
    const QFontMetrics fm(font);
    const QString text = rowValueChipText(chip);
    // The chip adds 24 px to its text, but the text is drawn 8 px in from either side: a text of
    // 60 px makes a chip of 84 with room for 68. cutCellText, collectCutWords, trailingChipWidth
    // and dataListCellWidth repeat parts of this rule and must change with it.
    const int width = std::min({kRowValueChipMaxWidth, fm.horizontalAdvance(text) + 24, box.width()});
    // QRect::right() is the last pixel inside, hence the 1: in a box from 100 to 299 a chip of 84
    // starts at 216 and ends at 299.
    const int x = (alignment & Qt::AlignRight) ? box.right() - width + 1 : box.left();
    const QRect r(x, box.center().y() - kRowValueChipHeight / 2, width, kRowValueChipHeight);
    p->setPen(Qt::NoPen);
    p->setBrush(colors.background);
    p->drawRoundedRect(r, 14, 14);
    p->setPen(colors.text);
    p->setFont(font);
    p->drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, r.width() - 16));
}

// Draws lines of one font from `top` down, each one line high.
int drawLines(QPainter* p, const QStringList& lines, const QFontMetrics& fm, int left, int top, int width,
              Qt::Alignment horizontal) {
    for (const QString& line : lines) {
        p->drawText(QRect(left, top, width, fm.height()), horizontal | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += fm.height();
    }
    return top;
}

// The lines a cell's text takes in its box, each no wider than the box (a
// longer one cut with an ellipsis), and their fonts: the title, then the
// subtitle under it with what is left of the height (at least one line).
struct CellLines {
    QFont titleFont;
    QStringList title;
    QFont subtitleFont;
    // Empty when the title stands alone. paintContent chooses its drawing by this, not by whether
    // the content has a subtitle.
    QStringList subtitle;
};

CellLines cellLines(const CellContent& content, const QRect& box, const QFont& base, int maxLines) {
    CellLines lines;
    const bool twoLines = content.subtitle.has_value();
    lines.titleFont = sized(base, 14, twoLines);
    lines.subtitleFont = sized(base, 12, false);
    const QFontMetrics tm(lines.titleFont);
    // A subtitle that is present but empty still makes the title bold, yet takes no height from
    // it.
    if (!twoLines || content.subtitle->isEmpty()) {
        // Whole lines only, and one even in a box lower than a line.
        const int fitting = std::max(1, std::min(maxLines, box.height() / std::max(1, tm.height())));
        lines.title = wrapCellText(content.text, lines.titleFont, box.width(), fitting);
        return lines;
    }
    const QFontMetrics sm(lines.subtitleFont);
    // One subtitle line and the 2 px gap are set aside before the title is wrapped. In a box 60 px
    // high with title lines of 17 and subtitle lines of 15 the title may take (60 - 2 - 15) / 17 =
    // 2 lines.
    const int titleRoom = std::max(1, (box.height() - 2 - sm.height()) / std::max(1, tm.height()));
    lines.title = wrapCellText(content.text, lines.titleFont, box.width(), std::min(maxLines, titleRoom));
    const int titleHeight = static_cast<int>(lines.title.size()) * tm.height();
    const int subtitleRoom = std::max(1, (box.height() - 2 - titleHeight) / std::max(1, sm.height()));
    // A title that wrapped leaves the subtitle one line. In the same box a title of one line
    // leaves (60 - 2 - 17) / 15 = 2, as far as maxLines allows.
    const int subtitleLines = lines.title.size() > 1 ? 1 : std::min(maxLines, subtitleRoom);
    lines.subtitle = wrapCellText(*content.subtitle, lines.subtitleFont, box.width(), subtitleLines);
    return lines;
}

// Whether the lines leave out part of the text (joined at blanks they
// differ from it).
bool linesCut(const QStringList& lines, const QString& text) {
    // Runs of blanks are collapsed on both sides, so the blanks trimmed at a line's end do not
    // count as a loss, while an ellipsis in place of text does.
    return lines.join(u' ').simplified() != text.simplified();
}

// What a cell's lines are laid out from.
struct CellLinesKey {
    // Whatever cellLines reads must be part of the key, or a changed cell would be drawn with old
    // lines. The box counts by its size alone, so equal cells in different rows share an entry;
    // colours are left out because they do not affect the wrapping.
    QString text;
    std::optional<QString> subtitle;
    QSize box;
    int maxLines = 1;
    QFont font;
    bool operator==(const CellLinesKey&) const = default;
};

size_t qHash(const CellLinesKey& key, size_t seed = 0) {
    // An absent and an empty subtitle hash alike, but the comparison keeps them apart, as it must:
    // the title is bold with one and not with the other.
    return qHashMulti(seed, key.text, key.subtitle.value_or(QString()), key.box.width(), key.box.height(), key.maxLines,
                      key.font);
}

}  // namespace

// Keeps wrapped lines between paints, so that scrolling or hovering over unchanged cells does not
// wrap their text again.
struct DataListDelegate::CellLinesCache {
    // A list shows a few screens of rows: past this many texts the kept
    // lines are dropped and laid out again as they are painted.
    static constexpr qsizetype kMostKept = 4096;
    QHash<CellLinesKey, CellLines> lines;
    // Counts layouts made, not lookups; emptying the cache does not reset it.
    int laidOut = 0;

    // The returned reference points into the hash and holds only until the next call, which may
    // insert or clear. Use it up before asking for another cell.
    const CellLines& of(const CellContent& content, const QRect& box, const QFont& base, int maxLines) {
        CellLinesKey key{content.text, content.subtitle, box.size(), maxLines, base};
        const auto found = lines.constFind(key);
        if (found != lines.constEnd()) return *found;
        // Checked after the lookup, so a full cache still serves what it holds and is emptied only
        // for a new text.
        if (lines.size() >= kMostKept) lines.clear();
        ++laidOut;
        // cellLines reads the content and not the key, so it does not matter whether the key is
        // moved from before or after the lines are made.
        return *lines.insert(std::move(key), cellLines(content, box, base, maxLines));
    }
};

namespace {

void paintContent(QPainter* p, const CellContent& content, const QRect& box, Qt::Alignment alignment, const QFont& base,
                  int maxLines, DataListDelegate::CellLinesCache& cache) {
    const AppColors& c = currentAppColors();
    // A chip stands for the whole cell: text and subtitle beside it are not drawn.
    if (content.chip) {
        paintChip(p, *content.chip, box, alignment, base);
        return;
    }
    const CellLines& lines = cache.of(content, box, base, maxLines);
    const QFontMetrics tm(lines.titleFont);
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    p->setPen(content.color.value_or(c.text));
    p->setFont(lines.titleFont);
    if (lines.subtitle.isEmpty()) {
        // A single line can leave its vertical place to the cell's alignment. Several lines are
        // stacked as a block around the box's centre instead: two lines of 17 px start 17 px above
        // it.
        if (lines.title.size() == 1) {
            p->drawText(box, alignment | Qt::TextSingleLine, lines.title.front());
            return;
        }
        const int total = static_cast<int>(lines.title.size()) * tm.height();
        drawLines(p, lines.title, tm, box.left(), box.center().y() - total / 2, box.width(), h);
        return;
    }
    const QFontMetrics sm(lines.subtitleFont);
    const int total =
        static_cast<int>(lines.title.size()) * tm.height() + 2 + static_cast<int>(lines.subtitle.size()) * sm.height();
    const int next = drawLines(p, lines.title, tm, box.left(), box.center().y() - total / 2, box.width(), h);
    p->setPen(content.subtitleColor.value_or(c.textMuted));
    p->setFont(lines.subtitleFont);
    drawLines(p, lines.subtitle, sm, box.left(), next + 2, box.width(), h);
}

// The whole text of a cell whose lines leave part of it out, else nothing.
QString cutCellText(const CellContent& content, const QRect& box, const QFont& base, int maxLines) {
    if (content.chip) {
        const QString text = rowValueChipText(*content.chip);
        const QFontMetrics fm(sized(base, 12, true));
        // The chip's width as paintChip finds it, less the 16 px at its sides. In a box of 100 px
        // a text of 100 px gets at most 84 and counts as cut.
        const int room = std::min({kRowValueChipMaxWidth, fm.horizontalAdvance(text) + 24, box.width()}) - 16;
        return fm.horizontalAdvance(text) > room ? text : QString();
    }
    const CellLines lines = cellLines(content, box, base, maxLines);
    const QString subtitle = content.subtitle.value_or(QString());
    // One cut part is enough to show both, title above subtitle, since the hint stands for the
    // whole cell.
    if (!linesCut(lines.title, content.text) && !linesCut(lines.subtitle, subtitle)) return {};
    return subtitle.trimmed().isEmpty() ? content.text : content.text + u'\n' + subtitle;
}

void paintDots(QPainter* p, const QRect& box, const QColor& color) {
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    const QPointF centre = QRectF(box).center();
    // Three dots one above another, their centres 5 px apart.
    for (int i = -1; i <= 1; ++i) p->drawEllipse(centre + QPointF(0, i * 5.0), 1.8, 1.8);
}

}  // namespace

DataListRow rowInActiveTheme(const DataListRow& row) {
    DataListRow made = row;
    const bool from = row.builtDark;
    // The mark has to change with the colours: a copy still marked for the old theme would be
    // converted a second time when painted.
    made.builtDark = currentAppColors().isDark;
    const auto fill = [from](std::optional<QColor>& color) {
        if (color) color = colorOfActiveTheme(*color, from, false);
    };
    fill(made.background);
    fill(made.selectedBackground);
    fill(made.accent);
    for (DataListCell& cell : made.cells)
        if (cell.content.color) cell.content.color = colorOfActiveTheme(*cell.content.color, from, true);
    made.leading = iconOfActiveTheme(row.leading, from, QSize(18, 18));
    return made;
}

std::vector<int> dataListColumnShares(const DataListRow& row, const QWidget* view) {
    std::vector<int> flexes;
    // A share below 1 counts as 1, so a column with flex 0 still takes part in the division.
    for (const DataListCell& cell : row.cells) flexes.push_back(std::max(1, cell.flex));
    // Stored widths need both a view to search from and a table key; without either the row's own
    // shares apply.
    const LayoutPanelScope* scope = view != nullptr && !row.tableKey.isEmpty() ? findLayoutPanelScope(view) : nullptr;
    if (scope == nullptr) return flexes;
    const std::string key = windowsTableStorageKey(row.tableKey.toStdString(), flexes);
    // One stored column is enough to take the stored widths for the whole table. With none stored,
    // the shares are returned as they are.
    for (std::size_t i = 0; i < flexes.size(); ++i)
        if (scope->findPanelWidth(windowsTableColumnPanelId(key, static_cast<int>(i))))
            return storedColumnWidths(*scope, key, flexes);
    return flexes;
}

// Callers use a rectangle's position to index row.cells, so a column that gave way must keep its
// entry, with width 0, and there may be no more widths than cells. A list row yields no
// rectangles.
std::vector<QRect> dataListCellRects(const DataListRow& row, const QRect& rowRect, const QWidget* view) {
    std::vector<QRect> rects;
    if (!row.tableMode()) return rects;
    const QRect inner = rowRect.marginsRemoved(row.extraInsets);
    const int left = inner.left() + kTableLeadingBox;
    // The edge just past the last pixel, so that right - left is a width. The actions box is taken
    // off only in rows that have actions.
    const int right = inner.right() + 1 - (row.contextActions.empty() ? 0 : kRowActionsBox);
    std::vector<int> minimums;
    std::vector<bool> givesWay;
    for (const DataListCell& cell : row.cells) {
        minimums.push_back(cell.minimumWidth);
        givesWay.push_back(cell.givesWay);
    }
    // In a row narrower than its fixed boxes the difference is negative; the columns then share 0
    // px.
    const std::vector<int> widths =
        tableColumnPixelWidths(dataListColumnShares(row, view), minimums, std::max(0, right - left), givesWay);
    int x = left;
    for (const int width : widths) {
        rects.emplace_back(x, inner.top(), width, inner.height());
        x += width;
    }
    return rects;
}

int dataListRowMinimumWidth(const DataListRow& row) {
    if (!row.tableMode()) return 0;
    int width = kTableLeadingBox + (row.contextActions.empty() ? 0 : kRowActionsBox) + row.extraInsets.left() +
                row.extraInsets.right();
    // Columns that can give way add nothing, because they may shrink to 0: minimums of 120 and 80
    // beside a yielding 60 ask for 200 px plus the fixed boxes and insets.
    for (const DataListCell& cell : row.cells)
        if (!cell.givesWay) width += std::max(0, cell.minimumWidth);
    return width;
}

// The width at which paint shows the content uncut on one line, up to the chip's own bound. A text
// 61.2 px long needs 62 + 16 = 78 px.
int dataListCellWidth(const CellContent& content, const QFont& base) {
    if (content.chip) {
        const QFontMetrics fm(sized(base, 12, true));
        return std::min(kRowValueChipMaxWidth, fm.horizontalAdvance(rowValueChipText(*content.chip)) + 24) +
               2 * kCellPadding;
    }
    // The advance rounded up: the delegate cuts a line whose exact width is
    // a fraction of a pixel wider than its box.
    const auto advance = [](const QFont& font, const QString& text) {
        return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    };
    const bool twoLines = content.subtitle.has_value();
    int width = advance(sized(base, 14, twoLines), content.text);
    if (twoLines) width = std::max(width, advance(sized(base, 12, false), *content.subtitle));
    return width + 2 * kCellPadding;
}

QRect dataListActionsRect(const DataListRow& row, const QRect& rowRect) {
    // The null rectangle tells paint and listContentRight that there is no actions box.
    if (row.contextActions.empty()) return {};
    const QRect inner = rowRect.marginsRemoved(row.extraInsets);
    if (row.tableMode()) return {inner.right() + 1 - kRowActionsBox, inner.top(), kRowActionsBox, inner.height()};
    // The 1 turns the last pixel into the edge past it: with the inner area ending at pixel 799
    // the box covers 760 to 799.
    return {inner.right() + 1 - 40, inner.top(), 40, inner.height()};
}

QStringList wrapCellText(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics fm(font);
    // A single line needs no layout. A negative width, as a very narrow row can give, is treated
    // as 0.
    if (maxLines <= 1 || width <= 0) return {fm.elidedText(text, Qt::ElideRight, std::max(0, width))};
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int rest = 0;
    // Wraps all lines but the last allowed one, which is kept for the remaining text. With two
    // lines and room for one word, "aaa bbb ccc" gives "aaa", and "bbb ccc" is then cut to fit.
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // A word wider than the line is cut too, not clipped.
        lines << fm.elidedText(text.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
        // The position of the first character not yet placed; what follows it goes into the last
        // line.
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString last = text.mid(rest).trimmed();
    // At least one line is returned even for an empty text, which lets paintContent treat a size
    // of 1 as the plain case.
    if (!last.isEmpty() || lines.isEmpty()) lines << fm.elidedText(last, Qt::ElideRight, width);
    return lines;
}

namespace {

// The width of a list row's trailing chip.
int trailingChipWidth(const RowValueChip& chip, const QFont& base) {
    const QFontMetrics fm(sized(base, 12, true));
    return std::min(kRowValueChipMaxWidth, fm.horizontalAdvance(rowValueChipText(chip)) + 24);
}

// Where a list row's content ends: before the actions box.
int listContentRight(const DataListRow& row, const QRect& rowRect) {
    const QRect actions = dataListActionsRect(row, rowRect);
    return (actions.isNull() ? rowRect.marginsRemoved(row.extraInsets).right() : actions.left()) - kCellPadding;
}

// The box of a list row's title and subtitle: after the leading box, before
// the trailing chip.
QRect listTextBox(const DataListRow& row, const QRect& rowRect, const QFont& base) {
    const QRect inner = rowRect.marginsRemoved(row.extraInsets);
    int right = listContentRight(row, rowRect);
    // Reserves the chip as paintChip will draw it and 12 px between it and the text.
    if (row.trailing) right -= trailingChipWidth(*row.trailing, base) + 12;
    const int textLeft = inner.left() + kListLeadingBox + kCellPadding;
    // Both edges are pixels inside the box, hence the 1: from 50 to 249 makes 200 px. In a very
    // narrow row the width can turn negative, which wrapCellText takes as no room.
    return {textLeft, inner.top(), right - textLeft + 1, inner.height()};
}

bool hasDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// A text that is a figure as a whole: digits and signs, no letter (a date
// with its time, an amount with its sign, a phone number).
bool isFigure(const QString& text) {
    // "12.05 14:30" is a figure; "5 kg" is not, because of its letters, nor is a lone "-", which
    // has no digit.
    return hasDigit(text) && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The figures of the content its box cannot hold: a chip's text (a status
// or a sum, one word or a few: cut it no longer tells), a figure its lines
// do not hold whole (a date and time cut after the date), and a word with a
// digit wider than the box.
void collectCutWords(const CellContent& content, const QRect& box, const QFont& base, int maxLines, int cell,
                     std::vector<DataListCutWord>& cut) {
    if (content.chip) {
        const QString text = rowValueChipText(*content.chip);
        const QFontMetrics fm(sized(base, 12, true));
        const int room = std::min(kRowValueChipMaxWidth, box.width()) - 16;
        // The widest chip is cut by its own bound, as every list draws it.
        if (const int needed = fm.horizontalAdvance(text); needed > room && box.width() < kRowValueChipMaxWidth)
            cut.push_back({cell, text, needed, room});
        return;
    }
    const CellLines lines = cellLines(content, box, base, maxLines);
    const auto words = [&](const QString& text, const QFont& font, const QStringList& shown) {
        const QFontMetrics fm(font);
        // A figure is judged whole and reported once; the return keeps its parts from being
        // reported again below.
        if (isFigure(text.simplified()) && linesCut(shown, text)) {
            cut.push_back({cell, text.simplified(), fm.horizontalAdvance(text.simplified()), box.width()});
            return;
        }
        // Splits at the plain space only, so an amount grouped with no-break spaces is measured as
        // one word. Words without a digit may be cut unreported.
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            if (const int needed = fm.horizontalAdvance(word); hasDigit(word) && needed > box.width())
                cut.push_back({cell, word, needed, box.width()});
    };
    words(content.text, lines.titleFont, lines.title);
    if (content.subtitle) words(*content.subtitle, lines.subtitleFont, lines.subtitle);
}

}  // namespace

std::vector<DataListCutWord> dataListCutWords(const DataListRow& row, const QRect& rowRect, const QFont& base,
                                              const QWidget* view) {
    std::vector<DataListCutWord> cut;
    if (row.tableMode()) {
        const std::vector<QRect> cells = dataListCellRects(row, rowRect, view);
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i].width() > 0)
                collectCutWords(row.cells[i].content, cells[i].adjusted(kCellPadding, 0, -kCellPadding, 0), base,
                                row.cells[i].maxLines, static_cast<int>(i), cut);
    } else {
        // A list row has no cells, so its findings carry the index -1. Only title and subtitle are
        // examined here, not the trailing chip.
        collectCutWords(CellContent{row.title, row.subtitle}, listTextBox(row, rowRect, base), base, 1, -1, cut);
    }
    return cut;
}

std::vector<DataListCutWord> dataListCutTexts(const DataListRow& row, const QRect& rowRect, const QFont& base,
                                              const QWidget* view) {
    std::vector<DataListCutWord> cut;
    if (!row.tableMode()) return cut;
    const std::vector<QRect> cells = dataListCellRects(row, rowRect, view);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const DataListCell& cell = row.cells[i];
        // A cell with a hover text of its own already explains itself, and a column that gave way
        // shows nothing to be cut.
        if (cell.content.chip || !cell.hoverText.isEmpty() || cells[i].width() == 0) continue;
        const QRect box = cells[i].adjusted(kCellPadding, 0, -kCellPadding, 0);
        const CellLines lines = cellLines(cell.content, box, base, cell.maxLines);
        // Judges the title alone; a cut subtitle adds no entry.
        if (linesCut(lines.title, cell.content.text))
            cut.push_back({static_cast<int>(i), cell.content.text.simplified(),
                           QFontMetrics(lines.titleFont).horizontalAdvance(cell.content.text.simplified()),
                           box.width()});
    }
    return cut;
}

DataListDelegate::DataListDelegate(QObject* parent)
    : QStyledItemDelegate(parent), lines_(std::make_shared<CellLinesCache>()) {}

// Stays the same when cells are repainted from the cache, and so shows whether a repaint had to
// wrap text.
int DataListDelegate::cellsLaidOut() const { return lines_->laidOut; }

void DataListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const DataListRow* row = rowOf(index);
    if (row == nullptr) return;
    const AppColors& c = currentAppColors();
    // A row built before the theme switched is drawn in the new colours.
    std::optional<DataListRow> retinted;
    if (row->builtDark != c.isDark) {
        retinted = rowInActiveTheme(*row);
        // row now points into retinted, which is declared outside this block so that it lasts
        // until painting ends.
        row = &*retinted;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    QColor fill =
        row->selected ? row->selectedBackground.value_or(c.surfaceSubtle) : row->background.value_or(c.surface);
    // Hover overrides both the selected and the row's own background, but not on a disabled row.
    if (index.row() == hoveredRow_ && row->enabled) fill = c.surfaceMuted;
    p->fillRect(r, fill);
    if (row->accent) p->fillRect(QRect(r.left(), r.top(), kRowAccentBar, r.height()), *row->accent);
    // Set after the background and accent are filled, so a disabled row fades only its content.
    p->setOpacity(row->enabled ? 1.0 : 0.5);

    const QRect inner = r.marginsRemoved(row->extraInsets);
    const int leadingWidth = row->tableMode() ? kTableLeadingBox : kListLeadingBox;
    const QRect leadingBox(inner.left(), inner.top(), leadingWidth, inner.height());
    if (!row->leading.isNull()) {
        const QRect iconRect(leadingBox.center().x() - 9, leadingBox.center().y() - 9, 18, 18);
        row->leading.paint(p, iconRect);
    }
    const QRect actions = dataListActionsRect(*row, r);
    if (row->tableMode()) {
        const std::vector<QRect> cells = dataListCellRects(*row, r, option.widget);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const DataListCell& cell = row->cells[i];
            if (cells[i].width() == 0) continue;  // a column that gave way
            paintContent(p, cell.content, cells[i].adjusted(kCellPadding, 0, -kCellPadding, 0), cell.alignment,
                         option.font, cell.maxLines, *lines_);
        }
    } else {
        if (row->trailing) {
            const int right = listContentRight(*row, r);
            // The box has the chip's greatest width, so the chip is bounded by its text and that
            // limit alone, which matches the width listTextBox left free for it.
            const QRect chipBox(right - kRowValueChipMaxWidth, inner.top(), kRowValueChipMaxWidth, inner.height());
            paintChip(p, *row->trailing, chipBox, Qt::AlignRight, option.font);
        }
        // The title is bold in list mode, with or without its subtitle.
        paintContent(p, CellContent{row->title, row->subtitle}, listTextBox(*row, r, option.font),
                     Qt::AlignLeft | Qt::AlignVCenter, option.font, 1, *lines_);
    }
    if (!actions.isNull()) paintDots(p, actions, c.textMuted);
    // Back to full strength, so the divider looks the same under disabled rows.
    p->setOpacity(1.0);
    // The divider on the row's last pixel line, filled: an antialiased line
    // of the same pixels costs the raster engine many times more.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.border);
    p->restore();
}

int dataListRowHeight(const DataListRow& row, bool standardDensity) {
    const RowHeightLimits limits = rowHeightLimits(row, standardDensity);
    // Rows take their maximum height: their content is one or two lines.
    const int extra = row.extraInsets.top() + row.extraInsets.bottom();
    // The minimum wins should the limits ever come crossed. The insets are added after rounding:
    // 45.5 with insets of 4 and 4 makes 46 + 8 = 54.
    const double height = std::max(limits.minimum, limits.maximum);
    return static_cast<int>(std::lround(height)) + extra;
}

QSize DataListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const DataListRow* row = rowOf(index);
    // Without a row there is nothing to measure.
    if (row == nullptr) return QStyledItemDelegate::sizeHint(option, index);
    // A table narrower than its columns' minimums is as wide as they are,
    // and the list scrolls it sideways.
    return {std::max(option.rect.width(), dataListRowMinimumWidth(*row)), dataListRowHeight(*row, standardDensity_)};
}

bool DataListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const DataListRow* row = rowOf(index);
    // Other help events are declined, and so left to the caller.
    if (row == nullptr || event->type() != QEvent::ToolTip) return false;
    // A cell's own hover hint, else the whole text of a cut one.
    QString hint;
    QRect area;
    if (row->tableMode()) {
        const std::vector<QRect> cells = dataListCellRects(*row, option.rect, view);
        // Finding the cell under the pointer sets area, which ends the search; a column of width 0
        // contains no point and is passed over.
        for (std::size_t i = 0; i < cells.size() && area.isNull(); ++i) {
            if (!cells[i].contains(event->pos())) continue;
            const DataListCell& cell = row->cells[i];
            area = cells[i];
            hint = cell.hoverText.trimmed();
            if (hint.isEmpty())
                hint = cutCellText(cell.content, cells[i].adjusted(kCellPadding, 0, -kCellPadding, 0), option.font,
                                   cell.maxLines);
        }
    } else if (const QRect box = listTextBox(*row, option.rect, option.font); box.contains(event->pos())) {
        area = box;
        hint = cutCellText(CellContent{row->title, row->subtitle}, box, option.font, 1);
    }
    if (!hint.isEmpty()) {
        // The tooltip is bound to the cell's area in viewport coordinates, so it goes when the
        // pointer leaves the cell and the next cell can give its own.
        QToolTip::showText(event->globalPos(), hint, view->viewport(), area, kHoverHintMs);
        return true;
    }
    // Removes a hint left from another cell when the pointer rests where nothing is cut.
    QToolTip::hideText();
    event->ignore();
    return true;
}

}  // namespace nurv
