#include "session/scope/preferred_point.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(PreferredPointTest, TheFirstAccessibleCandidateOrTheOnlyPointIsChosen) {
    struct Case {
        std::vector<std::string> accessible;
        std::string first, second, third;
        std::string chosen;
    };
    const std::vector<Case> cases = {
        {{"P1", "P2"}, "P3", " P2 ", "P1", "P2"},
        {{"P1", "P1 ", ""}, "", "", "", "P1"},
        {{"P1", "P2"}, "P3", "p1", "", ""},
        {{"P1"}, "p1", "", "", "P1"},
        {{}, "P1", "", "", ""},
        {{" P7 "}, "", "", "P7", "P7"},
        {{"P1", "P2"}, "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePreferredPoint(c.accessible, c.first, c.second, c.third), c.chosen)
            << c.first << "|" << c.second << "|" << c.third;
    }
}

}  // namespace
}  // namespace nurv
