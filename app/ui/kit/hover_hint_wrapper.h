#pragma once
// Gives a view a hover hint: shown after 300 ms, kept for 12 s; an empty
// (trimmed) message leaves the view unchanged.

#include <QString>

class QWidget;

namespace nurv {

inline constexpr int kHoverHintDelayMs = 300;
inline constexpr int kHoverHintDurationMs = 12000;

// Returns `child` with the hint applied.
QWidget* wrapWithHoverHint(const QString& message, QWidget* child);

}  // namespace nurv
