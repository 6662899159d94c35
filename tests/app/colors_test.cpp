/*
 * Checks which colour texts give a valid QColor and which are refused, then how style_color treats
 * a grey and a word that is no colour.
 */
#include "app/colors.h"

#include <gtest/gtest.h>

namespace velvane::app {
namespace colors_test {

TEST(WindowColors, NamesAndHexTexts) {
    // The expected greys are that per cent of 255, cut to a whole number: 55 gives 140.25, so 140,
    // which is 8c.
    const struct {
        const char* text;
        const char* hex;  // nullptr: not a colour
    } cases[] = {
        {"gray50", "#7f7f7f"}, {"grey50", "#7f7f7f"}, {"Gray55", "#8c8c8c"}, {"gray60", "#999999"},
        {"white", "#ffffff"},  {"#104862", "#104862"}, {"#a0c8e0", "#a0c8e0"}, {"#fff", "#ffffff"},
        {"gray51", nullptr},   {"#12", nullptr},       {"", nullptr},         {"greyish", nullptr},
    };
    for (const auto& c : cases) {
        const QColor color = window_color(c.text);
        if (c.hex) {
            ASSERT_TRUE(color.isValid()) << c.text;
            EXPECT_EQ(color.name().toStdString(), c.hex) << c.text;
        } else {
            EXPECT_FALSE(color.isValid()) << c.text;
        }
    }
    EXPECT_EQ(style_color("gray50"), "#7f7f7f");
    EXPECT_EQ(style_color("transparent"), "transparent") << "a style word passes through";
}

}  // namespace colors_test
}  // namespace velvane::app
