#pragma once
// The cash section's shift panel below its primary actions: the point's
// drawer (the server's amount with the undelivered operations applied), the
// shift card with its team and today's sums, and the hand-back of a rental's
// cash deposit (the journals are the cash screen's). It shows what the shift flows have loaded and asks
// them to load the point's data when it is missing or stale.

#include <QWidget>

#include <string>

namespace nurv {

class SectionScreenRegistry;
class ShellCashShiftFlows;
struct ShellTeamMember;

// "Соколова В. · вы · с 09:45 · ждёт отправки", the missing parts left out.
std::string shiftMemberLine(const ShellTeamMember& member);

class CashSectionScreen : public QWidget {
public:
    CashSectionScreen(ShellCashShiftFlows& flows, QWidget* parent = nullptr);
};

// The cash section's entry: its screen over the runtime's cash services.
void registerCashSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
