#pragma once
// The data of a guided tour: the tours of a catalogue, their steps and the
// descriptions of the controls a step points at.

#include "core/enums/enums_navigation.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// One way of finding a control on screen, in this priority: key, icon, any
// checkbox, field label, text.
struct GuideTarget {
    std::string text;
    std::string key;
    std::string icon;
    std::string fieldLabel;
    bool prefix = false;
    bool suffix = false;
    bool buttonOnly = false;
    bool anyCheckbox = false;
    NurvGuideFrame frame = NurvGuideFrame::button;

    bool operator==(const GuideTarget&) const = default;
    auto operator<=>(const GuideTarget&) const = default;
};

// The icon name of the row menu (three vertical dots).
inline constexpr const char* kRowMenuIcon = "more_vert";

struct GuidedTourStep {
    std::string title;
    std::string text;
    GuideTarget target;
    std::vector<GuideTarget> alsoHighlight;
    std::vector<GuideTarget> keepVisible;
    NurvGuideAdvance advance = NurvGuideAdvance::tap;
    std::optional<GuideTarget> nextEvidence;
    std::optional<GuideTarget> doneWhenGone;
    std::optional<GuideTarget> skipWhenPresent;
    bool optional = false;
    std::optional<GuideTarget> blockTarget;
    std::string blockText;
    std::optional<std::string> disabledHint;
};

struct GuidedTour {
    std::string id;
    std::string title;
    std::string subtitle;
    std::vector<GuidedTourStep> steps;
    std::string completionText;
};

}  // namespace nurv
