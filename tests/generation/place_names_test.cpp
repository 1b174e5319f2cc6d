/*
 * Pins the texts that two enums turn into: machine names for both, and the Chinese labels for one
 * value of each. Code that reads the machine names depends on their exact spelling, so renaming
 * one has to fail here. The functions are called without a namespace and are found through that of
 * their enum arguments.
 */
#include "generation/place_names.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using generation::Area;
using generation::UnvisitedPlace;

TEST(PlaceNames, MachineNamesAndLabels) {
    // Each machine name is spelled like its enumerator. A new enumerator needs a row here, since
    // the loop covers only what is listed.
    const std::pair<UnvisitedPlace, const char*> places[] = {{UnvisitedPlace::textbox, "textbox"},
                                                             {UnvisitedPlace::footnote, "footnote"},
                                                             {UnvisitedPlace::endnote, "endnote"},
                                                             {UnvisitedPlace::comment, "comment"},
                                                             {UnvisitedPlace::first_header, "first_header"},
                                                             {UnvisitedPlace::first_footer, "first_footer"},
                                                             {UnvisitedPlace::even_header, "even_header"},
                                                             {UnvisitedPlace::even_footer, "even_footer"},
                                                             {UnvisitedPlace::other, "other"}};
    // EXPECT_STREQ compares characters, where EXPECT_EQ on two const char* would compare
    // addresses.
    for (const auto& [place, name] : places)
        EXPECT_STREQ(json_name(place), name);
    EXPECT_STREQ(json_name(Area::body), "body");
    EXPECT_STREQ(json_name(Area::table), "table");
    EXPECT_STREQ(json_name(Area::header), "header");
    EXPECT_STREQ(json_name(Area::footer), "footer");
    EXPECT_STREQ(label(UnvisitedPlace::first_header), "首页页眉");
    EXPECT_STREQ(label(Area::table), "表格");
}

} // namespace
