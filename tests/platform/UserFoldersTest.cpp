/*
 * Tests UserFolders. parse turns the text of a user-dirs file and a home path into one path per
 * Kind, while read and configHome find and load that file through the environment. The first test
 * runs a table of file texts through parse with a fixed home. The second writes real files under a
 * scratch home, points XDG_CONFIG_HOME at them, and puts the variable back at the end.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/NativePath.h"
#include "platform/UserFolders.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace TestSupport;
using Kind = UserFolders::Kind;

// What an Italian desktop writes, and the shapes the shell that the desktop's
// own reader hands the file to would still take.
TEST(UserFolders, NamesAreReadAsTheDesktopsReaderReadsThem)
{
    // Every case uses this home, so each expected path starts with it, except for the absolute
    // case.
    const QString home = "/home/ada";
    struct Case {
        const char* what;
        QByteArray text;
        Kind kind;
        QString expected;
    };
    // When the text gives no usable line for the Kind asked for, the expected value is the home
    // plus that folder's default name: Kind::download gives /home/ada/Downloads. The NUL case
    // passes an explicit length of 37 so the byte array keeps the bytes after the NUL; built from
    // a plain C string, it would end at the NUL. The last case builds its expected path with
    // NativePath::decode from the same bytes, so parse must decode the value the same way.
    const Case cases[] = {
        {"italian desktop", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n",
         Kind::download, "/home/ada/Scaricati"},
        {"no file", "", Kind::download, "/home/ada/Downloads"},
        {"videos default", "", Kind::videos, "/home/ada/Videos"},
        {"public default", "", Kind::publicShare, "/home/ada/Public"},
        {"absolute", "XDG_PICTURES_DIR=\"/data/foto\"\n", Kind::pictures, "/data/foto"},
        {"blanks and a trailing slash", "  XDG_MUSIC_DIR=\"$HOME/La mia musica/\"  # mine\n", Kind::music,
         "/home/ada/La mia musica"},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/Doc \\\"A\\\"\"\n", Kind::documents, "/home/ada/Doc \"A\""},
        {"bare word", "XDG_VIDEOS_DIR=$HOME/Video\n", Kind::videos, "/home/ada/Video"},
        {"the home itself turns the folder off", "XDG_DESKTOP_DIR=\"$HOME/\"\n", Kind::desktop, "/home/ada/Desktop"},
        {"the home by a detour", "XDG_DESKTOP_DIR=\"$HOME/x/..\"\n", Kind::desktop, "/home/ada/Desktop"},
        {"the root", "XDG_DESKTOP_DIR=\"/\"\n", Kind::desktop, "/home/ada/Desktop"},
        {"relative", "XDG_DOWNLOAD_DIR=\"Scaricati\"\n", Kind::download, "/home/ada/Downloads"},
        {"another variable", "XDG_DOWNLOAD_DIR=\"$HOMEPATH/x\"\n", Kind::download, "/home/ada/Downloads"},
        {"commented out", "# XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n", Kind::download, "/home/ada/Downloads"},
        {"no closing quote", "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\n", Kind::download, "/home/ada/Downloads"},
        {"a NUL", QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Sca\0ricati\"\n", 37), Kind::download,
         "/home/ada/Downloads"},
        {"the last line wins", "XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"\n", Kind::download,
         "/home/ada/B"},
        {"unknown names are passed over", "XDG_FOO_DIR=\"$HOME/x\"\nXDG_TEMPLATES_DIR=\"$HOME/Modelli\"\n",
         Kind::templates, "/home/ada/Modelli"},
        {"bytes that are not UTF-8", QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/T\xe9l\xe9") + "chargements\"\n",
         Kind::download, *NativePath::decode(QByteArray("/home/ada/T\xe9l\xe9") + "chargements")},
    };
    // SCOPED_TRACE tags a failure with the case's label, because every case in the loop fails at
    // the same line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UserFolders::parse(c.text, home).path(c.kind), c.expected);
    }
}

// The file is read from the config home, through the small-file reader: a
// FIFO there must not hold the scan, and a missing config home is no error.
TEST(UserFolders, TheFileIsReadFromTheConfigHome)
{
    // setHome makes the scratch dir the home that $HOME expands to, so the parsed download path
    // equals home("Scaricati").
    ScratchDir home;
    FS::Testing::setHome(home.path());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home("conf")));
    writeText(home("conf/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n");
    EXPECT_EQ(UserFolders::read().path(Kind::download), home("Scaricati"));

    // The regular file is removed so a FIFO can take its path. read must then fall back to the
    // default Downloads instead of waiting on the FIFO.
    QFile::remove(home("conf/user-dirs.dirs"));
    makeHostileFile(home("conf/user-dirs.dirs"), HostileFile::fifo);
    EXPECT_EQ(UserFolders::read().path(Kind::download), home("Downloads"));

    // A relative XDG_CONFIG_HOME is not used; configHome falls back to .config under the home.
    qputenv("XDG_CONFIG_HOME", "relative/conf");
    EXPECT_EQ(UserFolders::configHome(), home(".config"));
    // A variable that was unset before is unset again rather than set to empty, so later tests see
    // the environment as it was.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}
