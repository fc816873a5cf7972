// The cover picture of a book: its title and a byline set in a CJK font on
// a plain background, as PNG bytes. Drawn with the GUI toolkit's painter
// into an image in memory. When the program runs no GUI (the command line),
// a bare GUI application on the offscreen platform is made for it, once and
// kept to the end: no display is needed and the widget toolkit is never
// started.
//
// Encoding: the texts are UTF-8.
#pragma once

#include <string>

namespace platform {

struct CoverText {
    std::string title;
    std::string byline; // under the title; may be empty
};

// The picture of width x height pixels. False with a message when it cannot
// be drawn (no font, no platform); png is then empty. The same text gives
// the same bytes.
bool RenderCoverPng(const CoverText& text, int width, int height, std::string& png,
                    std::string& error);

} // namespace platform
