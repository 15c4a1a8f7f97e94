#pragma once
// The screens of sections that later subsystems own. Each section's screens
// library adds its own entry; the shell makes every entry's builder once,
// over the runtime its view holds, so sections are added side by side
// without touching one another.

#include "core/enums/enums_navigation.h"
#include "navigation/frame/windows_section_frame.h"

#include <functional>
#include <map>

namespace nurv {

class AppShellRuntime;

// Makes one section's builder over the runtime (it may also bind the
// runtime's hooks the section serves).
using SectionScreenFactory = std::function<SectionScreenBuilder(AppShellRuntime&)>;

class SectionScreenRegistry {
public:
    // One entry per section: a second one for the same section is refused
    // with a StateError, so two libraries never silently replace each other.
    void add(AppSection section, SectionScreenFactory factory);
    bool empty() const { return factories_.empty(); }
    bool contains(AppSection section) const { return factories_.count(section) != 0; }
    // Every entry's builder over the runtime; an entry that makes no
    // builder leaves its section to the placeholder.
    std::map<AppSection, SectionScreenBuilder> buildersOver(AppShellRuntime& runtime) const;

private:
    std::map<AppSection, SectionScreenFactory> factories_;
};

}  // namespace nurv
