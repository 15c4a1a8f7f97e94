#include "partners/screens/panels/partner_card_text.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace nurv {

PartnerCardText::PartnerCardText(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

int PartnerCardText::heightForWidth(int width) const {
    // Rich text, a margin, an indent or a mnemonic the label lays out its
    // own way.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    if (!plain || margin() != 0 || indent() > 0 || buddy() != nullptr) return QLabel::heightForWidth(width);
    if (unwrappedFrom_ < 0 || measuredText_ != text()) {
        measuredText_ = text();
        const QFontMetrics metrics = fontMetrics();
        const int flags = static_cast<int>(alignment() & ~(Qt::AlignVCenter | Qt::AlignBottom)) | Qt::TextExpandTabs;
        const int lineWidth =
            metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), flags, text()).width();
        const QMargins margins = contentsMargins();
        // A few pixels over the widest line: a glyph's overhang at a line's
        // end never decides a wrap here.
        unwrappedFrom_ = lineWidth + margins.left() + margins.right() + std::max(2, metrics.horizontalAdvance(' '));
        unwrappedHeight_ = QLabel::heightForWidth(QWIDGETSIZE_MAX);
    }
    if (width >= unwrappedFrom_) return unwrappedHeight_;
    return QLabel::heightForWidth(width);
}

void PartnerCardText::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            unwrappedFrom_ = -1;
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

}  // namespace nurv
