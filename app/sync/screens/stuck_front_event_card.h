#pragma once
// The operations journal's card for a stuck front event of the send queue:
// which operation holds the rest, why, what the press does, and the button of
// its way out. Drawn on the warning tint, in both themes.

#include "sync/status/stuck_front_event.h"

#include <QFrame>

#include <functional>

namespace nurv {

// "operations_journal_stuck" with "_title", "_held" (when something waits
// behind it), "_reason", "_advice" and the button "_action", which calls
// `press` once and stays disabled after it (the journal shows the queue anew
// when it is opened again).
class StuckFrontEventCard : public QFrame {
    Q_OBJECT
public:
    StuckFrontEventCard(const StuckFrontNotice& notice, std::function<void()> press, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv
