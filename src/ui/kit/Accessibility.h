#pragma once

#include <QString>

// What assistive tools (a screen reader over AT-SPI) read of the widgets every
// window shares, where Qt's own interfaces say less than the window shows:
// a combo box is named by its label (Qt names it by its value here), a
// window made of a plain widget is a window (Qt makes it a filler), a widget
// that hands its focus on does not say it is focused beside the one that has
// it, and an alert reads its texts without the marks that keep their
// directions apart on screen.
namespace Accessibility {

// Makes every such widget of this application answer with these interfaces.
void install();

// A shown text as it is read aloud: without the direction and invisible marks
// (the format characters, U+200E, U+2066 to U+2069 and the like) that place
// its parts on screen and that a reader would spell out or stumble on.
QString readable(const QString& shown);

}
