#pragma once
// The shop section «Магазин» in place of its placeholder: the shop page over
// the shell's workspace, its sales through the shop's sale host, its
// history from the local sales journal, corrections through the cash
// flows and receipt reprints through the register services.

namespace nurv {

class SectionScreenRegistry;

void registerShopSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
