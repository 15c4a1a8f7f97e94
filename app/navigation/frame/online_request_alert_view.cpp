#include "navigation/frame/online_request_alert_view.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace nurv {

namespace {

std::string joinNonBlank(std::initializer_list<std::string> parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        const std::string trimmed = trimText(part);
        if (trimmed.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += trimmed;
    }
    return joined;
}

std::string absoluteId(std::int64_t id) { return std::to_string(id < 0 ? -static_cast<unsigned long long>(id) : id); }

std::string firstNonBlank(const std::string& first, const std::string& second) {
    const std::string trimmed = trimText(first);
    return trimmed.empty() ? trimText(second) : trimmed;
}

// The client name (else "Клиент не указан") and, after " · ", the phone.
std::string clientLineOf(const std::string& name, const std::string& phone) {
    const std::string shownName = name.empty() ? std::string("Клиент не указан") : name;
    return phone.empty() ? shownName : shownName + " · " + phone;
}

std::string shortTime(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return {};
    return formatShortLocalDateTime(std::string_view(trimText(*text)));
}

std::string bookingTime(const BookingRecord& booking) {
    const std::string start = shortTime(booking.start_time);
    const std::string end = shortTime(booking.end_time);
    return joinNonBlank({start, end.empty() ? std::string() : "до " + end}, " ");
}

std::string bookingAmount(const BookingRecord& booking) {
    for (const Money amount : {booking.prepayment_amount, booking.total_price})
        if (amount.isPositive()) return formatRublesExact(amount);
    return {};
}

std::string moreLineOf(const char* prefix, std::size_t more) {
    return more > 0 ? prefix + std::to_string(more) : std::string();
}

// A round tinted badge with the request's icon drawn in the accent colour.
class SiteRequestBadgeView : public QWidget {
public:
    explicit SiteRequestBadgeView(SiteRequestBadge badge) : badge_(badge) {
        setFixedSize(36, 36);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = currentAppColors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryTint);
        p.drawEllipse(rect());
        p.setPen(QPen(c.primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (badge_ == SiteRequestBadge::calendar) {
            p.drawRoundedRect(QRectF(10, 12, 16, 14), 2.5, 2.5);
            p.drawLine(QPointF(10, 17), QPointF(26, 17));
            p.drawLine(QPointF(14, 9.5), QPointF(14, 13.5));
            p.drawLine(QPointF(22, 9.5), QPointF(22, 13.5));
        } else {
            p.drawLine(QPointF(12, 24), QPointF(20, 16));
            p.drawArc(QRectF(18, 9, 9, 9), 200 * 16, 260 * 16);
        }
    }

private:
    SiteRequestBadge badge_;
};

// A plain-text label of the given weight that wraps and keeps at most
// `lines` lines.
QLabel* popupLabel(const std::string& text, const char* name, int pointSize, int weight, const QColor& color,
                   int lines) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QString style =
        QStringLiteral("color: %1; background: transparent; font-weight: %2;").arg(color.name()).arg(weight);
    if (pointSize > 0) style += QStringLiteral(" font-size: %1pt;").arg(pointSize);
    label->setStyleSheet(style);
    // The style's font is in force once polished; the height keeps `lines`.
    label->ensurePolished();
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
    return label;
}

}  // namespace

SiteRequestPopupContent siteBookingPopupContent(const OnlineRequestAlert<BookingRecord>& alert) {
    const BookingRecord& booking = alert.first;
    SiteRequestPopupContent content;
    content.objectName = "site_booking_popup";
    content.badge = SiteRequestBadge::calendar;
    content.heading = "Новая бронь с сайта";
    const std::string item = trimText(booking.inventory_name);
    content.title = item.empty() ? "Бронь #" + absoluteId(booking.id) : item;
    content.titleLines = 4;
    content.clientLine = clientLineOf(firstNonBlank(booking.client_name, booking.customer_name),
                                      firstNonBlank(booking.client_phone, booking.customer_phone));
    content.detailsLine = joinNonBlank({booking.point_name, bookingTime(booking), bookingAmount(booking)}, " · ");
    content.detailsLines = 4;
    content.moreLine = moreLineOf("Еще броней с сайта: ", alert.more);
    return content;
}

std::string cleanedSiteRepairDescription(const std::string& description) {
    static const QRegularExpression markerLines(QStringLiteral("\\n?(?:Онлайн-ремонт:|site_repair:)[^\\n]*"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromStdString(description);
    text.remove(markerLines);
    return trimText(text.toStdString());
}

SiteRequestPopupContent siteRepairPopupContent(const OnlineRequestAlert<RepairRecord>& alert) {
    const RepairRecord& repair = alert.first;
    SiteRequestPopupContent content;
    content.objectName = "site_repair_popup";
    content.badge = SiteRequestBadge::wrench;
    content.heading = "Заявка с сайта";
    content.title = "Ремонт #" + absoluteId(repair.id);
    content.titleLines = 2;
    content.clientLine = clientLineOf(trimText(repair.client_name), trimText(repair.client_phone));
    content.detailsLine = joinNonBlank({repair.point_name, cleanedSiteRepairDescription(repair.description)}, " · ");
    content.detailsLines = 6;
    content.moreLine = moreLineOf("Еще заявок на ремонт: ", alert.more);
    return content;
}

SiteRequestPopupFrame::SiteRequestPopupFrame(const SiteRequestPopupContent& content, std::function<void()> open,
                                             std::function<void()> close, QWidget* parent)
    : QAbstractButton(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QString::fromStdString(content.objectName));
    setAccessibleName(QString::fromStdString(content.heading + ": " + content.title));
    setMinimumWidth(330);
    setMaximumWidth(390);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 14);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new SiteRequestBadgeView(content.badge), 0, Qt::AlignTop);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(popupLabel(content.heading, "site_popup_heading", 0, QFont::ExtraBold, c.primary, 1));
    headings->addWidget(popupLabel(content.title, "site_popup_title", 16, QFont::Black, c.text, content.titleLines));
    head->addLayout(headings, 1);
    auto* cross = new QToolButton;
    cross->setObjectName(QStringLiteral("site_popup_close"));
    cross->setToolTip(QStringLiteral("Закрыть"));
    cross->setAccessibleName(QStringLiteral("Закрыть"));
    cross->setIcon(drawnCrossIcon(c.textSecondary, 32));
    cross->setIconSize(QSize(14, 14));
    cross->setFixedSize(28, 28);
    cross->setAutoRaise(true);
    cross->setCursor(Qt::PointingHandCursor);
    cross->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 14px; background: transparent; }"
                                        " QToolButton:hover { background: %1; }")
                             .arg(c.surfaceMuted.name()));
    head->addWidget(cross, 0, Qt::AlignTop);
    column->addLayout(head);

    column->addWidget(popupLabel(content.clientLine, "site_popup_client", 0, QFont::Bold, c.text, 2));
    if (!content.detailsLine.empty())
        column->addWidget(popupLabel(content.detailsLine, "site_popup_details", 0, QFont::DemiBold, c.textSecondary,
                                     content.detailsLines));
    if (!content.moreLine.empty())
        column->addWidget(popupLabel(content.moreLine, "site_popup_more", 0, QFont::Bold, c.primary, 1));

    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    connect(cross, &QToolButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
}

void SiteRequestPopupFrame::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hovered_ || hasFocus() ? c.primary : c.borderStrong, 1));
    p.setBrush(isDown() ? c.surfaceMuted : c.surface);
    p.drawRoundedRect(frame, 12, 12);
}

void SiteRequestPopupFrame::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SiteRequestPopupFrame::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace nurv
