#pragma once
// A page's own scroll area that the page may be shown in a scrolling frame
// (the control centre's): there it no longer scrolls up and down but takes
// its content's height, so that one scroll bar and one wheel move the whole
// page. Shown by itself, or inside a panel of a bounded height, it scrolls
// as before.

class QScrollArea;

namespace nurv {

void scrollWithEnclosingPage(QScrollArea* area);

}  // namespace nurv
