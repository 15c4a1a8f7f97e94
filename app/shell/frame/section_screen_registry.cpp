/*
 * Keeps one screen factory per section and runs them all over a runtime when the builders are
 * asked for.
 */
#include "shell/frame/section_screen_registry.h"

#include "core/base/enum_text.h"
#include "core/base/errors.h"

#include <string>
#include <utility>

namespace nurv {

void SectionScreenRegistry::add(AppSection section, SectionScreenFactory factory) {
    // An empty factory is refused here, since calling it in buildersOver would throw far from the
    // library that added it.
    if (!factory) throw StateError("Section screen entry without a factory");
    // A failed emplace leaves the first entry in place.
    if (!factories_.emplace(section, std::move(factory)).second)
        throw StateError("Section screen registered twice: " + std::string(enumValueName(section)));
}

std::map<AppSection, SectionScreenBuilder> SectionScreenRegistry::buildersOver(AppShellRuntime& runtime) const {
    std::map<AppSection, SectionScreenBuilder> builders;
    for (const auto& [section, factory] : factories_) {
        SectionScreenBuilder builder = factory(runtime);
        if (builder) builders.emplace(section, std::move(builder));
    }
    return builders;
}

}  // namespace nurv
