#pragma once
// A text field of a few lines: it is at least `minimumLines` high, grows with
// its text up to `maximumLines` and scrolls beyond; it keeps at most
// `maximumLength` characters; Enter (without Shift) is a submit, Shift+Enter
// a new line.

#include <QPlainTextEdit>

namespace nurv {

class LinesTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    LinesTextField(int minimumLines, int maximumLines, int maximumLength, QWidget* parent = nullptr);

    int maximumLength() const { return maximumLength_; }
    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToText();
    void clipToMaximumLength();

    int minimumLines_;
    int maximumLines_;
    int maximumLength_;
};

}  // namespace nurv
