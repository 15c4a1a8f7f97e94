#pragma once
// The legibility check of a rendered window: every shown text widget is
// looked up in the window's image and checked for
//   - contrast: the 1st and 99th percentile luminance of the pixels of its
//     text's box differ by 4.5:1 (3:1 for text of 18 px and more and for
//     a disabled control's);
//   - nothing cut: a button's label cut with «…» is cut; a label or button
//     that neither elides nor wraps is at
//     least as wide and high as its text needs, a word-wrapped label (a
//     table's heading among them) at least as wide as its longest word (a
//     narrower one breaks inside the word), and lies inside its shown
//     parents (up to a scroll area's viewport) and the window; a dialog's
//     push button in a scroll area is not cut by its viewport's edge;
//   - nothing cut in a control: a line's text or, empty, its placeholder (a
//     date field's date among them), a combo box's and a drop-down field's
//     choice, the connection chip's status fit the room the control draws
//     them in; a table's heading fits its section; a combo box keeps room
//     for its arrow, and a control lies inside its shown parents as a text
//     does; an item view's cell that does not elide shows its text whole, and a
//     figure (a date, an amount, a phone, a date with its time) and a chip
//     in a kit list's cell show whole, and a kit table's heading its words;
//   - the kit's controls: no combo box, push button, line or date field
//     drawn without the application's style sheet;
//   - glyphs: no emoji code point, and no glyph the fonts draw as an empty
//     box (the shaped text's glyph 0); no button's icon that is one of the
//     style's standard pixmaps (a desktop's icon, tinted or not, among the
//     application's drawn ones), no label's picture that is one, no
//     dialog's header icon that is a filled block, and no label that shows
//     a pictograph, arrow or dingbat alone in place of a drawn icon; a
//     button's icon of one colour stands out from the button's fill by 3:1;
//   - overlays: no widget placed outside its parent's layout (a floating
//     notice, a tour's card) lies over a shown text of another branch in the
//     window's top third (tabs, header, toolbar, first rows);
//   - a dialog's frame: a dialog shown as a window of its own is opaque to its
//     corners (a translucent corner shows black where no compositor blends
//     it) and draws an edge of its own that stands out from its inside (a
//     desktop without a window manager's frame gives it none);
//   - a kit list in table form: its cells begin under their headings;
//   - scrolled parts: one lies inside its parents, and none that scrolls up
//     and down lies inside another that does;
// and the image itself has more than a few colours (not blank).

#include "support/contrast_ratio.h"
#include "support/image_colours.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/elided_text.h"
#include "ui/fields/select_field.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/status/status_chips.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

namespace nurv::testing {

struct LegibilityFinding {
    QString widget;  // object name, else the class and the nearest named parent
    QString kind;  // "contrast", "cut", "outside", "native", "glyph", "icon", "covers", "blank", "misaligned", "frame"
    QString figure;  // what was measured, and the text
};

inline std::ostream& operator<<(std::ostream& out, const LegibilityFinding& finding) {
    return out << finding.kind.toStdString() << " " << finding.widget.toStdString() << ": "
               << finding.figure.toStdString();
}

namespace legibility {

inline QString nameOf(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) return widget->objectName();
    QString name = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
        if (!up->objectName().isEmpty()) return name + QStringLiteral(" in ") + up->objectName();
    return name;
}

// A channel's linear light, for each of its 256 values (taken once: a
// check reads every pixel of every text, several times).
inline const std::array<double, 256>& linearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> linear{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            linear[static_cast<std::size_t>(v)] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return linear;
    }();
    return table;
}

inline double luminance(QRgb pixel) {
    const std::array<double, 256>& linear = linearChannels();
    return 0.2126 * linear[static_cast<std::size_t>(qRed(pixel))] +
           0.7152 * linear[static_cast<std::size_t>(qGreen(pixel))] +
           0.0722 * linear[static_cast<std::size_t>(qBlue(pixel))];
}

// The contrast of the text drawn in the area: the area is narrowed to the
// box of the pixels that stand out from its most frequent colour (the text's
// background), and the ratio of the 99th to the 1st percentile luminance in
// that box is taken (the stems of small text reach their full colour in few
// pixels; the 5th percentile there is still an anti-aliased edge). 1 where nothing stands out (text in its background's
// colour), 0 for an empty area.
inline double percentileContrast(const QImage& image, QRect area) {
    area = area.intersected(image.rect());
    if (area.width() < 2 || area.height() < 2) return 0;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const double ground = luminance(background);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double l = luminance(image.pixel(x, y));
            if ((std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05) > 1.25) box |= QRect(x, y, 1, 1);
        }
    if (box.isEmpty()) return 1;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(box.width() * box.height()));
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) values.push_back(luminance(image.pixel(x, y)));
    // The two percentiles as a sort would place them.
    const auto lowAt = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 100);
    const auto highAt = values.begin() + static_cast<std::ptrdiff_t>(values.size() * 99 / 100);
    std::nth_element(values.begin(), highAt, values.end());
    std::nth_element(values.begin(), lowAt, highAt);
    const double low = *lowAt;
    const double high = *highAt;
    return (high + 0.05) / (low + 0.05);
}

// The shown text of a text widget, empty for another widget.
inline QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return QString();
        return label->text();
    }
    // The toolkit's own buttons; a button that paints itself (a window
    // control, a drawn tile) names its text for the accessibility only.
    static const QSet<QByteArray> drawnByTheStyle{"QPushButton", "QToolButton", "QCheckBox", "QRadioButton"};
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button != nullptr && drawnByTheStyle.contains(QByteArray(widget->metaObject()->className()))) {
        if (const auto* tool = qobject_cast<const QToolButton*>(widget);
            tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return QString();
        return button->text();
    }
    return QString();
}

// The words a label or button shows: a button that paints itself shows its
// text too, unless it is a tool button showing its icon alone.
inline QString shownWordsOf(const QWidget* widget) {
    if (QString text = textOf(widget); !text.isEmpty() || qobject_cast<const QLabel*>(widget) != nullptr) return text;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button == nullptr) return QString();
    if (const auto* tool = qobject_cast<const QToolButton*>(widget);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
        return QString();
    return button->text();
}

// The widget's rectangle in the window's coordinates.
inline QRect inWindow(const QWidget* widget, const QWidget& window, QRect local) {
    return QRect(widget->mapTo(&window, local.topLeft()), local.size());
}

// The part of `area` (window coordinates) its shown parents let through.
inline QRect clippedByParents(const QWidget* widget, const QWidget& window, QRect area) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        area = area.intersected(inWindow(up, window, up->rect()));
        if (up == &window) break;
    }
    return area;
}

// Where the text of the widget is drawn (widget coordinates): the label's
// text line in its contents by its alignment, the button's contents.
inline QRect textArea(const QWidget* widget, const QString& text) {
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QRect contents =
            label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        if (label->wordWrap()) return contents;
        const QSize needed = metrics.size(0, text);
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, contents)
            .intersected(contents);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    // A button's text is centred (or left-aligned for menu-like buttons): the
    // band of its text's height across the middle, inset by a few pixels.
    const QRect all = widget->rect();
    const int height = std::min(all.height(), metrics.height());
    return QRect(all.left() + 4, all.center().y() - height / 2, std::max(0, all.width() - 8), height);
}

// A code point that draws as a colour emoji where a colour font is at hand
// (Emoji_Presentation, and the variation selector asking for one).
inline bool isEmojiCodePoint(char32_t c) {
    static const QSet<char32_t> inBasicPlane{
        0x231A, 0x231B, 0x23E9, 0x23EA, 0x23EB, 0x23EC, 0x23F0, 0x23F3, 0x25FD, 0x25FE, 0x2614, 0x2615, 0x267F,
        0x2693, 0x26A1, 0x26AA, 0x26AB, 0x26BD, 0x26BE, 0x26C4, 0x26C5, 0x26CE, 0x26D4, 0x26EA, 0x26F2, 0x26F3,
        0x26F5, 0x26FA, 0x26FD, 0x2705, 0x270A, 0x270B, 0x2728, 0x274C, 0x274E, 0x2753, 0x2754, 0x2755, 0x2757,
        0x2795, 0x2796, 0x2797, 0x27B0, 0x27BF, 0x2B1B, 0x2B1C, 0x2B50, 0x2B55, 0xFE0F};
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2648 && c <= 0x2653) || inBasicPlane.contains(c);
}

// The first code point of the text that is an emoji or that the fonts draw
// as an empty box; 0 for none.
inline char32_t missingGlyph(const QString& text, const QFont& font) {
    for (const char32_t c : text.toUcs4())
        if (isEmojiCodePoint(c)) return c;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0) {
                for (const char32_t c : text.toUcs4())
                    if (c > 0x7F && !QFontMetrics(run.rawFont().familyName()).inFontUcs4(c)) return c;
                return 0xFFFD;
            }
    return 0;
}

// The widest run of the text between two of its line-break opportunities
// (a word with what clings to it), and that run.
inline std::pair<int, QString> widestWord(const QString& text, const QFontMetrics& metrics) {
    std::pair<int, QString> widest{0, QString()};
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        const QString word = text.mid(from, at - from).trimmed();
        from = at;
        if (const int width = metrics.horizontalAdvance(word); width > widest.first) widest = {width, word};
    }
    return widest;
}

// The icon's shape (its alpha) as drawn at the size.
inline QImage iconShape(const QIcon& icon, QSize size) {
    QPixmap pixmap = icon.pixmap(size, 1.0);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_Alpha8);
}

// Whether the icon has the shape of one of the style's standard pixmaps
// (tinting keeps the shape) at its own size.
inline bool isStandardStyleIcon(const QIcon& icon, QSize size, const QStyle* style) {
    const QList<QSize> own = icon.availableSizes();
    if (!own.isEmpty()) size = own.front();
    const QImage shape = iconShape(icon, size);
    if (shape.isNull()) return false;
    static QHash<const QStyle*, QHash<quint64, std::vector<QImage>>> known;
    std::vector<QImage>& standard = known[style][(quint64(size.width()) << 32) | quint64(size.height())];
    if (standard.empty())
        for (int pixmap = 0; pixmap < int(QStyle::NStandardPixmap); ++pixmap) {
            const QIcon one = style->standardIcon(static_cast<QStyle::StandardPixmap>(pixmap));
            if (one.isNull()) continue;
            const QImage drawn = iconShape(one, size);
            bool drawsSomething = false;
            for (int y = 0; y < drawn.height() && !drawsSomething; ++y)
                for (int x = 0; x < drawn.width() && !drawsSomething; ++x)
                    drawsSomething = qAlpha(drawn.pixel(x, y)) > 0;
            if (drawsSomething) standard.push_back(drawn);
        }
    return std::any_of(standard.cbegin(), standard.cend(), [&](const QImage& drawn) { return drawn == shape; });
}

// Whether the pixmap is a filled block rather than a drawn shape: nine in
// ten of its pixels or more are painted (a tinted icon that brought no
// transparency of its own fills its whole square).
inline bool isSolidPixmap(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_Alpha8);
    if (image.width() < 8 || image.height() < 8) return false;
    qint64 painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted * 10 >= qint64(image.width()) * image.height() * 9;
}

// Whether the text is a symbol standing for a picture: one character (a
// combining mark after it allowed) from the blocks of pictographs, arrows,
// technical and geometric signs and dingbats, with no letter or digit. A
// text glyph draws in whatever font the desktop has, differently or as a box
// on another one: the application draws its icons instead.
inline bool isIconGlyphCharacter(char32_t point) {
    const auto within = [point](char32_t from, char32_t to) { return point >= from && point <= to; };
    return within(0x2190, 0x21FF) ||  // arrows
           within(0x2300, 0x23FF) ||  // technical signs
           within(0x25A0, 0x27BF) ||  // geometric shapes, pictographs, dingbats
           within(0x27F0, 0x28FF) ||  // arrows, braille dots
           within(0x2900, 0x297F) ||  // arrows
           within(0x2B00, 0x2BFF) ||  // arrows and shapes
           point == 0x2139 ||         // the information sign
           point >= 0x1F000;          // pictographs beyond the first plane
}

inline bool isIconGlyphText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    const QList<uint> points = trimmed.toUcs4();
    for (std::size_t i = 1; i < std::size_t(points.size()); ++i)
        if (QChar::category(points[qsizetype(i)]) != QChar::Mark_NonSpacing) return false;
    return isIconGlyphCharacter(points.front());
}

// A text that a pictograph, arrow or dingbat opens («▦ Обзор», «✕ Закрыть»):
// a character standing for the icon a label or button draws beside its words.
inline bool opensWithIconGlyph(const QString& text) {
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && isIconGlyphCharacter(trimmed.toUcs4().front());
}

// A button's icon of one colour (a drawn glyph) that does not stand out
// from the button's fill in the image (black on a dark button: an icon made
// in the other theme's colours or left untinted), as "ink on fill (ratio)";
// empty when it reads (3:1, as a symbol), or is a picture of its own colours.
inline QString faintIcon(const QAbstractButton& button, const QImage& image, QRect place) {
    const QIcon icon = button.icon();
    if (icon.isNull() || button.iconSize().isEmpty()) return QString();
    const QIcon::Mode mode = button.isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const std::optional<QRgb> ink = monochromeIconInk(icon.pixmap(button.iconSize(), 1.0, mode).toImage());
    place = place.intersected(image.rect());
    if (!ink || place.width() < 4 || place.height() < 4) return QString();
    QHash<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb fill = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            fill = it.key();
        }
    const double a = luminance(*ink | 0xFF000000u);
    const double b = luminance(fill);
    const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    if (ratio >= 3.0) return QString();
    return QStringLiteral("icon %1 on %2 (%3:1)").arg(QColor(*ink).name(), QColor(fill).name()).arg(ratio, 0, 'f', 2);
}

// Where a widget lies, what it goes beyond, and its text.
inline QString outsideFigure(QRect whole, const QString& beyond, const QString& text) {
    return QStringLiteral("%1,%2 %3x%4 %5 \"%6\"")
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height())
        .arg(beyond, text);
}

// The widget lies in its parent outside the parent's layout (placed by hand
// over the others).
inline bool isFloating(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr || widget->isWindow()) return false;
    if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr) return false;  // viewport, bars
    if (widget->property("drawsEdgeOnly").toBool()) return false;  // a dialog's edge line hides no text
    const QLayout* layout = parent->layout();
    if (layout == nullptr) return false;
    return layout->indexOf(const_cast<QWidget*>(widget)) < 0;
}

inline bool isAncestorOf(const QWidget* up, const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget())
        if (at == up) return true;
    return false;
}

// Whether `top` is drawn over `below`: at their nearest common parent the
// branch of `top` comes later among the children.
inline bool drawnOver(const QWidget* top, const QWidget* below) {
    for (const QWidget* up = top; up != nullptr; up = up->parentWidget()) {
        const QWidget* parent = up->parentWidget();
        if (parent == nullptr || !isAncestorOf(parent, below)) continue;
        const QWidget* other = below;
        while (other->parentWidget() != parent) other = other->parentWidget();
        const QObjectList& children = parent->children();
        return children.indexOf(const_cast<QWidget*>(up)) > children.indexOf(const_cast<QWidget*>(other));
    }
    return false;
}

// Whether a style sheet on the widget's way up (the theme's on the
// content or on a dialog, a look of the kit's own) names one of the classes.
inline bool styledBySheet(const QWidget* widget, const QStringList& classes) {
    if (qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") != 0) return false;
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        const QString sheet = at->styleSheet();
        for (const QString& name : classes)
            if (sheet.contains(name)) return true;
    }
    return false;
}

// The classes a sheet names to style the control; none for another widget.
inline QStringList styledClasses(const QWidget* widget) {
    // A combo box's own drop-down is the platform's unless a sheet draws it.
    if (qobject_cast<const QComboBox*>(widget) != nullptr) return {QStringLiteral("QComboBox::drop-down")};
    if (qobject_cast<const QPushButton*>(widget) != nullptr) return {QStringLiteral("QPushButton")};
    if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        // A spin box's and an editable combo box's own line is drawn by theirs.
        if (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) != nullptr ||
            qobject_cast<const QComboBox*>(widget->parentWidget()) != nullptr)
            return {};
        return {QStringLiteral("QLineEdit")};
    }
    if (qobject_cast<const QDateEdit*>(widget) != nullptr)
        return {QStringLiteral("QDateEdit"), QStringLiteral("QDateTimeEdit"), QStringLiteral("QAbstractSpinBox")};
    return {};
}

// The text a control draws in a room of its own, that room (widget
// coordinates) and its font, and what the text is.
struct ControlText {
    QString text;
    QRect room;
    QFont font;
    QString what;
    bool elidesInRoom = false;  // drawn elided to the room: cut when the elision shortens it
};

// A line's text or, empty, its placeholder (a line being typed in scrolls
// its text; a combo box's line is measured as the combo box); a combo
// box's and a drop-down field's choice; the top bar's status. None for
// another widget.
inline std::optional<ControlText> controlText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        if (line->hasFocus() || line->echoMode() != QLineEdit::Normal ||
            qobject_cast<const QComboBox*>(widget->parentWidget()) != nullptr)
            return std::nullopt;
        const bool placeholder = line->text().isEmpty();
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth =
            line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
        QRect room = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line);
        room = room.marginsRemoved(line->textMargins());
        // The buttons of its actions stand at its sides.
        for (const QWidget* side : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!side->isVisibleTo(line) || side->isWindow()) continue;
            if (side->geometry().center().x() < line->width() / 2)
                room.setLeft(std::max(room.left(), side->geometry().right() + 1));
            else
                room.setRight(std::min(room.right(), side->geometry().left() - 1));
        }
        room.adjust(2, 0, -2, 0);  // the line's own margin
        return ControlText{placeholder ? line->placeholderText() : line->displayText(), room, line->font(),
                           placeholder ? QStringLiteral("placeholder") : QStringLiteral("text")};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        option.iconSize = combo->iconSize();
        QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        if (!combo->itemIcon(combo->currentIndex()).isNull()) room.setLeft(room.left() + combo->iconSize().width() + 4);
        const bool placeholder = combo->currentText().isEmpty();
        return ControlText{placeholder ? combo->placeholderText() : combo->currentText(), room, combo->font(),
                           placeholder ? QStringLiteral("placeholder") : QStringLiteral("choice")};
    }
    if (const auto* select = qobject_cast<const SelectField*>(widget))
        return ControlText{select->shownText(), select->shownTextBox(), select->shownTextFont(),
                           QStringLiteral("choice")};
    if (const auto* chip = qobject_cast<const ConnectionStatusChip*>(widget))
        return ControlText{chip->shownText(), chip->shownTextBox(), chip->shownTextFont(), QStringLiteral("status"),
                           true};
    return std::nullopt;
}

// The room a combo box leaves for its arrow (widget coordinates).
inline QRect comboArrow(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
}

// The cells of an item view that show in its viewport and do not elide their
// text (the view's elide mode none): each whose one-line text needs more
// than the cell gives it (its decoration and the style's margins aside), as
// "needs, has, text".
inline std::vector<QString> cutCells(const QAbstractItemView* view) {
    std::vector<QString> cut;
    const QAbstractItemModel* model = view->model();
    if (model == nullptr || view->textElideMode() != Qt::ElideNone) return cut;
    const QRect port = view->viewport()->rect();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 200); ++row)
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect cell = view->visualRect(index);
            if (!cell.intersects(port)) continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty() || text.contains(u'\n')) continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view->font());
            int room = cell.width() - 2 * margin;
            if (!index.data(Qt::DecorationRole).isNull()) room -= view->iconSize().width() + 2 * margin;
            if (const int needed = metrics.horizontalAdvance(text); room + 1 < needed)
                cut.push_back(QStringLiteral("needs %1, has %2 \"%3\"").arg(needed).arg(room).arg(text));
        }
    return cut;
}

// The headings of a table's header in its viewport that their sections
// cannot hold (the style's margins and a style sheet's font and padding
// counted), as "needs, has, heading".
inline std::vector<QString> cutHeadings(const QHeaderView* header) {
    std::vector<QString> cut;
    const QAbstractItemModel* model = header->model();
    if (model == nullptr) return cut;
    const QRect port = header->viewport()->rect();
    const bool across = header->orientation() == Qt::Horizontal;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0) continue;
        const int at = header->sectionViewportPosition(section);
        const QRect place = across ? QRect(at, 0, header->sectionSize(section), port.height())
                                   : QRect(0, at, port.width(), header->sectionSize(section));
        if (!place.intersects(port)) continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.orientation = header->orientation();
        option.text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (option.text.trimmed().isEmpty()) continue;
        const QVariant font = model->headerData(section, header->orientation(), Qt::FontRole);
        if (font.canConvert<QFont>()) option.fontMetrics = QFontMetrics(font.value<QFont>());
        const QSize needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        const int room = across ? place.width() : place.height();
        if (const int width = across ? needed.width() : needed.height(); room + 1 < width)
            cut.push_back(QStringLiteral("needs %1, has %2 \"%3\"").arg(width).arg(room).arg(option.text));
    }
    return cut;
}

// The figures of the kit's list's rows in its viewport that their cells
// cannot hold (a date, an amount, a phone shown in part), as "needs, has,
// figure".
inline std::vector<QString> cutListWords(const DataListView* view) {
    std::vector<QString> cut;
    const DataListModel* model = view->listModel();
    if (model == nullptr) return cut;
    const QRect port = view->viewport()->rect();
    for (int row = 0; row < std::min(model->rowCount(), 200); ++row) {
        const QRect rect = view->visualRect(model->index(row, 0));
        const DataListRow* shown = model->rowAt(row);
        if (shown == nullptr || !rect.intersects(port)) continue;
        for (const DataListCutWord& word : dataListCutWords(*shown, rect, view->font(), view))
            cut.push_back(QStringLiteral("needs %1, has %2 \"%3\"").arg(word.needed).arg(word.room).arg(word.word));
    }
    return cut;
}

// The columns of a kit list in table form whose first row's cells do not
// begin under their headings (the header's cells "windows_table_header_cell_"
// + the rows' table key + "_" + index, the nearest) by more than 10 px (a
// cell's padding), as "heading at x, cell at x".
inline std::vector<QString> misalignedColumns(const DataListView* list, const QWidget& window) {
    std::vector<QString> off;
    const DataListModel* model = list->listModel();
    const DataListRow* row = model != nullptr && model->rowCount() > 0 ? model->rowAt(0) : nullptr;
    if (row == nullptr || !row->tableMode() || row->tableKey.isEmpty()) return off;
    // A row laid out for another width (the list lays its items out a turn
    // after a resize) is not what the window shows.
    if (list->visualRect(model->index(0, 0)).width() > list->viewport()->width() + 2) return off;
    for (int i = 0; i < static_cast<int>(row->cells.size()); ++i) {
        // The heading nearest the list (two lists may share a table's key).
        const QString name =
            QStringLiteral("windows_table_header_cell_") + row->tableKey + QStringLiteral("_") + QString::number(i);
        const QWidget* heading = nullptr;
        for (const QWidget* up = list->parentWidget(); up != nullptr && heading == nullptr; up = up->parentWidget()) {
            heading = up->findChild<const QWidget*>(name);
            if (up == &window) break;
        }
        if (heading == nullptr || !heading->isVisibleTo(&window)) continue;
        const int headingX = heading->mapTo(&window, QPoint(0, 0)).x();
        const int cellX = list->viewport()->mapTo(&window, list->cellRect(0, i).topLeft()).x();
        if (std::abs(headingX - cellX) > 10)
            off.push_back(QStringLiteral("heading \"%1\" at %2, its cells at %3")
                              .arg(textOf(heading).isEmpty() ? QString::number(i) : textOf(heading))
                              .arg(headingX)
                              .arg(cellX));
    }
    return off;
}

// What is wrong with the frame of a dialog rendered as `image`: a corner
// pixel not opaque, or an edge (the outermost pixel at the middle of a side)
// that does not stand out from the pixels a few inside (a missing edge is
// the inside's own colour; a line beside a scroll bar's track stands out
// but little); empty when sound.
inline QString frameFault(const QImage& image) {
    if (image.width() < 16 || image.height() < 16) return QString();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        if (qAlpha(image.pixel(corner)) < 255)
            return QStringLiteral("corner %1,%2 of alpha %3 (black without a compositor)")
                .arg(corner.x())
                .arg(corner.y())
                .arg(qAlpha(image.pixel(corner)));
    struct Side {
        QPoint edge;
        QPoint inside;
        const char* name;
    };
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    const Side sides[] = {{{midX, 0}, {midX, 4}, "top"},
                          {{midX, bottom}, {midX, bottom - 4}, "bottom"},
                          {{0, midY}, {4, midY}, "left"},
                          {{right, midY}, {right - 4, midY}, "right"}};
    for (const Side& side : sides) {
        const QRgb edge = image.pixel(side.edge);
        const QRgb inside = image.pixel(side.inside);
        const double ratio = (std::max(luminance(edge), luminance(inside)) + 0.05) /
                             (std::min(luminance(edge), luminance(inside)) + 0.05);
        if (ratio < 1.05)
            return QStringLiteral("no edge at the %1: %2 beside %3 (%4:1)")
                .arg(QString::fromLatin1(side.name), QColor(edge).name(), QColor(inside).name())
                .arg(ratio, 0, 'f', 2);
    }
    return QString();
}

// The page's scroll area that `area` scrolls inside, both of them moving
// their content up and down now (two scroll bars, and a wheel that moves one
// or the other by where the pointer stands): `area` grows with the page (a
// list kept to a height inside a form, and an item view, may scroll inside
// a page; what is a page of its own may not).
inline const QAbstractScrollArea* scrollingAreaAround(const QAbstractScrollArea* area) {
    const auto* inner = qobject_cast<const QScrollArea*>(area);
    if (inner == nullptr || inner->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ||
        inner->verticalScrollBar()->maximum() <= 0)
        return nullptr;
    for (const QWidget* up = area; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (up->maximumHeight() < QWIDGETSIZE_MAX) return nullptr;
        if (const auto* outer = qobject_cast<const QScrollArea*>(up->parentWidget());
            outer != nullptr && up == outer->viewport())
            return outer->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                           outer->verticalScrollBar()->maximum() > 0
                       ? outer
                       : nullptr;
    }
    return nullptr;
}

}  // namespace legibility

// The findings of the window (see above); `image` is `window` rendered at
// its top-left corner in device pixels of ratio 1.
inline std::vector<LegibilityFinding> legibilityFindings(const QWidget& window, const QImage& image) {
    using namespace legibility;
    std::vector<LegibilityFinding> found;
    if (window.isWindow() && qobject_cast<const QDialog*>(&window) != nullptr)
        if (const QString fault = frameFault(image); !fault.isEmpty())
            found.push_back({nameOf(&window), QStringLiteral("frame"), fault});
    if (looksBlank(image))
        found.push_back(
            {nameOf(&window), QStringLiteral("blank"), QStringLiteral("%1 colours").arg(distinctColours(image, 8))});
    const QRect windowRect = window.rect();
    std::vector<const QWidget*> shown;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow()) continue;
        const QRect visible = clippedByParents(widget, window, inWindow(widget, window, widget->rect()));
        if (visible.isEmpty()) continue;
        shown.push_back(widget);
    }
    // The floating widgets (notices, cards placed by hand) with where they
    // show: a text under one is not in the image to be measured.
    std::vector<std::pair<const QWidget*, QRect>> floatingOnes;
    // (A notice that lets clicks through still hides what lies under it.)
    for (const QWidget* widget : shown)
        if (isFloating(widget))
            floatingOnes.emplace_back(widget,
                                      clippedByParents(widget, window, inWindow(widget, window, widget->rect())));
    const auto underFloating = [&floatingOnes](const QWidget* widget, QRect area) {
        return std::any_of(floatingOnes.cbegin(), floatingOnes.cend(), [&](const auto& floating) {
            return floating.second.intersects(area) && !isAncestorOf(floating.first, widget) &&
                   drawnOver(floating.first, widget);
        });
    };
    for (const QWidget* widget : shown) {
        const QRect whole = inWindow(widget, window, widget->rect());
        const QString name = nameOf(widget);
        // The kit's controls.
        if (const QStringList classes = styledClasses(widget); !classes.isEmpty() && !styledBySheet(widget, classes))
            found.push_back({name, QStringLiteral("native"), QString::fromLatin1(widget->metaObject()->className())});
        // Glyphs: of every button's text too, one that paints itself included.
        const auto* anyButton = qobject_cast<const QAbstractButton*>(widget);
        const QString named = anyButton != nullptr ? anyButton->text() : textOf(widget);
        if (const char32_t missing = named.trimmed().isEmpty() ? 0 : missingGlyph(named, widget->font()))
            found.push_back(
                {name, QStringLiteral("glyph"),
                 QStringLiteral("U+%1 in \"%2\"").arg(static_cast<uint>(missing), 4, 16, QChar(u'0')).arg(named)});
        if (anyButton != nullptr && !anyButton->icon().isNull() &&
            isStandardStyleIcon(anyButton->icon(), anyButton->iconSize(), anyButton->style()))
            found.push_back({name, QStringLiteral("icon"), QStringLiteral("a standard style icon \"%1\"").arg(named)});
        // A picture beside a text is one of the application's drawn icons:
        // a style's standard pixmap is a desktop's icon among them, and a
        // dialog's header, tinted, draws one as a filled block.
        if (const auto* iconBox = qobject_cast<const QLabel*>(widget); iconBox != nullptr) {
            const QPixmap drawn = iconBox->pixmap();
            const bool header = iconBox->objectName() == QStringLiteral("branded-dialog-icon");
            if (!drawn.isNull() &&
                ((header && isSolidPixmap(drawn)) ||
                 isStandardStyleIcon(QIcon(drawn), drawn.deviceIndependentSize().toSize(), iconBox->style())))
                found.push_back({name, QStringLiteral("icon"),
                                 header ? QStringLiteral("a solid or standard style icon in a dialog's header")
                                        : QStringLiteral("a standard style icon")});
        }
        // A label or button that shows a symbol alone, or opens its words
        // with one, stands for an icon.
        if (const QString shownText = shownWordsOf(widget); opensWithIconGlyph(shownText))
            found.push_back({name, QStringLiteral("icon"),
                             isIconGlyphText(shownText)
                                 ? QStringLiteral("a text glyph \"%1\" as an icon").arg(shownText)
                                 : QStringLiteral("a text glyph before the words \"%1\"").arg(shownText)});
        // A kit list's rows draw the application's icons too, their menus'
        // entries among them.
        if (const auto* rows = qobject_cast<const DataListView*>(widget); rows != nullptr && rows->listModel())
            for (int row = 0; row < std::min(rows->listModel()->rowCount(), 200); ++row) {
                const DataListRow* shown = rows->listModel()->rowAt(row);
                if (shown == nullptr) continue;
                if (!shown->leading.isNull() && isStandardStyleIcon(shown->leading, QSize(18, 18), rows->style()))
                    found.push_back({name, QStringLiteral("icon"),
                                     QStringLiteral("a standard style icon in row \"%1\"").arg(shown->key)});
                for (const RowContextAction& action : shown->contextActions)
                    if (!action.icon.isNull() && isStandardStyleIcon(action.icon, QSize(18, 18), rows->style()))
                        found.push_back({name, QStringLiteral("icon"),
                                         QStringLiteral("a standard style icon in row \"%1\"'s menu entry \"%2\"")
                                             .arg(shown->key, action.label)});
            }
        // An empty state draws its icon itself.
        if (const auto* empty = qobject_cast<const EmptyStatePlaceholder*>(widget);
            empty != nullptr && !empty->icon().isNull() &&
            isStandardStyleIcon(empty->icon(), QSize(34, 34), empty->style()))
            found.push_back({name, QStringLiteral("icon"), QStringLiteral("a standard style icon in an empty state")});
        if (anyButton != nullptr)
            if (const QString faint = faintIcon(*anyButton, image, inWindow(widget, window, widget->rect()));
                !faint.isEmpty())
                found.push_back({name, QStringLiteral("icon"), faint + QStringLiteral(" \"%1\"").arg(named)});
        // Inside its shown parents, up to a scroll area's viewport, and the
        // window itself.
        const auto insideParents = [&](const QString& shownText) {
            for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
                if (qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) != nullptr) break;
                const QRect parentRect = up == &window ? windowRect : inWindow(up, window, up->rect());
                if (!parentRect.adjusted(-1, -1, 1, 1).contains(whole)) {
                    found.push_back({name, QStringLiteral("outside"),
                                     outsideFigure(whole,
                                                   QStringLiteral("beyond %1 %2,%3 %4x%5")
                                                       .arg(nameOf(up))
                                                       .arg(parentRect.x())
                                                       .arg(parentRect.y())
                                                       .arg(parentRect.width())
                                                       .arg(parentRect.height()),
                                                   shownText)});
                    break;
                }
                if (up == &window) break;
            }
        };
        // A scrolled part lies inside its parents too: one wider than its
        // dialog cuts its content's lines at the dialog's edge. One inside
        // another that scrolls the same way gives a wheel two things to move
        // and a page two scroll bars.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget)) {
            insideParents(QStringLiteral("(scrolled part)"));
            if (const QAbstractScrollArea* outer = scrollingAreaAround(area))
                found.push_back({name, QStringLiteral("nested"), QStringLiteral("scrolls inside ") + nameOf(outer)});
        }
        // Nothing cut in a control.
        if (const std::optional<ControlText> control = controlText(widget)) {
            const QFontMetrics metrics(control->font);
            const int needed = metrics.horizontalAdvance(control->text);
            const bool cut = control->elidesInRoom ? metrics.elidedText(control->text, Qt::ElideRight,
                                                                        control->room.width()) != control->text
                                                   : control->room.width() + 1 < needed;
            if (!control->text.trimmed().isEmpty() && cut)
                found.push_back({name, QStringLiteral("cut"),
                                 QStringLiteral("%1 needs %2, has %3 \"%4\"")
                                     .arg(control->what)
                                     .arg(needed)
                                     .arg(control->room.width())
                                     .arg(control->text)});
            if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                const QRect arrow = comboArrow(combo);
                if (arrow.width() < 8 || !combo->rect().contains(arrow))
                    found.push_back({name, QStringLiteral("cut"),
                                     QStringLiteral("arrow %1 px wide in %2 \"%3\"")
                                         .arg(arrow.intersected(combo->rect()).width())
                                         .arg(combo->width())
                                         .arg(control->text)});
            }
            insideParents(control->text);
        }
        if (const auto* list = qobject_cast<const DataListView*>(widget)) {
            for (const QString& word : cutListWords(list))
                found.push_back({name, QStringLiteral("cut"), "cell " + word});
            for (const QString& column : misalignedColumns(list, window))
                found.push_back({name, QStringLiteral("misaligned"), column});
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            for (const QString& heading : cutHeadings(header))
                found.push_back({name, QStringLiteral("cut"), "heading " + heading});
        else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            for (const QString& cell : cutCells(view)) found.push_back({name, QStringLiteral("cut"), "cell " + cell});
        // A kit table's heading shows its words whole (its column is as
        // wide as its longest word needs).
        if (const auto* heading = qobject_cast<const ElidedWordsLabel*>(widget);
            heading != nullptr && heading->objectName() == QLatin1String("windows_table_header_title") &&
            heading->text() != heading->fullText())
            found.push_back({name, QStringLiteral("cut"), "heading " + heading->fullText()});
        const QString text = textOf(widget);
        if (text.trimmed().isEmpty()) continue;
        // Nothing cut.
        const QFontMetrics metrics(widget->font());
        const auto* label = qobject_cast<const QLabel*>(widget);
        // A button's label cut with «…» (the whole words in its hint) is
        // cut, though the cut text fits the room it was cut to.
        if (label != nullptr && qobject_cast<const QAbstractButton*>(label->parentWidget()) != nullptr &&
            text.contains(QChar(0x2026)) && !label->toolTip().isEmpty() && !label->toolTip().contains(QChar(0x2026)))
            found.push_back({name, QStringLiteral("cut"),
                             QStringLiteral("button label \"%1\" of \"%2\"").arg(text, label->toolTip())});
        const bool wraps = label != nullptr && label->wordWrap();
        const bool elides = widget->property("elides").toBool();
        if (wraps && !elides) {
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
            if (const auto [width, word] = widestWord(text, metrics); room + 1 < width)
                found.push_back(
                    {name, QStringLiteral("cut"),
                     QStringLiteral("word \"%1\" needs %2, has %3 \"%4\"").arg(word).arg(width).arg(room).arg(text)});
        }
        if (!wraps && !elides) {
            const QSize needed = metrics.size(0, text);
            QSize room;
            if (label != nullptr) {
                room = label->contentsRect().size() - QSize(2 * label->margin(), 2 * label->margin());
                if (label->indent() > 0) room.rwidth() -= label->indent();
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                option.icon = button->icon();
                option.iconSize = button->iconSize();
                room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
                if (!button->icon().isNull()) room.rwidth() -= button->iconSize().width() + 4;
            } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
                room = tool->size();
                if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                    room.rwidth() -= tool->iconSize().width() + 2;
            }
            // The height of the lines as laid out, in the fonts that draw
            // them (a symbol from a fallback font has that font's height).
            if (room.isValid() && (room.width() + 1 < needed.width() || room.height() + 2 < needed.height()))
                found.push_back({name, QStringLiteral("cut"),
                                 QStringLiteral("needs %1x%2, has %3x%4 \"%5\"")
                                     .arg(needed.width())
                                     .arg(needed.height())
                                     .arg(room.width())
                                     .arg(room.height())
                                     .arg(text)});
        }
        // A dialog's push button at the end of a scroll area's content is
        // shown whole or not at all: one the viewport's edge cuts (a form's
        // actions below a scroll area too low for them) cannot be read or
        // pressed. (A list of a section, and a long form, scroll the buttons
        // of their rows past its edge.)
        if (qobject_cast<const QDialog*>(&window) != nullptr && qobject_cast<const QPushButton*>(widget) != nullptr)
            for (const QWidget* up = widget->parentWidget(); up != nullptr && up != &window; up = up->parentWidget()) {
                const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
                if (area == nullptr || up != area->viewport()) continue;
                const QRect port = inWindow(up, window, up->rect());
                const auto* scroll = qobject_cast<const QScrollArea*>(area);
                const QWidget* content = scroll != nullptr ? scroll->widget() : nullptr;
                const bool atTheEnd =
                    content == nullptr || inWindow(content, window, content->rect()).bottom() - whole.bottom() < 48;
                if (atTheEnd && port.intersects(whole) && !port.adjusted(-1, -1, 1, 1).contains(whole))
                    found.push_back(
                        {name, QStringLiteral("outside"),
                         outsideFigure(whole, QStringLiteral("cut by the viewport of ") + nameOf(area), text)});
                break;
            }
        insideParents(text);
        // Contrast. A dash or a dot alone (an empty cell) has strokes too
        // thin to reach their colour in any pixel: it is left out.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPunct() || c.isSpace(); })) continue;
        // A text scrolled past an edge with less than a line of it in sight
        // is not in the image to be measured.
        const QRect full = inWindow(widget, window, textArea(widget, text));
        const QRect area = clippedByParents(widget, window, full);
        if (area.width() < 4 || area.height() < std::min(full.height(), metrics.height()) || area.height() < 4 ||
            underFloating(widget, area))
            continue;
        const double ratio = percentileContrast(image, area);
        // Large text, a symbol standing for an icon (no letter or digit) and
        // the text of a disabled control (dimmed, yet to be read) need 3:1.
        const bool symbol = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        const double minimum =
            QFontInfo(widget->font()).pixelSize() >= 18 || symbol || !widget->isEnabled() ? 3.0 : 4.5;
        if (ratio < minimum)
            found.push_back(
                {name, QStringLiteral("contrast"), QStringLiteral("%1:1 \"%2\"").arg(ratio, 0, 'f', 2).arg(text)});
    }
    // Overlays: a floating widget over a shown text of another branch in the
    // top third of the window (the section's tabs, header, toolbar and first
    // rows; a notice at the foot of the content is where it belongs).
    const int top = window.height() / 3;
    for (const QWidget* floating : shown) {
        if (!isFloating(floating) || floating->width() < 8 || floating->height() < 8) continue;
        if (floating->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        const QRect over = clippedByParents(floating, window, inWindow(floating, window, floating->rect()));
        for (const QWidget* below : shown) {
            if (textOf(below).trimmed().isEmpty()) continue;
            if (isAncestorOf(floating, below) || isAncestorOf(below, floating)) continue;
            if (isFloating(below) || !drawnOver(floating, below)) continue;
            const QRect text = clippedByParents(below, window, inWindow(below, window, textArea(below, textOf(below))));
            if (!over.intersects(text) || text.top() >= top) continue;
            found.push_back({nameOf(floating), QStringLiteral("covers"),
                             QStringLiteral("%1 \"%2\"").arg(nameOf(below), textOf(below))});
            break;
        }
    }
    return found;
}

// The window drawn as a shown one draws it: the layouts still asked for
// (a part built on the last turn) run first, as they do before a shown
// window's paint, whose request waits behind them; then it is painted.
inline QImage renderedAsShown(QWidget& window) {
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    return window.grab().toImage();
}

// The shown controls under `root` narrower or lower than their content: a
// widget laid out by its layout that got less room than the layout's least
// (its parts then overlap or are cut at its edge, and no text of theirs may
// be left to measure). Kind "squeezed".
inline std::vector<LegibilityFinding> squeezedControls(const QWidget& root) {
    std::vector<LegibilityFinding> found;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) widgets.push_back(child);
    for (const QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || widget->layout() == nullptr) continue;
        const QSize least = widget->layout()->totalMinimumSize();
        if (widget->width() >= least.width() && widget->height() >= least.height()) continue;
        found.push_back({legibility::nameOf(widget), QStringLiteral("squeezed"),
                         QStringLiteral("%1×%2 px, its parts need %3×%4")
                             .arg(widget->width())
                             .arg(widget->height())
                             .arg(least.width())
                             .arg(least.height())});
    }
    return found;
}

// The names of the widgets the check finds an icon fault in, the window
// shown and drawn as it is now.
inline std::vector<QString> iconFindingWidgets(QWidget& window) {
    QCoreApplication::processEvents();
    const QImage image = renderedAsShown(window);
    std::vector<QString> found;
    for (const LegibilityFinding& finding : legibilityFindings(window, image))
        if (finding.kind == QLatin1String("icon")) found.push_back(finding.widget);
    return found;
}

}  // namespace nurv::testing
