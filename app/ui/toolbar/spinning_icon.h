#pragma once
// An icon that keeps turning (one turn in 850 ms) for as long as it is
// shown; busy buttons wear it.

#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

namespace nurv {

inline constexpr int kSpinningIconPeriodMs = 850;

class SpinningIcon : public QWidget {
    Q_OBJECT
public:
    explicit SpinningIcon(QIcon icon, int size = 18, QWidget* parent = nullptr);

    double angle() const;
    bool spinning() const { return rotation_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QIcon icon_;
    int size_;
    QVariantAnimation rotation_;
};

}  // namespace nurv
