#pragma once
// Small parts the client and loyalty screens share: a wrapped label with
// its object name and style, the thin bar shown while a request runs, and
// a scroll body that shows its dialog's own background.

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QString>

namespace nurv {

QLabel* makeClientScreenText(const QString& text, const QString& objectName, QWidget* parent, const QString& style = {},
                             bool selectable = false);
QProgressBar* makeClientBusyBar(const QString& objectName, QWidget* parent);
// A frameless, resizable scroll area named |objectName| around |content|
// (named |objectName| + "-content"); both are transparent, so the theme's
// dialog colour shows through instead of the toolkit's window colour.
QScrollArea* makeClientScrollBody(QWidget* content, const QString& objectName, QWidget* parent);

}  // namespace nurv
