#pragma once

#include <QIcon>
#include <QString>

// The interface's symbols. Views name a symbol ("chevron.left", "folder", ...)
// and get the desktop theme's icon that the one table below maps it to, or a
// drawn stand-in where the theme has none, so no button is ever left blank.
namespace Symbols {

// Makes theme icons load where the desktop names no theme (offscreen, bare X
// servers): the XDG data folders' icon folders are searched, and Breeze (Breeze
// Dark on a dark palette) becomes the theme, or the fallback theme otherwise.
// Runs once; icon() calls it, so calling it early is optional.
void setUpTheme();

// The symbol's icon: the theme's, else the drawn stand-in.
QIcon icon(const QString& symbol);

// The theme icon name the table maps the symbol to; empty for an unknown symbol.
QString themeName(const QString& symbol);

// The drawn stand-in, whatever the theme has (shown for symbols the theme lacks).
QIcon drawnIcon(const QString& symbol);

}
