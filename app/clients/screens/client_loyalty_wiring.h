#pragma once
// The client and loyalty screens installed into the shell: the club card
// activation behind the rental form's card check and chip, the unfinished
// promo reservations panel of the rental form, the passport change notices
// of the 45 s tick and the quick action, and the control centre's loyalty
// page.

namespace nurv {

class AppShell;

void installClientLoyaltyScreens(AppShell& shell);

}  // namespace nurv
