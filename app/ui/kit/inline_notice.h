#pragma once
// A one-line notice inside a screen: an icon and a text on a tinted strip,
// green for a positive state, muted for a neutral one.

#include <QFrame>
#include <QIcon>
#include <QString>

class QLabel;

namespace nurv {

enum class InlineNoticeTone { positive, neutral };

class InlineNotice : public QFrame {
    Q_OBJECT
public:
    InlineNotice(InlineNoticeTone tone, const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    InlineNoticeTone tone() const { return tone_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InlineNoticeTone tone_;
    QLabel* text_;
};

}  // namespace nurv
