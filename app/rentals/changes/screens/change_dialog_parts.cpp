/*
 * Supplies the scroll area, text line and money text from which the change dialogs are built. The
 * growing variant of the area reports its content's height for a given width, which lets a dialog
 * fit wrapped text before it has to scroll.
 */
#include "rentals/changes/screens/change_dialog_parts.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

class ContentHeightScrollArea final : public QScrollArea {
public:
    // The content's height at the width the dialog gives: the dialog's layout
    // asks for it, so wrapped texts are measured at their real width.
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    // The frame is taken off the width before measuring and added back to the height: at width 400
    // with a 1 px frame the content is measured at 398 and 2 px are added. Content without
    // height-for-width falls back to its size hint.
    int heightForWidth(int width) const override {
        const QWidget* content = widget();
        if (content == nullptr) return QScrollArea::heightForWidth(width);
        const int inner = std::max(0, width - 2 * frameWidth());
        const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
        return height + 2 * frameWidth();
    }
    QSize sizeHint() const override {
        const QSize plain = QScrollArea::sizeHint();
        if (widget() == nullptr) return plain;
        // Uses the current width when there is one, otherwise the default hint's, so width and
        // height describe the same layout.
        return {plain.width(), heightForWidth(width() > 0 ? width() : plain.width())};
    }
    // It may still be squeezed below that and then scrolls.
    QSize minimumSizeHint() const override { return QScrollArea::minimumSizeHint(); }
};

}  // namespace

QScrollArea* changeDialogScrollArea(const QString& name, QVBoxLayout*& column, bool growsWithContent) {
    QScrollArea* area = growsWithContent ? new ContentHeightScrollArea : new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, long lines have to
    // wrap.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content lies on the dialog's surface, not on a panel of its own.
    area->setStyleSheet(QStringLiteral("QScrollArea, QWidget#%1-content { background: transparent; }").arg(name));
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(name + QStringLiteral("-content"));
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    // The area takes ownership of the content, and with it the layout returned through column. Qt
    // needs that layout in place before this call.
    area->setWidget(content);
    return area;
}

QLabel* changeDialogTextLine(const QString& text, const QString& name, bool muted, bool bold) {
    const AppColors& colors = currentAppColors();
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Names and other data are shown literally, even when they contain something like a tag.
    label->setTextFormat(Qt::PlainText);
    // The colour is written into the style when the label is made, so a later theme change does
    // not reach it by itself.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2")
                             .arg((muted ? colors.textSecondary : colors.text).name(),
                                  bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return label;
}

QString changeDialogMoney(Money amount) { return toQString(formatRublesExact(amount)); }

}  // namespace nurv
