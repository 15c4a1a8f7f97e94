#pragma once
// The copy action of a local change: its copy text to the clipboard and,
// while the list is still on screen, "Строка истории скопирована" for 4 s.

#include "sync/journal/local_change_entry.h"

class QWidget;

namespace nurv {

inline constexpr int kLocalChangeCopiedNoticeMs = 4000;

void copyLocalChangeEntry(QWidget* context, const LocalChangeEntry& entry);

}  // namespace nurv
