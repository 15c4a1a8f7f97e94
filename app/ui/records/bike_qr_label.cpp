#include "ui/records/bike_qr_label.h"

#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "ui/theme/app_colors.h"

#include <QByteArray>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <qrcodegen.hpp>

namespace nurv {

namespace {

constexpr int kQuietZone = 4;

// RFC 3986 percent-encoding of a URI component (unreserved characters kept).
std::string encodeUriComponent(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

bool numberAssigned(const InventoryItemRecord& item) { return item.inventory_number && *item.inventory_number >= 1; }

}  // namespace

std::string bikeQrPayload(const InventoryItemRecord& item) {
    const std::string stored = trimText(item.qr_code);
    if (!stored.empty()) return stored;
    const std::string localRef = trimText(item.local_ref.value_or(""));
    if (!localRef.empty()) return "KR-BIKE:" + localRef;
    if (item.id != 0) return "KR-BIKE:legacy:" + std::to_string(item.id);
    const std::string name = trimText(item.name);
    return "KR-BIKE:fallback:" + (name.empty() ? std::string("unassigned") : encodeUriComponent(name));
}

QImage renderQrCode(const std::string& text, int size, QrCorrection correction) {
    // The level asked for exactly (the encoder would raise L where it fits).
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
        qrcodegen::QrSegment::makeSegments(text.c_str()),
        correction == QrCorrection::low ? qrcodegen::QrCode::Ecc::LOW : qrcodegen::QrCode::Ecc::HIGH,
        qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
    const int modules = code.getSize() + 2 * kQuietZone;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double scale = static_cast<double>(size) / modules;
    for (int y = 0; y < code.getSize(); ++y) {
        for (int x = 0; x < code.getSize(); ++x) {
            if (code.getModule(x, y)) {
                p.drawRect(QRectF((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale));
            }
        }
    }
    return image;
}

BikeQrTexts bikeQrTexts(const InventoryItemRecord& item) {
    const QString number = toQString(formatInventoryNumber(item.inventory_number));
    if (numberAssigned(item)) {
        return {number, QStringLiteral("Инвентарный № ") + number, QStringLiteral("QR инвентаря, номер ") + number};
    }
    return {number, QStringLiteral("Номер назначится после синхронизации"),
            QStringLiteral("QR инвентаря, номер будет назначен после синхронизации")};
}

QWidget* buildBikeQrLabel(const InventoryItemRecord& item, QWidget* parent) {
    const AppColors& c = currentAppColors();
    const BikeQrTexts texts = bikeQrTexts(item);
    auto* label = new QWidget(parent);
    label->setObjectName(QStringLiteral("bike-qr-label"));
    label->setAccessibleDescription(texts.description);
    auto* column = new QVBoxLayout(label);
    column->setAlignment(Qt::AlignHCenter);
    column->setSpacing(8);

    // The code with the number badge over its centre, in a white frame.
    QImage code = renderQrCode(bikeQrPayload(item), kBikeQrSize);
    {
        QPainter p(&code);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = label->font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        const QRectF badge(kBikeQrSize / 2.0 - 22, kBikeQrSize / 2.0 - 12, 44, 24);
        p.setPen(QPen(c.accent, 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(badge, 5, 5);
        p.setPen(QColor(0x10, 0x2A, 0x43));
        p.drawText(badge, Qt::AlignCenter, texts.badge);
    }
    auto* frame = new QLabel(label);
    frame->setObjectName(QStringLiteral("bike-qr-code"));
    frame->setPixmap(QPixmap::fromImage(code));
    frame->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-radius: 8px; padding: 8px;")
                             .arg(c.border.name()));
    column->addWidget(frame, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(texts.caption, label);
    caption->setObjectName(QStringLiteral("bike-qr-caption"));
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return label;
}

}  // namespace nurv
