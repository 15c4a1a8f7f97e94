/*
 * Paints an icon with a title and an optional hint, centred in whatever room the widget has. The
 * height picks the look: a single line with the icon beside the title when low, otherwise a column
 * of icon, title and hint. The column's lines are broken first, because their number sets the
 * total height that centres the block.
 */
#include "ui/kit/empty_state_placeholder.h"

#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kEmptyStatePlaceholderMaxColumnWidth = 360;

// Wraps `text` into at most `maxLines` lines, the last cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length is read, since that is what breaks the
        // line.
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            // The last allowed line takes all the remaining text, not just its own share, so the
            // ellipsis appears exactly when the rest does not fit. `simplified()` turns line
            // breaks in that rest into spaces.
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

// A height of 71 gives the single line, 72 to 109 the column with a small icon and one line per
// text, and 110 or more the large icon with up to two lines each. A negative height also takes the
// largest look.
EmptyStateLook emptyStateLook(int height) {
    if (height >= 0 && height < 72) return {true, 16, 1};
    if (height >= 0 && height < 110) return {false, 24, 1};
    return {false, 34, 2};
}

EmptyStatePlaceholder::EmptyStatePlaceholder(QIcon icon, QString title, QString hint, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), hint_(std::move(hint)) {}

void EmptyStatePlaceholder::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    const EmptyStateLook look = this->look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    const QFontMetrics tm(titleFont);
    if (look.singleLine) {
        // In a width of 200 with an icon of 16 the title may take 176. A title of 100 makes a
        // total of 124, so the icon starts at x = 38.
        const int textWidth = std::min(tm.horizontalAdvance(title_), std::max(0, width() - look.iconSize - 8));
        const int total = look.iconSize + 8 + textWidth;
        const int x = (width() - total) / 2;
        icon_.paint(&p, QRect(x, (height() - look.iconSize) / 2, look.iconSize, look.iconSize));
        p.setPen(c.primaryStrong);
        p.setFont(titleFont);
        p.drawText(QRect(x + look.iconSize + 8, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(title_, Qt::ElideRight, textWidth));
        return;
    }
    const int columnWidth = std::min(kEmptyStatePlaceholderMaxColumnWidth, width());
    const int left = (width() - columnWidth) / 2;
    QFont hintFont = font();
    hintFont.setPixelSize(13);
    const QFontMetrics hm(hintFont);
    const QStringList titleLines = wrapLines(title_, titleFont, columnWidth, look.maxLines);
    const QStringList hintLines =
        hint_.isEmpty() ? QStringList() : wrapLines(hint_, hintFont, columnWidth, look.maxLines);
    // Has to add up the same steps by which `y` advances below, or the block sits off centre. An
    // icon of 34, two title lines of 17 and one hint line of 16 make 34 + 8 + 34 + 4 + 16 = 96,
    // which starts at y = 27 in a height of 150.
    const int total = look.iconSize + 8 + static_cast<int>(titleLines.size()) * tm.lineSpacing() +
                      (hintLines.isEmpty() ? 0 : 4 + static_cast<int>(hintLines.size()) * hm.lineSpacing());
    // A block taller than the widget starts at the top, so the hint's end is cut before the icon
    // is.
    int y = std::max(0, (height() - total) / 2);
    icon_.paint(&p, QRect(width() / 2 - look.iconSize / 2, y, look.iconSize, look.iconSize));
    y += look.iconSize + 8;
    p.setPen(c.text);
    p.setFont(titleFont);
    for (const QString& line : titleLines) {
        p.drawText(QRect(left, y, columnWidth, tm.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += tm.lineSpacing();
    }
    y += 4;
    p.setPen(c.textMuted);
    p.setFont(hintFont);
    for (const QString& line : hintLines) {
        p.drawText(QRect(left, y, columnWidth, hm.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += hm.lineSpacing();
    }
}

}  // namespace nurv
