/*
 * Checks that run_guarded runs a handler and turns whatever it throws into one error box on the
 * given parent, while a handler that returns normally shows nothing.
 */
#include "gui/guarded.h"

#include "scripted_dialogs.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

TEST(RunGuarded, WhateverAHandlerThrowsBecomesAnErrorBox) {
    struct Case {
        const char* label;
        std::function<void()> handler;
        std::vector<ShownMessage> shown;
    };
    // The thrown 42 does not derive from std::exception, so it has no description to show and
    // needs a catch for everything else.
    const Case cases[] = {
        {"nothing thrown, nothing shown", [] {}, {}},
        {"a standard exception shows its description",
         [] { throw std::runtime_error("写入失败"); },
         {warning_box("错误", "写入失败")}},
        {"anything else is an unknown error", [] { throw 42; }, {warning_box("错误", "未知错误")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget parent;
        ScriptedDialogs dialogs;
        run_guarded(&parent, dialogs, c.handler);
        EXPECT_EQ(dialogs.shown, c.shown);
        for (QWidget* shown_on : dialogs.parents)
            EXPECT_EQ(shown_on, &parent);
    }
}

} // namespace
