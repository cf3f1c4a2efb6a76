// Fatal messages on stderr: ours carry the program's name; the start-up
// checks' own texts stand exactly as the player has always worded them,
// with a hint of ours on a line of its own.

#include <gtest/gtest.h>

#include "platform/MessageBox.h"

namespace lantern {
namespace {

TEST(MessageBox, StartUpTextsStandAsWordedAndTheHintFollowsOnItsOwnLine) {
    struct Case {
        std::string text, hint, printed;
    } cases[] = {
        {"cannot open the window: no visual", "", "lantern: cannot open the window: no visual\n"},
        {"Sorry, sse/sse2 is required to run this demo.", "",
         "Sorry, sse/sse2 is required to run this demo.\n"},
        {"Sorry, your graphics card is not OpenGL 2.0 compatible. \n(No vertex texture image units are "
         "available.)",
         "'lantern info --gl' shows what this machine's OpenGL offers.",
         "Sorry, your graphics card is not OpenGL 2.0 compatible. \n(No vertex texture image units are "
         "available.)\nlantern: 'lantern info --gl' shows what this machine's OpenGL offers.\n"},
        {"The following needed opengl extensions were not available:\nglActiveTexture\n", "see the GL",
         "The following needed opengl extensions were not available:\nglActiveTexture\nlantern: see the "
         "GL\n"},
    };
    setMessageBoxesEnabled(false);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        if (c.printed.starts_with("lantern: cannot"))
            showError(c.text);
        else
            showError(c.text, c.hint);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed) << c.text;
    }
}

} // namespace
} // namespace lantern
