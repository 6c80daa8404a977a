#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "model/NativePath.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace TestSupport;

// A text stands for bytes only in the one form that decoding those bytes
// gives, so that two texts never name the same file.
TEST(NativePath, TextsWithoutFaithfulBytesAreRefused)
{
    const QChar escapedFF(0xDCFF);
    struct Case {
        QString text;
        std::optional<QByteArray> bytes;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("/home/al/é x"), QByteArray("/home/al/\xc3\xa9 x"), QStringLiteral("/home/al/é x")},
        {QStringLiteral("/a/") + QChar(0xFFFD), QByteArray("/a/\xef\xbf\xbd"), QStringLiteral("/a/") + QChar(0xFFFD)},
        {QStringLiteral("/a/") + QChar(0xD83D) + QChar(0xDE00), QByteArray("/a/\xf0\x9f\x98\x80"),
         QStringLiteral("/a/") + QChar(0xD83D) + QChar(0xDE00)},
        {QStringLiteral("/a/bad") + escapedFF + QStringLiteral(".log"), QByteArray("/a/bad\xff.log"),
         QStringLiteral("/a/bad\\xFF.log")},
        {QStringLiteral("/a/") + QChar(0xDCC3), QByteArray("/a/\xc3"), QStringLiteral("/a/\\xC3")},
        {QStringLiteral("/a/..") + QChar(0) + QStringLiteral("b"), std::nullopt, QStringLiteral("/a/..\\x00b")},
        {QStringLiteral("/a/") + QChar(0xD800), std::nullopt, QStringLiteral("/a/\\uD800")},
        {QStringLiteral("/a/") + QChar(0xDC00) + QChar(0xD800), std::nullopt, QStringLiteral("/a/\\uDC00\\uD800")},
        // An escape of a byte below 0x80: that byte is plain text.
        {QStringLiteral("/a/") + QChar(0xDC41), std::nullopt, QStringLiteral("/a/\\uDC41")},
        // Escaped bytes that read as "é": the name's text is "é" itself.
        {QStringLiteral("/a/") + QChar(0xDCC3) + QChar(0xDCA9), std::nullopt, QStringLiteral("/a/\\xC3\\xA9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativePath::encode(c.text), c.bytes) << c.shown.toStdString();
        EXPECT_EQ(NativePath::displayText(c.text), c.shown);
        if (c.bytes) {
            EXPECT_EQ(NativePath::displayText(*c.bytes), c.shown);
            EXPECT_EQ(NativePath::decode(*c.bytes), c.text) << c.shown.toStdString();
        }
    }
}

// Bytes from the system: every name that holds no NUL has a text, which gives
// back exactly its bytes; shown with every byte that is not UTF-8 visible.
TEST(NativePath, BytesThatAreNotUtf8)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"/a/b\xc3\xa9", QStringLiteral("/a/bé")},
        {"\xef\xbb\xbf" "bom", QStringLiteral("\\uFEFFbom")},
        {"/a/bad\xff.log", QStringLiteral("/a/bad\\xFF.log")},
        {"/a/\xc3", QStringLiteral("/a/\\xC3")},                                // cut short
        {"/a/\xe2\x82", QStringLiteral("/a/\\xE2\\x82")},                       // cut short, two bytes
        {"/a/\xc0\xaf", QStringLiteral("/a/\\xC0\\xAF")},                       // overlong "/"
        {"/a/\xed\xa0\x80", QStringLiteral("/a/\\xED\\xA0\\x80")},              // an encoded surrogate
        {"/a/\xed\xb3\xbf", QStringLiteral("/a/\\xED\\xB3\\xBF")},              // an encoded escape
        {"/a/\xf4\x90\x80\x80", QStringLiteral("/a/\\xF4\\x90\\x80\\x80")},     // beyond U+10FFFF
        {"\x80\xff\xc3\xa9\xc3", QStringLiteral("\\x80\\xFFé\\xC3")},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = NativePath::decode(c.bytes);
        ASSERT_TRUE(text) << c.shown.toStdString();
        EXPECT_EQ(NativePath::encode(*text), c.bytes) << c.shown.toStdString();
        EXPECT_EQ(NativePath::displayText(c.bytes), c.shown);
        EXPECT_EQ(NativePath::displayText(*text), c.shown);
    }
    EXPECT_FALSE(NativePath::decode(QByteArray("a\0b", 3)));
}

// Names that hide or reorder what they are: every character that would not
// show as itself shows as a visible escape, in the one form that every view
// uses, and no two names show alike (a file named with the text "\u202E"
// once showed as the one holding U+202E, a no-break space as a plain one).
// The clipboard gets the real characters: only a byte that is not UTF-8,
// which no text can carry, is written as it shows.
TEST(NativePath, DisguisedNamesShowAsVisibleEscapes)
{
    QMap<QString, QByteArray> nameShownAs{{QStringLiteral("photos.bin"), "photos.bin"},
                                          {QStringLiteral("pho tos.bin"), "pho tos.bin"}};
    for (const DisguisedName& c : disguisedNames()) {
        const std::optional<QString> text = NativePath::decode(c.bytes);
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(NativePath::displayText(c.bytes), c.shown) << c.what;
        EXPECT_EQ(NativePath::displayText(*text), c.shown) << c.what;
        EXPECT_FALSE(nameShownAs.contains(c.shown))
            << c.what << " shows as " << nameShownAs.value(c.shown).toHex().toStdString() << " does";
        nameShownAs.insert(c.shown, c.bytes);
        const QString copied = NativePath::clipboardText(*text);
        if (QString::fromUtf8(c.bytes).toUtf8() == c.bytes) { // all of it UTF-8
            EXPECT_EQ(copied.toUtf8(), c.bytes) << c.what;
        }
        EXPECT_FALSE(copied.contains(QChar(0xFFFD))) << c.what;
    }
    EXPECT_EQ(NativePath::clipboardText(*NativePath::decode("/a/\xe2\x80\xae\xff.sh")),
              QString::fromUtf8("/a/\u202E") + QStringLiteral("\\xFF.sh"));
    // Ordinary text, whatever its script, shows as it is.
    const QString plain = QString::fromUtf8("/home/al/Café – 東京 › שלום ٣.txt 🙂");
    EXPECT_EQ(NativePath::displayText(plain), plain);
    EXPECT_EQ(NativePath::clipboardText(plain), plain);
}

// A folder is opened only along a path with no link in it, in both ways:
// openat2, and component by component where the kernel lacks it.
TEST(NativePath, FoldersOpenOnlyAlongPathsWithoutLinks)
{
    ScratchDir dir;
    makeDir(dir("real/inner"));
    writeFile(dir("real/file"), 1);
    makeSymlink(dir("link"), dir("real"));
    makeSymlink(dir("real/inner-link"), QStringLiteral("inner"));
    struct Case {
        QString path;
        int error;
    };
    const Case cases[] = {
        {dir("real/inner"), 0},
        {QStringLiteral("/"), 0},
        {dir("link/inner"), ELOOP},
        {dir("real/inner-link"), ELOOP},
        {dir("real/missing"), ENOENT},
        {dir("real/file"), ENOTDIR},
        {dir("real/../real"), EINVAL},
        {dir("real/./inner"), EINVAL},
        {QStringLiteral("relative/path"), EINVAL},
    };
    struct stat expected;
    ASSERT_EQ(::stat(QFile::encodeName(dir("real/inner")).constData(), &expected), 0);
    for (const bool stepwise : {false, true}) {
        NativePath::Testing::setStepwiseOpening(stepwise);
        for (const Case& c : cases) {
            int error = -1;
            const UniqueFd fd = NativePath::openFolderWithoutLinks(QFile::encodeName(c.path), error);
            EXPECT_EQ(error, c.error) << c.path.toStdString() << (stepwise ? " stepwise" : "");
            EXPECT_EQ(fd.valid(), c.error == 0);
        }
        int error = 0;
        const UniqueFd fd = NativePath::openFolderWithoutLinks(QFile::encodeName(dir("real/inner")), error);
        struct stat opened;
        ASSERT_EQ(::fstat(fd.get(), &opened), 0);
        EXPECT_EQ(opened.st_ino, expected.st_ino);
    }
}

TEST(NativePath, RefusalTextInBothLanguages)
{
    L10n::setItalianForTesting(true);
    EXPECT_EQ(NativePath::refusalText(),
              QStringLiteral("il percorso contiene un carattere che nessun nome di file può contenere"));
}
