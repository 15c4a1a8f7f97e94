#pragma once
// Qt's own Russian texts (the standard buttons, dialogs and context menus of
// the toolkit), so that no standard control speaks English.

class QObject;

namespace nurv {

// Loads and installs Qt's Russian translations, owned by `owner` (they are
// removed with it); false when they were not found beside Qt or the program.
bool installQtRussianTranslations(QObject* owner);

}  // namespace nurv
