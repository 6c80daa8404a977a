// The in-app preview: pictures, text heads and facts, read without following
// links or blocking on special files; the request that drives it.
#include "HangGuard.h"
#include "WidgetTestSupport.h"
#include "fixtures/TestSupport.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/preview/PreviewWindow.h"

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

// The texts are English so that facts compare against literal prefixes such as "Name: ". dir("x")
// gives a path inside a scratch folder.
class PreviewWindowTest : public ::testing::Test {
protected:
    PreviewWindowTest() { L10n::setItalianForTesting(false); }

    WidgetTestApp app;
    ScratchDir dir;
};

// The objects a screen reader hears as focused in the window's tree.
int focusedObjects(QAccessibleInterface* iface)
{
    // A null or invisible interface ends the branch, so controls on hidden pages are not counted
    // even if they report focus.
    if (!iface || iface->state().invisible)
        return 0;
    // Every visible node that reports focus adds one, summed over the whole visible subtree.
    int count = iface->state().focused ? 1 : 0;
    for (int i = 0; i < iface->childCount(); ++i)
        count += focusedObjects(iface->child(i));
    return count;
}

TEST_F(PreviewWindowTest, APictureIsReadScaledToFit)
{
    QImage image(4000, 1000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir("wide.png")));
    // The 4000×1000 picture must fit in 800×800 while keeping its 4:1 ratio. The width limit of
    // 800 decides the size, giving a height of 1000 × 800 / 4000 = 200.
    const PreviewContent content = PreviewContent::read(dir("wide.png"), QSize(800, 800));
    EXPECT_EQ(content.kind, PreviewContent::Kind::image);
    EXPECT_EQ(content.image.size(), QSize(800, 200));

    // showFile makes the window visible at once, but reading finishes later, so shownKind is
    // checked only after waitForReadingForTesting.
    PreviewWindow window;
    window.showFile(dir("wide.png"));
    EXPECT_TRUE(window.isVisible());
    window.waitForReadingForTesting();
    EXPECT_EQ(window.shownKind(), PreviewContent::Kind::image);
}

// Told by their bytes, not by their names, and decoded from those bytes.
TEST_F(PreviewWindowTest, EachPictureFormatWhoseReaderReadsOnlyItsBytesIsShown)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Each file gets a ".data" name, so the format cannot come from the extension. At 40×30 the
    // picture fits the 800 box and comes back unscaled.
    for (const char* format : {"png", "jpeg", "bmp", "ico", "ppm", "pgm", "pbm", "xpm", "xbm"}) {
        SCOPED_TRACE(format);
        const QString path = dir(QStringLiteral("picture-") + QLatin1String(format) + QStringLiteral(".data"));
        ASSERT_TRUE(image.save(path, format));
        const PreviewContent content = PreviewContent::read(path, QSize(800, 800));
        EXPECT_EQ(content.kind, PreviewContent::Kind::image);
        EXPECT_EQ(content.image.size(), QSize(40, 30));
    }
    // No writer for this one: the smallest GIF there is.
    writeText(dir("dot.data"), QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                                          "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                                          43));
    // The length 43 is passed explicitly because the literal contains zero bytes, which would
    // otherwise end the array early.
    EXPECT_EQ(PreviewContent::read(dir("dot.data"), QSize(800, 800)).image.size(), QSize(1, 1));
}

// An SVG draws the files it refers to; the preview decodes none: it shows the
// SVG's own text, and a window destroyed right after asking for one (as when
// the program quits) goes at once.
struct SvgReference {
    const char* name;
    // The entry is written into the SVG as an absolute path inside the scratch folder.
    const char* refers; // the entry of the test's folder the picture names
};

// Makes gtest print the case's name instead of the struct's raw bytes.
void PrintTo(const SvgReference& svg, std::ostream* out)
{
    *out << svg.name;
}

class PreviewSvgTest : public PreviewWindowTest, public ::testing::WithParamInterface<SvgReference> {};

TEST_P(PreviewSvgTest, ShowsItsTextAndReadsNothingElse)
{
    // The FIFO exists only for the naming_a_FIFO case. Opening it for reading would wait for a
    // writer forever.
    makeHostileFile(dir("pipe"), HostileFile::fifo);
    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(dir("other.png")));
    const QString path = dir(QStringLiteral("picture.svg"));
    // QFile::encodeName gives the path's local 8-bit bytes, which go into the xlink:href
    // attribute.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"40\" height=\"30\">\n<image xlink:href=\""
                           + QFile::encodeName(dir(QLatin1String(GetParam().refers)))
                           + "\" width=\"40\" height=\"30\"/>\n</svg>\n";
    writeText(path, svg);
    {
        const HangGuard guard("destroying the window right after it was asked for the SVG");
        auto window = std::make_unique<PreviewWindow>();
        window->showFile(path);
        // The window is destroyed right after the request, while its read may still be pending.
        // That destruction must not wait on the read.
        window.reset();
    }
    {
        const HangGuard guard("reading the SVG");
        const PreviewContent content = PreviewContent::read(path, QSize(800, 800));
        EXPECT_EQ(content.kind, PreviewContent::Kind::text);
        // The content must be the file's own bytes decoded as UTF-8, with text as the kind and not
        // image. That shows the SVG was never drawn.
        EXPECT_EQ(content.text, QString::fromUtf8(svg));
    }
}

// The case names already contain only letters and underscores, so the name generator uses them as
// they are.
INSTANTIATE_TEST_SUITE_P(Svg, PreviewSvgTest,
                         ::testing::Values(SvgReference{"naming_itself", "picture.svg"}, SvgReference{"naming_a_FIFO", "pipe"},
                                           SvgReference{"naming_another_picture", "other.png"}),
                         [](const ::testing::TestParamInfo<SvgReference>& info) { return std::string(info.param.name); });

TEST_F(PreviewWindowTest, ATextShowsItsFirstLines)
{
    QByteArray text;
    // Each of the 500 lines contains a middle dot and an è, so the UTF-8 decoding of the head is
    // checked along with the cut.
    for (int i = 1; i <= 500; ++i)
        text += "line " + QByteArray::number(i) + " · è\n";
    writeText(dir("notes.txt"), text);
    PreviewWindow window;
    window.showFile(dir("notes.txt"));
    window.waitForReadingForTesting();
    ASSERT_EQ(window.shownKind(), PreviewContent::Kind::text);
    const QStringList lines = window.shownText().split('\n');
    EXPECT_EQ(lines.first(), QString::fromUtf8("line 1 · è"));
    EXPECT_EQ(lines[PreviewContent::maxLines - 1], QString::fromUtf8("line 200 · è"));
    EXPECT_EQ(lines.last(), QString::fromUtf8("…"));
}

// An entry whose name is not UTF-8, or hides or reorders what it is, is read
// by its own bytes, and its title and facts show the name escaped.
TEST_F(PreviewWindowTest, NamesAreReadByTheirBytesAndShownEscaped)
{
    struct Case {
        QByteArray name;
        QString shown;
    };
    // The three names are a lone non-UTF-8 byte, two invalid bytes, and a right-to-left override
    // (U+202E) that would display the end of the name reversed. The escaped forms are what the
    // title and facts must show.
    const Case cases[] = {
        {"caf\xe9.txt", QStringLiteral("caf\\xE9.txt")},
        {"\xff\xfe.txt", QStringLiteral("\\xFF\\xFE.txt")},
        {"invoice\xe2\x80\xae" "fdp.sh", QStringLiteral("invoice\\u202Efdp.sh")},
    };
    for (const Case& c : cases) {
        // The test relies on decode giving a value for each of these byte names.
        const QString name = *NativePath::decode(c.name);
        // The folder and the file share the name, so the "Where:" fact must also end in the
        // escaped name.
        const QString file = dir(name + '/' + name);
        writeFile(file, 16); // sixteen "x"
        PreviewWindow window;
        window.showFile(file);
        window.waitForReadingForTesting();
        // The facts are joined into the failure message, so a wrong kind shows what was read
        // instead.
        ASSERT_EQ(window.shownKind(), PreviewContent::Kind::text) << window.shownFacts().join('|').toStdString();
        EXPECT_EQ(window.shownText(), QString(16, QLatin1Char('x')));
        EXPECT_EQ(window.findChild<ElidedLabel*>(QStringLiteral("previewTitle"))->text(), c.shown);
        const QStringList facts = window.shownFacts();
        EXPECT_TRUE(facts.contains(QStringLiteral("Name: ") + c.shown)) << facts.join('|').toStdString();
        EXPECT_TRUE(std::any_of(facts.begin(), facts.end(), [&](const QString& f) {
            // The location is absolute and ends with the escaped folder name.
            return f.startsWith(QStringLiteral("Where: /")) && f.endsWith('/' + c.shown);
        })) << facts.join('|').toStdString();
        EXPECT_TRUE(std::any_of(facts.begin(), facts.end(), [](const QString& f) { return f.startsWith("Modified: "); }));
    }
}

TEST_F(PreviewWindowTest, OtherFilesShowTheirFacts)
{
    // 3000 zero bytes with a single x make neither text nor a picture, so only facts are shown.
    QByteArray binary(3000, '\0');
    binary[10] = 'x';
    writeText(dir("data.bin"), binary);
    PreviewWindow window;
    window.showFile(dir("data.bin"));
    window.waitForReadingForTesting();
    EXPECT_EQ(window.shownKind(), PreviewContent::Kind::facts);
    const QStringList facts = window.shownFacts();
    EXPECT_TRUE(facts.contains("Name: data.bin"));
    EXPECT_TRUE(facts.contains("Kind: File"));
    EXPECT_TRUE(facts.contains("Size: " + formatBytes(3000)));
    EXPECT_TRUE(std::any_of(facts.begin(), facts.end(), [](const QString& f) { return f.startsWith("Modified: "); }));
}

TEST_F(PreviewWindowTest, ALinkShowsItsOwnFactsNotWhatItPointsTo)
{
    writeText(dir("secret.txt"), "the target's text\n");
    makeSymlink(dir("link.txt"), dir("secret.txt"));
    // The link's target is plain text, yet read must report the link itself: facts, the kind
    // "Symbolic link", and no text.
    const PreviewContent content = PreviewContent::read(dir("link.txt"), QSize(800, 800));
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    EXPECT_EQ(content.kindText, "Symbolic link");
    EXPECT_TRUE(content.text.isEmpty());
}

TEST_F(PreviewWindowTest, APipeIsNeverOpened)
{
    // mkfifo returns 0 on success, so the pipe exists before read is called.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir("pipe")).constData(), 0600), 0);
    // Opening a pipe for reading would wait for a writer forever.
    const PreviewContent content = PreviewContent::read(dir("pipe"), QSize(800, 800));
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
}

TEST_F(PreviewWindowTest, AMissingEntrySaysWhy)
{
    // Even a missing entry yields facts, with a non-empty problem saying why.
    const PreviewContent content = PreviewContent::read(dir("gone.txt"), QSize(800, 800));
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    EXPECT_FALSE(content.problem.isEmpty());
}

TEST_F(PreviewWindowTest, AFolderShowsWhatItTakesOnDisk)
{
    writeFile(dir("folder/a.bin"), 100000);
    const PreviewContent content = PreviewContent::read(dir("folder"), QSize(800, 800));
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    EXPECT_EQ(content.kindText, "Folder");
    // value_or(0) makes an absent size fail the check. The folder takes at least the 100000 bytes
    // of its one file.
    EXPECT_GE(content.size.value_or(0), 100000);
}

TEST_F(PreviewWindowTest, TheLatestRequestWinsAndClosingClearsIt)
{
    writeText(dir("first.txt"), "first\n");
    writeText(dir("second.txt"), "second\n");
    PreviewWindow window;
    // Two requests are made back to back before any reading finishes, and only the second may be
    // shown.
    window.showFile(dir("first.txt"));
    window.showFile(dir("second.txt"));
    window.waitForReadingForTesting();
    EXPECT_EQ(window.file(), dir("second.txt"));
    EXPECT_EQ(window.shownText(), "second\n");

    // Closing clears the file, and a later request still works. showFile(std::nullopt) hides the
    // window and clears the file as well.
    window.close();
    EXPECT_EQ(window.file(), std::nullopt);
    window.showFile(dir("first.txt"));
    window.waitForReadingForTesting();
    EXPECT_EQ(window.shownText(), "first\n");
    window.showFile(std::nullopt);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.file(), std::nullopt);
}

TEST_F(PreviewWindowTest, EscapeClosesEvenFromTheText)
{
    writeText(dir("notes.txt"), "text\n");
    PreviewWindow window;
    window.showFile(dir("notes.txt"));
    window.waitForReadingForTesting();
    QPlainTextEdit* text = window.findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent straight to the text widget and not to the window, so closing must work even
    // when the key reaches the focused text first.
    QApplication::sendEvent(text, &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.file(), std::nullopt);
}

// The window holds the keyboard whatever page it shows: its facts and its
// pictures have no control to take it, and a reader heard nothing focused.
// It opens from the main window, whose list holds the keyboard until then.
TEST_F(PreviewWindowTest, EachPageLeavesOneObjectFocused)
{
    writeFile(dir("folder/a.bin"), 1000);
    writeText(dir("notes.txt"), "text\n");
    QImage image(40, 10, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir("small.png")));
    for (const char* entry : {"folder", "notes.txt", "small.png"}) {
        PreviewWindow window;
        // A separate window is made active and focused first, so the check sees whether showFile
        // takes activation away from it.
        QLineEdit owner;
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner)) << entry;
        ASSERT_TRUE(owner.hasFocus()) << entry;
        window.showFile(dir(entry));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << entry;
        window.waitForReadingForTesting();
        // Exactly one accessible object may be focused, whichever of the three pages is shown.
        EXPECT_EQ(focusedObjects(QAccessible::queryAccessibleInterface(&window)), 1) << entry;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape goes to whichever widget has focus, or to the window itself if none does.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &window, &escape);
        EXPECT_FALSE(window.isVisible()) << entry;
    }
}

}
