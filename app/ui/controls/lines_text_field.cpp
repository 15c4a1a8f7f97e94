#include "ui/controls/lines_text_field.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace nurv {

LinesTextField::LinesTextField(int minimumLines, int maximumLines, int maximumLength, QWidget* parent)
    : QPlainTextEdit(parent),
      minimumLines_(std::max(1, minimumLines)),
      maximumLines_(std::max(minimumLines_, maximumLines)),
      maximumLength_(maximumLength) {
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        clipToMaximumLength();
        fitToText();
    });
    fitToText();
}

void LinesTextField::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LinesTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text into another number of lines.
    fitToText();
}

void LinesTextField::clipToMaximumLength() {
    if (maximumLength_ <= 0) return;
    const QString text = toPlainText();
    if (text.size() <= maximumLength_) return;
    const QSignalBlocker blocker(this);
    setPlainText(text.left(maximumLength_));
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

// The height of the lines the text takes (wrapped lines counted), kept
// between the minimum and the maximum.
void LinesTextField::fitToText() {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines += std::max(1, block.lineCount());
    }
    lines = std::clamp(lines, minimumLines_, maximumLines_);
    const QMargins margins = contentsMargins();
    const int frame = 2 * frameWidth() + margins.top() + margins.bottom();
    const int height =
        static_cast<int>(std::ceil(fontMetrics().lineSpacing() * lines + 2 * document()->documentMargin())) + frame;
    if (this->height() != height) setFixedHeight(height);
}

}  // namespace nurv
