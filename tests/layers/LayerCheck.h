#pragma once

#include <QString>
#include <QStringList>

// Reads the #include lines of a source tree laid out like src/ and holds them
// against the floors of src/: which folder may include which.
namespace LayerCheck {

struct Report {
    int files = 0;      // source files read
    int includes = 0;   // includes that name a file of the tree
    QStringList faults; // one line each, paths relative to the tree
};

Report check(const QString& root);

}
