#include "ui/controls/share_bar.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nurv {

ShareBarWeights shareBarWeights(double sharePercent) {
    const double v = std::isnan(sharePercent) ? 0.0 : std::clamp(sharePercent, 0.0, 100.0);
    const double r = std::clamp(100.0 - v, 0.0, 100.0);
    const auto weight = [](double part) { return std::clamp(static_cast<int>(std::lround(10 * part)), 1, 1000); };
    return {v > 0 ? weight(v) : 0, r > 0 ? weight(r) : 0};
}

ShareBar::ShareBar(double sharePercent, QWidget* parent) : QWidget(parent), weights_(shareBarWeights(sharePercent)) {
    setFixedHeight(8);
}

void ShareBar::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), height());
    QPainterPath pill;
    pill.addRoundedRect(bar, height() / 2.0, height() / 2.0);
    p.setClipPath(pill);
    const int total = weights_.share + weights_.rest;
    if (total == 0) return;
    const double split = bar.width() * weights_.share / total;
    p.fillRect(QRectF(0, 0, split, bar.height()), c.primary);
    p.fillRect(QRectF(split, 0, bar.width() - split, bar.height()), c.border);
}

}  // namespace nurv
