#pragma once

#include <QString>

enum class Safety { regenerable, discarded, temporary, review };

namespace SafetyInfo {
QString label(Safety safety);
}
