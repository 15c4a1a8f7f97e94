#pragma once
// The details dialog of one local change ("Подробности операции"): its
// detail lines in order, the rejection reason emphasised, and the copy and
// close buttons.

#include "sync/journal/local_change_entry.h"

#include "ui/dialogs/branded_dialog.h"

class QWidget;

namespace nurv {

class LocalChangeDetailsDialog : public BrandedDialog {
    Q_OBJECT
public:
    LocalChangeDetailsDialog(const LocalChangeEntry& entry, QWidget* parent);
};

// Opens the dialog over the context's window (not waiting for it) and
// returns it; it deletes itself when closed.
LocalChangeDetailsDialog* showLocalChangeDetails(QWidget* context, const LocalChangeEntry& entry);

}  // namespace nurv
