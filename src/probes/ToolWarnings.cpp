/*
 * Builds the two-language warning for a tool whose run did not complete, putting the result's
 * incompleteText in parentheses between the fixed phrase and the caller's consequence.
 */
#include "ToolWarnings.h"

#include "model/L10n.h"

namespace ToolWarnings {

QString incompleteAnswer(const Shell::Result& result, const QString& toolIt, const QString& toolEn,
                         const QString& consequenceIt, const QString& consequenceEn)
{
    const QString reason = QStringLiteral(" (") + result.incompleteText() + QLatin1Char(')');
    return L10n::text(toolIt + QStringLiteral(" non ha risposto del tutto") + reason + consequenceIt,
                      toolEn + QStringLiteral(" did not answer in full") + reason + consequenceEn);
}

}
