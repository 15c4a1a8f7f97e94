#pragma once
// The top bar's words for the connection and the send queue: one short
// Russian phrase, its colours, and the attention phrase for actions whose
// delivery stopped.

#include "core/enums/enums_navigation.h"

#include <QColor>

#include <optional>
#include <string>

namespace nurv {

struct AppPalette;

struct ShellQueueCounts {
    long long pending = 0;         // stored locally, waiting to be sent
    long long deadLetters = 0;     // delivery stopped; needs an administrator
    long long inFlight = 0;        // out to the server, its answer not yet read
    long long unseenRefusals = 0;  // refused by the server, nobody has seen it yet
    bool stuckFront = false;       // the queue's first event holds the rest (the journal says which)

    // Waiting or out to the server: not yet delivered.
    long long undelivered() const { return pending + inFlight; }
};

// "1 действие", "3 действия", "5 действий".
std::string formatActionCount(long long n);
// "Требует внимания: 1", "Требуют внимания: 3".
std::string describeAttentionCount(long long n);
std::string describeConnectionStatus(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts);
// The chip's tooltip: the phrase, or for a refused session what to do; a
// stopped or held queue points to the operations journal.
std::string describeConnectionTooltip(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts);
// The attention chip's tooltip.
std::string describeAttentionTooltip(long long deadLetters);
// The chip's text: the phrase on a wide bar (1400 px or more), else the number.
std::string attentionChipText(long long deadLetters, double barWidth);

struct StatusColorPair {
    QColor state;  // the dot and the text
    QColor soft;   // the chip's fill
};

// Success only when online with nothing undelivered or stopped; stopped
// deliveries alone, like a refused session, warn.
StatusColorPair connectionStatusColors(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts,
                                       const AppPalette& palette);

}  // namespace nurv
