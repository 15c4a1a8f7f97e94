#include "ui/exports/csv_export_card.h"

#include "ui/controls/app_icons.h"
#include "ui/exports/async_export_button.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

CsvExportCard::CsvExportCard(CsvExportCardInputs inputs, QWidget* parent)
    : QFrame(parent),
      title_(new QLabel(this)),
      description_(new QLabel(this)),
      button_(new AsyncExportButton(AsyncExportButtonInputs{}, this)) {
    setObjectName(QStringLiteral("csv-export-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    title_->setObjectName(QStringLiteral("csv-export-card-title"));
    description_->setObjectName(QStringLiteral("csv-export-card-description"));
    description_->setWordWrap(true);
    button_->setObjectName(QStringLiteral("csv-export-card-button"));
    column->addWidget(title_);
    column->addWidget(description_);
    column->addWidget(button_, 0, Qt::AlignLeft);
    // The card runs the export itself; the button only wears its look.
    connect(button_, &QPushButton::clicked, this, [this] { static_cast<void>(runCsvExport()); });
    setInputs(std::move(inputs));
}

void CsvExportCard::setInputs(CsvExportCardInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void CsvExportCard::refresh() {
    const AppColors& c = currentAppColors();
    setStyleSheet(QStringLiteral("QFrame#csv-export-card { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                 " QLabel { background: transparent; }")
                      .arg(c.surface.name(), c.border.name()));
    title_->setText(inputs_.title);
    title_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(c.text.name()));
    description_->setText(inputs_.description);
    description_->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    AsyncExportButtonInputs look;
    look.label = QString::fromUtf8(kCsvExportButtonText);
    look.icon = tintedIcon(appDownloadIcon(), c.primary, 18);
    look.enabled = inputs_.enabled;
    button_->setInputs(std::move(look));
    button_->setBusyLook(busy_);
}

QCoro::Task<void> CsvExportCard::runCsvExport() {
    if (busy_ || !inputs_.enabled || !inputs_.exportAction) co_return;
    QPointer<CsvExportCard> self(this);
    std::function<QCoro::Task<void>()> action = inputs_.exportAction;
    busy_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // A card gone meanwhile (the screen was left) has nothing to clear.
    if (self.isNull()) co_return;
    busy_ = false;
    refresh();
    if (failure && inputs_.reportFailure) inputs_.reportFailure(failure);
}

}  // namespace nurv
