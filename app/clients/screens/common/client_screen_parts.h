#pragma once
// Small parts the client and loyalty screens share: a wrapped label with
// its object name and style, and the thin bar shown while a request runs.

#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace nurv {

QLabel* makeClientScreenText(const QString& text, const QString& objectName, QWidget* parent, const QString& style = {},
                             bool selectable = false);
QProgressBar* makeClientBusyBar(const QString& objectName, QWidget* parent);

}  // namespace nurv
