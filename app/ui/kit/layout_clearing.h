#pragma once
// Empties a layout whose rows are built anew.

class QLayout;

namespace nurv {

// Takes every item out of `layout` (and of the layouts in it) and deletes
// its widget on a later turn, hidden, nameless and out of its parent at
// once: a widget added to a shown parent is shown on the next turn, so one
// taken out before then would show unplaced (at its default size, over the
// rows after it), and a lookup among the parent's children finds only the
// new rows.
void clearLayoutWidgets(QLayout* layout);

}  // namespace nurv
