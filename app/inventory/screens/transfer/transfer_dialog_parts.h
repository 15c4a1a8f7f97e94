#pragma once
// The pieces the number and QR transfer dialogs share: their drawn icons,
// the labelled impact line of an operation preview, the framed accent and
// warning boxes and the dialog header.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace nurv {

enum class TransferIconShape { qr, swap, check };
// The icon in one colour (drawn at twice the size for sharp edges).
QIcon transferIcon(TransferIconShape shape, const QColor& color, int size = 20);

// One labelled line of an operation preview: the title above in muted
// type, the value below it. objectName: the given key; its value label
// `<key>Value`.
class PreviewImpactLine : public QWidget {
    Q_OBJECT
public:
    PreviewImpactLine(const QString& title, const QString& value, const QString& key, QWidget* parent = nullptr);
    QString value() const;

private:
    QLabel* value_ = nullptr;
};

// A word-wrapped label of one pixel size and weight.
QLabel* transferLabel(const QString& text, const QColor& color, int pixels, bool bold, QWidget* parent);

enum class TransferBoxTone { accent, warning };
// A framed box: the accent colour at 8 % strength with an accent frame, or
// the warning surface with the warning frame; its column is returned in
// `column`.
QWidget* transferBox(TransferBoxTone tone, const QString& key, QWidget* parent, QVBoxLayout** column);

// The header row: the icon and the title in heavy type.
QWidget* transferDialogHeader(TransferIconShape shape, const QString& title, QWidget* parent);

}  // namespace nurv
