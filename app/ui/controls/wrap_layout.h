#pragma once
// A layout that places its items in rows and wraps to a new row when the
// width runs out; rows are aligned to the start or to the end.

#include <QLayout>
#include <QList>

namespace nurv {

class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, int spacing = 8, bool alignEnd = false);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    // Items lower than their row sit in its middle instead of at its top.
    void setRowsCentred(bool centred) { centred_ = centred; }

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
    bool alignEnd_;
    bool centred_ = false;
};

}  // namespace nurv
