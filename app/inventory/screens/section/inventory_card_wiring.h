#pragma once
// What the section's bike cards are given of the other inventory views and
// of the shell: the photo strip and gallery, the rental history with its
// rental link, the client link, the number and QR transfer and the
// background confirmation of a recorded operation.

namespace nurv {

class AppShellRuntime;
class ShellBikeCards;
struct InventorySectionHooks;

void bindBikeCardHooks(ShellBikeCards& cards, AppShellRuntime& runtime, const InventorySectionHooks& hooks);

}  // namespace nurv
