/*
 * Builds a parentless row that the caller must place or delete; its parts become the row's
 * children through the layout.
 */
#include "ui/kit/page_loading_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace nurv {

QWidget* newPageLoadingLine(const QString& objectName) {
    auto* line = new QWidget;
    line->setObjectName(objectName);
    auto* row = new QHBoxLayout(line);
    auto* spinner = new QProgressBar;
    // Equal ends make the bar run as busy, without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 6);
    spinner->setTextVisible(false);
    row->addStretch();
    row->addWidget(spinner);
    row->addWidget(new QLabel(QStringLiteral("Загружается следующая страница")));
    row->addStretch();
    return line;
}

}  // namespace nurv
