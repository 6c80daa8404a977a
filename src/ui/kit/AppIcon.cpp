/*
 * Loads the application's icon from its compiled-in resource path each time it is asked for.
 */
#include "AppIcon.h"

namespace AppIcon {

QIcon icon()
{
    return QIcon(QStringLiteral(":/pulvo/pulvo.svg"));
}

}
