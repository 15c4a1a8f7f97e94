#pragma once
// The toolkit's open-file dialog over the opener's window
// (ui/dialogs/screen_dialog.h): the chosen paths, none when the person
// cancelled or the opener went meanwhile.

#include <QString>
#include <QStringList>

class QWidget;

namespace nurv {

QStringList chooseFilesToOpen(QWidget* opener, const QString& caption, const QString& filter, bool several);
// One file; empty when none was chosen.
QString chooseFileToOpen(QWidget* opener, const QString& caption, const QString& filter);

}  // namespace nurv
