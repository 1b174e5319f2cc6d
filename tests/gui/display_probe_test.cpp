/*
 * Runs display_unavailable_reason against faked environments and compares whether it gave a reason
 * with what each table row expects. fake() turns a row into a DisplayEnvironment whose lambdas
 * answer from the row, so variables, arguments and the X probe's result are all under the test's
 * control. Two further tests pin the wording of the message and the display string that reaches
 * the probe.
 */
#include "gui/display_probe.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct ProbeCase {
    const char* label;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    bool x_answers;
    bool window_possible;
};

DisplayEnvironment fake(const ProbeCase& c) {
    DisplayEnvironment env;
    // The map is captured by value, so the result does not depend on the row's lifetime. An unset
    // name gives nullopt but a name set to "" gives an empty string, the difference the empty
    // DISPLAY row relies on.
    env.getenv = [vars = c.env](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    env.args = c.args;
    env.x_reachable = [answers = c.x_answers](const std::string&) { return answers; };
    return env;
}

const ProbeCase probe_cases[] = {
    {"no display at all", {}, {}, false, false},
    {"empty DISPLAY counts as none", {{"DISPLAY", ""}}, {}, true, false},
    {"reachable X display", {{"DISPLAY", ":5"}}, {}, true, true},
    {"unreachable X display", {{"DISPLAY", ":5"}}, {}, false, false},
    {"Wayland session without X", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false, true},
    {"unreachable X display beside Wayland", {{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false, true},
    {"offscreen platform needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false, true},
    {"xcb chosen without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, {}, false, false},
    {"xcb chosen and reachable", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, true, true},
    {"fallback list with another plugin is trusted", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false, true},
    {"platform argument wins over the environment",
     {{"QT_QPA_PLATFORM", "xcb"}},
     {"-platform", "offscreen"},
     false,
     true},
    {"display argument is probed", {}, {"-display", ":7"}, true, true},
};

} // namespace

TEST(DisplayProbe, DecidesWhetherAWindowCanBeTried) {
    for (const auto& c : probe_cases) {
        SCOPED_TRACE(c.label);
        const auto reason = display_unavailable_reason(fake(c));
        // A reason means that no window is possible, hence the negation.
        EXPECT_EQ(!reason.has_value(), c.window_possible) << reason.value_or("");
    }
}

TEST(DisplayProbe, ReasonNamesTheUnreachableDisplay) {
    const ProbeCase c{"", {{"DISPLAY", ":42"}}, {}, false, false};
    EXPECT_EQ(display_unavailable_reason(fake(c)).value_or(""), "无法连接到图形显示 ':42'");
}

TEST(DisplayProbe, ProbedDisplayIsTheArgumentWhenGiven) {
    std::string probed;
    ProbeCase c{"", {{"DISPLAY", ":1"}}, {"-display", ":9"}, true, true};
    DisplayEnvironment env = fake(c);
    // Replaces the fixed answer by one that records its argument, with :1 and :9 both on offer.
    env.x_reachable = [&probed](const std::string& display) {
        probed = display;
        return true;
    };
    EXPECT_FALSE(display_unavailable_reason(env));
    EXPECT_EQ(probed, ":9");
}
