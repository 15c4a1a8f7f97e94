#pragma once
// The colour text and the rounded card frame the shop views share.

#include <QColor>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QScrollArea;
class QWidget;

namespace nurv {

// "rgba(r,g,b,a)" for a style sheet.
QString shopRgba(const QColor& color);

// A label of the text in the bold of the label's own font.
QLabel* shopBoldLabel(const QString& text, QWidget* parent);

// Gives the widget (and not its children) a rounded card frame: the fill,
// the border width in pixels and the border colour.
void setShopCardFrame(QWidget* widget, const QColor& fill, double borderWidth, const QColor& border);

// The same rounded card frame, painted by the widget itself.
struct ShopCardFrameLook {
    QColor fill;
    double borderWidth = 1;
    QColor border;
};
void paintShopCardFrame(QPainter& painter, const QRectF& rect, const ShopCardFrameLook& look);

// Shows the content in the scroll area over the page's background (setWidget
// turns the content's own background on).
void setShopScrollContent(QScrollArea* area, QWidget* content);

// The body a dialog frame is given: the frame names its body itself, so the
// named view goes inside one.
QWidget* shopDialogBody(QWidget* view);

}  // namespace nurv
