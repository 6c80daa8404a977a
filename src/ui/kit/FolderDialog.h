#pragma once

#include <QStringList>

class QWidget;

// Asks for folders with the toolkit's own dialog, whose columns fit their
// headings in every language and the desktop's dates.
namespace FolderDialog {

enum class Selection { one, several };

// The folders chosen, none when the user cancels. Choosing several needs the
// toolkit's dialog rather than the desktop's: only its views select more
// than one folder.
QStringList choose(QWidget* parent, const QString& startFolder, const QString& prompt, Selection selection);

}
