#include "sync/screens/local_change_copy.h"

#include "core/base/text.h"
#include "sync/journal/local_change_texts.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace nurv {

void copyLocalChangeEntry(QWidget* context, const LocalChangeEntry& entry) {
    QApplication::clipboard()->setText(toQString(localChangeCopyText(entry)));
    if (context == nullptr || !context->isVisible()) return;
    QWidget* host = context->window();
    auto* notice = new QLabel(toQString(kLocalChangeCopiedNotice), host);
    notice->setObjectName(QStringLiteral("local_change_copied_notice"));
    const AppColors& colors = currentAppColors();
    notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px 14px; }")
                              .arg(colors.text.name(), colors.surface.name()));
    notice->adjustSize();
    notice->move((host->width() - notice->width()) / 2, host->height() - notice->height() - 24);
    notice->show();
    notice->raise();
    QTimer::singleShot(kLocalChangeCopiedNoticeMs, notice, &QObject::deleteLater);
}

}  // namespace nurv
