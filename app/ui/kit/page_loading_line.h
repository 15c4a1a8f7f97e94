#pragma once
// The line under a list while its next page of history loads: a busy bar
// and «Загружается следующая страница», centred.

#include <QString>

class QWidget;

namespace nurv {

QWidget* newPageLoadingLine(const QString& objectName);

}  // namespace nurv
