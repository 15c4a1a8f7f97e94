#include "ui/kit/measured_label.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace nurv {

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

MeasuredLabel::Measured MeasuredLabel::current() const {
    return Measured{text(), margin(), indent(), wordWrap(), textFormat()};
}

void MeasuredLabel::forgetAnswers() const {
    answers_.fill(Answer{});
    nextAnswer_ = 0;
    unwrappedMeasured_ = false;
    measured_ = current();
}

void MeasuredLabel::measureUnwrapped() const {
    unwrappedMeasured_ = true;
    unwrappedFrom_ = -1;
    // Rich text, a margin, an indent or a mnemonic the label lays out its
    // own way.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    if (!plain || !wordWrap() || margin() != 0 || indent() > 0 || buddy() != nullptr) return;
    ++textLayouts_;
    const QFontMetrics metrics = fontMetrics();
    const int flags = static_cast<int>(alignment() & ~(Qt::AlignVCenter | Qt::AlignBottom)) | Qt::TextExpandTabs;
    const int lineWidth = metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), flags, text()).width();
    const QMargins margins = contentsMargins();
    // A few pixels over the widest line: a glyph's overhang at a line's end
    // never decides a wrap here.
    unwrappedFrom_ = lineWidth + margins.left() + margins.right() + std::max(2, metrics.horizontalAdvance(' '));
    unwrappedHeight_ = QLabel::heightForWidth(QWIDGETSIZE_MAX);
}

int MeasuredLabel::heightForWidth(int width) const {
    if (!(measured_ == current())) forgetAnswers();
    if (!unwrappedMeasured_) measureUnwrapped();
    if (unwrappedFrom_ >= 0 && width >= unwrappedFrom_) return unwrappedHeight_;
    for (const Answer& answer : answers_)
        if (answer.width == width) return answer.height;
    ++textLayouts_;
    const int height = QLabel::heightForWidth(width);
    answers_[nextAnswer_] = Answer{width, height};
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    return height;
}

void MeasuredLabel::changeEvent(QEvent* event) {
    // A new font, style or frame lays the text out anew.
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            forgetAnswers();
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

}  // namespace nurv
