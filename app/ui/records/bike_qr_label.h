#pragma once
// The printable QR label of a bike and the text its code carries.

#include "cache/records/inventory_item_record.h"

#include <QImage>
#include <QWidget>

#include <string>

namespace nurv {

inline constexpr int kBikeQrSize = 154;

// The stored QR text when there is one, else "KR-BIKE:" with the local
// reference, the legacy id or the percent-encoded name.
std::string bikeQrPayload(const InventoryItemRecord& item);

enum class QrCorrection { low, high };

// The QR code of `text` at error correction level H (or L): dark square
// modules on white with a four-module quiet zone, scaled to `size` px.
QImage renderQrCode(const std::string& text, int size, QrCorrection correction = QrCorrection::high);

struct BikeQrTexts {
    QString badge;        // "007" or "…"
    QString caption;      // under the code
    QString description;  // the accessible description
};
BikeQrTexts bikeQrTexts(const InventoryItemRecord& item);

QWidget* buildBikeQrLabel(const InventoryItemRecord& item, QWidget* parent = nullptr);

}  // namespace nurv
