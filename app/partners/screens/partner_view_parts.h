#pragma once
// Small view parts of the partner agreement and record dialogs: texts,
// dividers, a busy bar, selectable text, an icon row and a field with its
// caption and message.

#include <QColor>
#include <QIcon>
#include <QString>

#include <string>

class QFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace nurv {

inline QString partnerQText(const std::string& text) { return QString::fromStdString(text); }

// A thin horizontal line in the border colour.
QFrame* partnerDivider();
// An indeterminate busy bar, hidden until shown.
QProgressBar* partnerBusyBar(const QString& objectName);
// A word-wrapped label the mouse can select text of.
QLabel* partnerSelectableText(const QString& text, const QString& objectName, int lineHeightPercent = 100);
// An icon beside a title and, when not blank, a second muted line.
QWidget* partnerIconRow(const QIcon& icon, const QString& title, const QString& subtitle, const QString& objectName);
// The caption above a field, in the secondary text colour.
QLabel* partnerFieldCaption(const QString& text);
// The message under a field in the danger colour, hidden while empty.
QLabel* partnerFieldMessage(const QString& objectName);
void setPartnerMessage(QLabel* label, const std::string& text);
// The check-mark, clock, warning, information and blocking icons.
QIcon partnerCheckIcon(const QColor& color);
QIcon partnerStateIcon(const char* kind, const QColor& color);

}  // namespace nurv
