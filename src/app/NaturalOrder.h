#pragma once

#include <QString>

// The order in which people expect names in a file list: letter case and
// accents ignored, runs of digits compared by their value ("file 9" before
// "file 10").
namespace NaturalOrder {

// The form of a name that is compared; made once per name when sorting many.
QString key(const QString& name);
// -1, 0 or 1 for two keys.
int compareKeys(const QString& a, const QString& b);
// -1, 0 or 1 for two names.
int compare(const QString& a, const QString& b);

}
