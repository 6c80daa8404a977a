#pragma once

#include <QString>

// Text order for version-like names.
namespace TextCompare {

// Orders two texts with every run of ASCII digits taken as a number ("v20.11.0"
// after "v20.9.0", "android-10" after "android-9"; leading zeros change
// nothing, so "v007" equals "v7") and every other character compared by its
// UTF-16 code, case counting. No locale is involved. Returns -1, 0 or 1.
int compareNumeric(const QString& a, const QString& b);

}
