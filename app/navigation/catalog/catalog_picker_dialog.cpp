/*
 * Wraps the catalogue editor list in a modal window and turns its outcome into an awaitable
 * result. The editor reports through two callbacks: a save stores the document and accepts the
 * dialog, a close rejects it. The opening coroutine waits for the finished signal, then reads the
 * stored document and disposes of the dialog.
 */
#include "navigation/catalog/catalog_picker_dialog.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <qcorosignal.h>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

CatalogPickerDialog::CatalogPickerDialog(std::string title, std::string idPrefix, CatalogRevisionOperations operations,
                                         Clock* clock, QWidget* parent, FailureLogLine log)
    : QDialog(parent) {
    setObjectName(QStringLiteral("nurv-catalog-dialog"));
    setWindowTitle(toQString(title));
    setModal(true);
    setMaximumSize(760, 720);
    resize(700, 600);
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QDialog#nurv-catalog-dialog { background: %1; } QLabel, QCheckBox { color: %2; }")
                      .arg(colors.surface.name(), colors.text.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    CatalogEditorOptions options;
    // The title is given away here, so the window title above has to be set first.
    options.title = std::move(title);
    options.idPrefix = std::move(idPrefix);
    options.operations = std::move(operations);
    options.clock = clock;
    options.log = std::move(log);
    // Both callbacks hold a guarded pointer, so a call that arrives after the dialog is destroyed
    // does nothing.
    QPointer<CatalogPickerDialog> self(this);
    options.saved = [self](CatalogDocument document) {
        if (self.isNull()) return;
        // Stored before accept(), because accept() emits finished and the waiting coroutine reads
        // published() after that.
        self->published_ = std::move(document);
        self->accept();
    };
    options.close = [self] {
        if (!self.isNull()) self->reject();
    };
    options.hierarchical = false;
    options.mergingAllowed = true;
    options.subrecordsAllowed = true;
    options.addingAllowed = true;
    options.renamingAllowed = true;
    options.hidingAllowed = true;
    options.newRecordHint = "Новая запись";
    options.switchLabels = {"Показывать", "Скрыто"};
    editor_ = new CatalogEditorList(std::move(options), this);
    column->addWidget(editor_);
}

QCoro::Task<std::optional<CatalogDocument>> openCatalogPickerDialog(QPointer<QWidget> context, std::string idPrefix,
                                                                    CatalogRevisionOperations operations,
                                                                    std::string title, Clock* clock,
                                                                    FailureLogLine log) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<CatalogPickerDialog> dialog(new CatalogPickerDialog(
        std::move(title), std::move(idPrefix), std::move(operations), clock, context->window(), std::move(log)));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the context's window and can be destroyed with it during the wait,
    // so the pointer is tested before use.
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<CatalogDocument> published = result == QDialog::Accepted ? dialog->published() : std::nullopt;
    dialog->deleteLater();
    co_return published;
}

}  // namespace nurv
