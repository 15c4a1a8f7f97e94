#pragma once
// The employees and users sections: their lists over the workspace's
// employees and accounts, with the staff editor of the shell behind them.

namespace nurv {

class SectionScreenRegistry;

void registerStaffSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
