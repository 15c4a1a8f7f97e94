#include "ui/kit/measured_label.h"

#include <QEvent>

namespace nurv {

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

MeasuredLabel::Measured MeasuredLabel::current() const {
    return Measured{text(), margin(), indent(), wordWrap(), textFormat()};
}

void MeasuredLabel::forgetAnswers() const {
    answers_.fill(Answer{});
    nextAnswer_ = 0;
    measured_ = current();
}

int MeasuredLabel::heightForWidth(int width) const {
    if (!(measured_ == current())) forgetAnswers();
    for (const Answer& answer : answers_)
        if (answer.width == width) return answer.height;
    const int height = QLabel::heightForWidth(width);
    answers_[nextAnswer_] = Answer{width, height};
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    return height;
}

void MeasuredLabel::changeEvent(QEvent* event) {
    // A new font, style or frame lays the text out anew.
    switch (event->type()) {
        case QEvent::FontChange:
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
