#include "shell/frame/section_screen_registry.h"

#include "core/base/errors.h"
#include "shell/state/app_shell_runtime.h"
#include "support/fake_clock.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nurv {
namespace {

// A section's entry as a screens library adds it: the builder makes a label
// named after the section; the factory notes the runtime it was given.
SectionScreenFactory registryTestLabelledSection(const char* name, std::vector<AppShellRuntime*>* made) {
    return [name, made](AppShellRuntime& runtime) -> SectionScreenBuilder {
        made->push_back(&runtime);
        return [name](const WindowsSectionFrame&) -> QWidget* {
            auto* label = new QLabel;
            label->setObjectName(QString::fromLatin1(name));
            return label;
        };
    };
}

TEST(SectionScreenRegistryTest, SectionsAddedSideBySideEachGetTheirOwnBuilderOverTheRuntime) {
    testing::FakeClock clock;
    AppShellRuntime runtime(clock);
    std::vector<AppShellRuntime*> made;
    SectionScreenRegistry registry;
    EXPECT_TRUE(registry.empty());
    registry.add(AppSection::rental, registryTestLabelledSection("rentals", &made));
    registry.add(AppSection::clients, registryTestLabelledSection("clients", &made));
    // An entry that makes no builder (its services are missing) leaves its
    // section to the placeholder.
    registry.add(AppSection::cash, [&made](AppShellRuntime& r) -> SectionScreenBuilder {
        made.push_back(&r);
        return {};
    });
    EXPECT_TRUE(registry.contains(AppSection::clients));
    EXPECT_FALSE(registry.contains(AppSection::repair));

    const std::map<AppSection, SectionScreenBuilder> builders = registry.buildersOver(runtime);
    EXPECT_EQ(made, (std::vector<AppShellRuntime*>{&runtime, &runtime, &runtime}));
    ASSERT_EQ(builders.size(), 2u);
    WindowsSectionFrame frame;
    for (const auto& [section, name] : {std::pair{AppSection::rental, "rentals"}, {AppSection::clients, "clients"}}) {
        ASSERT_EQ(builders.count(section), 1u) << name;
        std::unique_ptr<QWidget> screen(builders.at(section)(frame));
        EXPECT_EQ(screen->objectName(), QString::fromLatin1(name));
    }
}

TEST(SectionScreenRegistryTest, ASecondEntryForTheSameSectionIsRefused) {
    std::vector<AppShellRuntime*> made;
    SectionScreenRegistry registry;
    registry.add(AppSection::rental, registryTestLabelledSection("rentals", &made));
    EXPECT_THROW(registry.add(AppSection::rental, registryTestLabelledSection("other", &made)), StateError);
    EXPECT_THROW(registry.add(AppSection::clients, SectionScreenFactory()), StateError);
    EXPECT_FALSE(registry.contains(AppSection::clients));

    testing::FakeClock clock;
    AppShellRuntime runtime(clock);
    const auto builders = registry.buildersOver(runtime);
    WindowsSectionFrame frame;
    std::unique_ptr<QWidget> screen(builders.at(AppSection::rental)(frame));
    EXPECT_EQ(screen->objectName(), QStringLiteral("rentals"));  // the first entry stays
}

}  // namespace
}  // namespace nurv
