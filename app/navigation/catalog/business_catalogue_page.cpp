/*
 * The page shows a busy bar, asks once for the catalogue, then swaps the bar for either the editor
 * or the fallback. shown_ is whichever widget fills the page at the moment, and loading_ turns
 * false just before the swap.
 */
#include "navigation/catalog/business_catalogue_page.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace nurv {

BusinessCataloguePage::BusinessCataloguePage(BusinessCataloguePageOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("nurv-catalogue-page"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("nurv-catalogue-page-progress"));
    // An equal minimum and maximum make Qt draw a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(6);
    shown_ = progress;
    column_->addWidget(progress);
    column_->addStretch(1);
    // The task runs at once up to its first suspension, and with no loader set it finishes inside
    // this constructor. The column and shown_ must therefore be ready before this call.
    static_cast<void>(start());
}

QCoro::Task<void> BusinessCataloguePage::start() {
    // The page may be destroyed while the load is pending; the guarded pointer then reads null and
    // no member is touched.
    QPointer<BusinessCataloguePage> self(this);
    std::optional<CatalogDelivery> delivery;
    try {
        if (options_.editor.operations.loadCurrentCatalog)
            delivery = co_await options_.editor.operations.loadCurrentCatalog();
    } catch (const std::exception&) {
        delivery.reset();  // any failure counts as no catalogue
    }
    if (self.isNull()) co_return;
    loading_ = false;
    shown_->hide();
    // Deleting layout items does not delete their widgets, so the bar is removed separately.
    shown_->deleteLater();
    while (QLayoutItem* item = column_->takeAt(0)) delete item;
    if (delivery) {
        // Only the presence of the delivery matters here: the editor receives options, not the
        // loaded catalogue. The callbacks are cleared on a copy, leaving options_ as given.
        CatalogEditorOptions editor = options_.editor;
        editor.saved = nullptr;
        editor.close = nullptr;
        editor_ = new CatalogEditorList(std::move(editor), this);
        shown_ = editor_;
    } else {
        shown_ = options_.fallback ? options_.fallback() : new QWidget;
        shown_->setParent(this);
    }
    column_->addWidget(shown_, 1);
    shown_->show();
}

std::function<QWidget*()> catalogueFallbackText(std::string text) {
    // The text is captured by value, so the builder can be called long after this function
    // returns, and each call makes a new label.
    return [text]() -> QWidget* {
        auto* label = new QLabel(toQString(text));
        label->setObjectName(QStringLiteral("nurv-catalogue-fallback"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
        return label;
    };
}

}  // namespace nurv
