#pragma once

#include "model/CleanItem.h"

#include <QIcon>
#include <QString>
#include <QStringList>

class QPainter;
class QPalette;
class QRect;

// The picture at the head of a result row: the application of the tool that
// removes the item, else the item's own file icon, else its category's symbol.
namespace ItemIcon {

enum class Source { application, file, symbol };

struct Choice {
    Source source = Source::symbol;
    QString path; // the application or the file whose icon it is; empty for the symbol
    QIcon icon;   // null for the symbol (painted dimmed from the symbol table)
};

// The tool applications that stand for an item removed by a tool, in the
// order they are tried; empty for file items and for other commands.
QStringList toolApplications(const CleanItem& item);

// The icon for the item, looked up now. Only the first listed application
// that exists is considered: when its icon cannot be read, the item falls
// through to the next steps rather than to another application.
Choice choose(const CleanItem& item);

// Paints the chosen icon into the square (26 x 26 in a row).
void paint(QPainter& painter, const QRect& square, const CleanItem& item, const QPalette& palette);

// Tests place the application paths under a folder of their own ("/" otherwise).
void setApplicationsRootForTesting(const QString& root);

}
