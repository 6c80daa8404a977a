/*
 * Maps each Safety value to its badge label, Italian then English, through L10n::text.
 */
#include "Safety.h"

#include "L10n.h"

namespace SafetyInfo {
QString label(Safety safety)
{
    switch (safety) {
    case Safety::regenerable: return L10n::text("Rigenerabile", "Regenerable");
    case Safety::discarded: return L10n::text("Già cestinato", "In the Trash");
    case Safety::temporary: return L10n::text("Temporaneo", "Temporary");
    case Safety::review: return L10n::text("Da verificare", "Review");
    }
    // Reached only for a value outside the named cases, which gets an empty label.
    return {};
}
}
