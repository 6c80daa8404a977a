#include "fixtures/TestSupport.h"
#include "platform/Applications.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace TestSupport;

// A FIFO as a bundle's Info.plist or as a desktop entry once hung the scan for
// good; a link to /dev/zero or a sparse entry grew memory until the scan
// ended; a nested Info.plist overflowed the stack. A bundle whose Info.plist
// does not read has no identifier; a desktop entry that is a regular file
// still names an application, by its identifier when its Name cannot be read.
TEST(Applications, FilesThatAreNotWhatTheySeemAreUnreadable)
{
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::propertyList)) {
        SCOPED_TRACE(spoiled.what);
        ScratchDir dir;
        makeDir(dir("Applications/Spoiled.app/Contents"));
        spoiled.make(dir("Applications/Spoiled.app/Contents/Info.plist"));
        writeTextPlist(dir("Applications/Editor.app/Contents/Info.plist"), {{"CFBundleIdentifier", "com.example.editor"}});
        makeDir(dir("applications"));
        const QString entry = dir("applications/net.example.viewer.desktop");
        spoiled.make(entry);
        Applications::setFoldersForTesting({dir("Applications")}, {dir("applications")});

        EXPECT_EQ(Applications::bundleIdentifier(dir("Applications/Spoiled.app")), std::nullopt);
        const Applications::Index index;
        EXPECT_EQ(index.identifiers(), (QSet<QString>{"com.example.editor", "net.example.viewer"}));
        struct stat st;
        const bool regular = ::stat(QFile::encodeName(entry).constData(), &st) == 0 && S_ISREG(st.st_mode);
        const QList<Applications::Found> found = index.all("net.example.viewer");
        ASSERT_EQ(found.size(), regular ? 1 : 0);
        if (regular) {
            EXPECT_EQ(found.first().path, entry);
            EXPECT_EQ(found.first().displayName, "net.example.viewer");
        }
    }
    Applications::setFoldersForTesting({}, {});
}
