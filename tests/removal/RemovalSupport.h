#pragma once

#include "fixtures/TestSupport.h"

#include <QDir>
#include <QString>

#include <ostream>

#include <plist/plist.h>

namespace RemovalSupport {

// An application bundle with a real Info.plist naming its identifier.
inline void writeBundle(const QString& bundle, const QString& identifier)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.toUtf8().constData()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    TestSupport::writeText(bundle + QStringLiteral("/Contents/Info.plist"), QByteArray(xml, int(length)));
    plist_to_xml_free(xml);
    plist_free(dict);
    TestSupport::writeFile(bundle + QStringLiteral("/Contents/MacOS/run"), 64);
}

}

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
