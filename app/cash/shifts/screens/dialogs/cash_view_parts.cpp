#include "cash/shifts/screens/dialogs/cash_view_parts.h"

#include "ui/dialogs/branded_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

QLabel* cashTextLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QString style = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    return label;
}

QScrollArea* cashScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

QWidget* cashDialogColumn(QVBoxLayout*& layout, int minimumWidth) {
    auto* content = new QWidget;
    if (minimumWidth > 0) content->setMinimumWidth(minimumWidth);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return content;
}

QIcon cashStandardIcon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

std::unique_ptr<QDialog> cashBrandedDialog(BrandedDialogParts parts, const QString& objectName, QWidget* parent) {
    const QString title = parts.title;
    auto dialog = std::make_unique<BrandedDialog>(std::move(parts), parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    return dialog;
}

}  // namespace nurv
