/*
 * Keeps the whole text in full_ and puts a cut form of it into the widget's own text, so text()
 * may hold less than fullText(). Each cut starts again from full_, which lets the words return
 * when the widget widens. Resizing drives the cutting, and the word-wrapped label and the button
 * also cut again on a font change.
 */
#include "ui/controls/elided_text.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace nurv {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setMinimumWidth(0);
    // Ignored lets the layout squeeze the label below its text's width, so changing the text does
    // not push the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
    setText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width())));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
    QLabel::resizeEvent(event);
}

ElidedWordsLabel::ElidedWordsLabel(const QString& text, QWidget* parent) : QLabel(text, parent), full_(text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QSize ElidedWordsLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Measures full_ and not the shown text; otherwise a label once cut would ask only for its cut
    // width.
    return {fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize ElidedWordsLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedWordsLabel::resizeEvent(QResizeEvent* event) {
    fitWords();
    QLabel::resizeEvent(event);
}

void ElidedWordsLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitWords();
}

void ElidedWordsLabel::fitWords() {
    const int room = contentsRect().width() - 2 * margin();
    // Before a layout gives it width, the label keeps its present text.
    if (room <= 0) return;
    const QFontMetrics metrics = fontMetrics();
    QStringList words = full_.split(u' ');
    // With room for 40 pixels, a word of 55 is cut and one of 30 stays whole.
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > room) word = metrics.elidedText(word, Qt::ElideRight, room);
    const QString shown = words.join(u' ');
    setToolTip(shown != full_ ? full_ : QString());
    // Setting a text can ask for a new layout and so another resize; skipping an equal text ends
    // that round.
    if (shown != text()) setText(shown);
}

ElidedTextButton::ElidedTextButton(const QString& text, QWidget* parent) : QPushButton(text, parent), full_(text) {
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
    setAccessibleName(text);
}

void ElidedTextButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedTextButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A new style can change the frame, and with it the room for the text.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedTextButton::elide() {
    // The room the button's style leaves for the label inside its frame.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, label.width()));
    if (shown != text()) setText(shown);
}

}  // namespace nurv
