#include "partners/screens/partner_dialog_parts.h"

#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

QFrame* partnerCard(const QString& objectName, QVBoxLayout*& layout) {
    const AppColors& colors = currentAppColors();
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(objectName, colors.surface.name(), colors.border.name()));
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    return card;
}

QScrollArea* partnerScrollArea(const QString& objectName) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page shows through; no style sheet here, which would restyle the
    // whole content each time the area is placed.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void setPartnerScrollContent(QScrollArea* scroll, QWidget* content) {
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
}

QScrollArea* partnerScrollArea(QWidget* content, const QString& objectName) {
    QScrollArea* scroll = partnerScrollArea(objectName);
    setPartnerScrollContent(scroll, content);
    return scroll;
}

QCoro::Task<int> runPartnerDialog(QPointer<QWidget> context, std::unique_ptr<QDialog> dialog, int width) {
    if (context.isNull() || !dialog) co_return 0;
    QWidget* window = context->window();
    dialog->setParent(window, dialog->windowFlags());
    // Bounded by the application's window, not by a dialog it opens from (a
    // signed copy opened from the list of agreements is wider than the list).
    QWidget* bound = window;
    while (qobject_cast<QDialog*>(bound) != nullptr && bound->parentWidget() != nullptr)
        bound = bound->parentWidget()->window();
    dialog->setFixedWidth(std::max(280, std::min(width, bound->width() - 2 * kBrandedDialogEdge)));
    const QPointer<QDialog> shown = dialog.release();
    const int result = co_await runDialogUntilFinished(shown);
    co_return result;
}

}  // namespace nurv
