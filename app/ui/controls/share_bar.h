#pragma once
// A thin two-part bar of a share in percent: `primary` for the share,
// `border` for the rest.

#include <QWidget>

namespace nurv {

struct ShareBarWeights {
    int share = 0;  // 0: no share part
    int rest = 0;   // 0: no rest part
};

// v = share within 0..100, r = 100 - v; each present part weighs
// round(10 · part) limited to 1..1000. Bad input (NaN) counts as 0.
ShareBarWeights shareBarWeights(double sharePercent);

class ShareBar : public QWidget {
    Q_OBJECT
public:
    explicit ShareBar(double sharePercent, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {160, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShareBarWeights weights_;
};

}  // namespace nurv
