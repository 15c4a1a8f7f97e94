#include "ui/records/rental_history_line.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

namespace nurv {

namespace {

std::string twoDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

QPixmap lineIcon(bool open, const QColor& color) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (open) {  // a bicycle
        p.drawEllipse(QPointF(9, 23), 6, 6);
        p.drawEllipse(QPointF(27, 23), 6, 6);
        p.drawPolyline(QPolygonF({QPointF(9, 23), QPointF(15, 12), QPointF(24, 12), QPointF(27, 23)}));
        p.drawLine(QPointF(15, 12), QPointF(19, 23));
    } else {  // a clock with an arrow: history
        p.drawArc(QRectF(6, 6, 24, 24), 100 * 16, 300 * 16);
        p.drawLine(QPointF(18, 11), QPointF(18, 18));
        p.drawLine(QPointF(18, 18), QPointF(23, 21));
        p.drawLine(QPointF(6, 10), QPointF(9, 14));
    }
    return pixmap;
}

// A running rental: "active" or "open".
bool isRentalOpen(const RentalRecord& rental) {
    const std::string status = toLowerText(trimText(rental.status));
    return status == "active" || status == "open";
}

}  // namespace

std::string formatShortDateTime(const std::optional<std::string>& iso, const Clock& clock) {
    if (!iso) return "";
    const std::optional<Instant> parsed = Instant::parseIso8601(*iso);
    if (!parsed) return "";
    const QDateTime local = parsed->toLocal().toQDateTime().toLocalTime();
    const int currentYear = clock.now().toLocal().toQDateTime().toLocalTime().date().year();
    std::string text = twoDigits(local.date().day()) + "." + twoDigits(local.date().month());
    if (local.date().year() != currentYear) text += "." + std::to_string(local.date().year());
    return text + " " + twoDigits(local.time().hour()) + ":" + twoDigits(local.time().minute());
}

std::string describeRentalPeriod(const RentalRecord& rental, const Clock& clock) {
    const std::string start = formatShortDateTime(rental.start_time, clock);
    if (isRentalOpen(rental)) {
        const std::string planned = formatShortDateTime(rental.end_time, clock);
        return "Сейчас в прокате · взял " + start + " · сдаст " + (planned.empty() ? "без срока" : planned);
    }
    const std::string status = toLowerText(trimText(rental.status));
    if (status == "cancelled" || status == "canceled") return start + " · отменён";
    std::string returned = formatShortDateTime(rental.closed_at, clock);
    if (returned.empty()) returned = formatShortDateTime(rental.end_time, clock);
    return start + " → сдал " + (returned.empty() ? "—" : returned);
}

RentalHistoryLine::RentalHistoryLine(const RentalRecord& rental, std::function<void()> onTap, const Clock& clock,
                                     QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    const AppColors& c = currentAppColors();
    const bool open = isRentalOpen(rental);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("rental-history-icon"));
    icon->setProperty("open", open);
    icon->setPixmap(
        lineIcon(open, open ? c.primary : c.textMuted).scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(icon, 0, Qt::AlignTop);
    QString text = toQString(describeRentalPeriod(rental, clock));
    const std::string client = trimText(rental.client_name);
    if (!client.empty()) text += QStringLiteral("\n") + toQString(client);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("rental-history-text"));
    QFont f = label->font();
    f.setBold(open);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    row->addWidget(label, 1);
}

void RentalHistoryLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

}  // namespace nurv
