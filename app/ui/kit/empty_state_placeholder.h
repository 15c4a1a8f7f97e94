#pragma once
// What a list shows when it has nothing: one line in a short slot, a small
// column below 110 px, the full column otherwise.

#include <QIcon>
#include <QString>
#include <QWidget>

namespace nurv {

struct EmptyStateLook {
    bool singleLine = false;
    int iconSize = 34;
    int maxLines = 2;
};

// The look for a slot of `height` px (negative: unbounded, counts as tall).
EmptyStateLook emptyStateLook(int height);

class EmptyStatePlaceholder : public QWidget {
    Q_OBJECT
public:
    EmptyStatePlaceholder(QIcon icon, QString title, QString hint, QWidget* parent = nullptr);

    EmptyStateLook look() const { return emptyStateLook(height()); }
    const QIcon& icon() const { return icon_; }
    QSize sizeHint() const override { return {360, 140}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    QString title_;
    QString hint_;
};

}  // namespace nurv
