#pragma once

#include <QString>

// How safe an item is to remove, shown as its badge: `review` marks personal
// or irreplaceable data.
enum class Safety { regenerable, discarded, temporary, review };

namespace SafetyInfo {
QString label(Safety safety);
}
