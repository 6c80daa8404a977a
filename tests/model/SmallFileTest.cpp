#include "model/SmallFile.h"

#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

using namespace TestSupport;

// What the reader gives for files that are what they seem, and the bounds.
TEST(SmallFile, ReadsRegularFilesUpToTheirBound)
{
    ScratchDir dir;
    writeText(dir("ten"), "0123456789");
    writeText(dir("empty"), "");
    makeSymlink(dir("link"), dir("ten"));
    makeDir(dir("folder"));
    struct Case {
        QString path;
        qint64 bound;
        SmallFile::Links links;
        SmallFile::Overflow overflow;
        std::optional<QByteArray> expected;
    };
    using L = SmallFile::Links;
    using O = SmallFile::Overflow;
    const Case cases[] = {
        {dir("ten"), 10, L::follow, O::unreadable, QByteArray("0123456789")},
        {dir("ten"), 9, L::follow, O::unreadable, std::nullopt},
        {dir("ten"), 4, L::follow, O::truncate, QByteArray("0123")},
        {dir("empty"), 10, L::follow, O::unreadable, QByteArray()},
        {dir("link"), 10, L::follow, O::unreadable, QByteArray("0123456789")},
        {dir("link"), 10, L::refuse, O::unreadable, std::nullopt},
        {dir("folder"), 10, L::follow, O::unreadable, std::nullopt},
        {dir("missing"), 10, L::follow, O::unreadable, std::nullopt},
        {dir("ten") + QChar(0), 10, L::follow, O::unreadable, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " bound " + std::to_string(c.bound));
        const auto read = SmallFile::read(c.path, c.bound, c.links, c.overflow);
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
        }
    }
}

// A FIFO once hung the scan for good, a link to /dev/zero and a sparse file
// grew memory without end: each is unreadable at once, in both overflow modes.
TEST(SmallFile, FilesThatAreNotWhatTheySeemAreUnreadable)
{
    ScratchDir dir;
    for (const HostileFile kind : allHostileFiles) {
        SCOPED_TRACE(describe(kind));
        const QString path = dir(QStringLiteral("hostile-%1").arg(int(kind)));
        makeHostileFile(path, kind);
        if (kind == HostileFile::sparseTerabyte) {
            // A regular file: its head is there to read, the whole is not.
            EXPECT_FALSE(SmallFile::read(path, SmallFile::jsonBound).has_value());
            EXPECT_EQ(SmallFile::read(path, 16, SmallFile::Links::follow, SmallFile::Overflow::truncate),
                      QByteArray(16, '\0'));
        } else {
            EXPECT_FALSE(SmallFile::read(path, SmallFile::jsonBound).has_value());
            EXPECT_FALSE(
                SmallFile::read(path, 16, SmallFile::Links::follow, SmallFile::Overflow::truncate).has_value());
        }
    }
}
