#pragma once

#include "fixtures/TestSupport.h"

#include <QDir>
#include <QString>

#include <ostream>

namespace RemovalSupport {

// An application bundle with a real Info.plist naming its identifier.
inline void writeBundle(const QString& bundle, const QString& identifier)
{
    TestSupport::writeTextPlist(bundle + QStringLiteral("/Contents/Info.plist"),
                                {{QStringLiteral("CFBundleIdentifier"), identifier}});
    TestSupport::writeFile(bundle + QStringLiteral("/Contents/MacOS/run"), 64);
}

}

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
