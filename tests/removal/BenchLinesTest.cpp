// pulvo-bench's scan prints the items as lines that its delete takes back:
// what an item needs for its removal has to pass through them unchanged.
#include "RemovalSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

QByteArray runBench(const QStringList& args, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PULVO_TEST_BUILD_DIR) + QStringLiteral("/bench/pulvo-bench"), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput();
}

}

// The Trash item's line carries the entries the scan counted: an entry
// trashed between the scan and the delete stays, with its record.
TEST(BenchLines, DeleteEmptiesOnlyWhatTheScanCounted)
{
    if (!QFileInfo(QStringLiteral(PULVO_TEST_BUILD_DIR) + QStringLiteral("/bench/pulvo-bench")).isExecutable())
        GTEST_SKIP() << "pulvo-bench is not built";
    FixtureHome home;
    const QString trash = home(".local/share/Trash");
    writeFile(trash + "/files/counted.bin", 100);
    ASSERT_TRUE(RemovalSupport::writeBytesFile(QFile::encodeName(trash) + "/files/caf\xe9", "x"));
    writeText(trash + "/info/counted.bin.trashinfo", "[Trash Info]\nPath=/x/counted.bin\n");
    writeText(trash + "/info/ghost.trashinfo", "[Trash Info]\nPath=/x/ghost\n");

    QByteArray trashLine;
    for (const QByteArray& line : runBench({QStringLiteral("scan"), QStringLiteral("--no-whole-home")}, home.path()).split('\n')) {
        if (line.contains("\"category\":\"trash\""))
            trashLine = line;
    }
    ASSERT_FALSE(trashLine.isEmpty());
    writeText(trash + "/files/later.bin", "later");
    writeText(trash + "/info/later.bin.trashinfo", "[Trash Info]\nPath=/x/later.bin\n");
    writeText(home("items.jsonl"), trashLine + '\n');

    const QByteArray result = runBench({QStringLiteral("delete"), QStringLiteral("--items"), home("items.jsonl")}, home.path());
    EXPECT_EQ(result, "{\"deleted\":[\"" + QFile::encodeName(trash) + "/files\"],\"errors\":[]}\n");
    EXPECT_FALSE(RemovalSupport::exists(QFile::encodeName(trash) + "/files/counted.bin"));
    EXPECT_FALSE(RemovalSupport::exists(QFile::encodeName(trash) + "/files/caf\xe9"));
    EXPECT_TRUE(RemovalSupport::exists(QFile::encodeName(trash) + "/files/later.bin"));
    EXPECT_EQ(RemovalSupport::trashRecords(trash).keys(), QList<QByteArray>{"later.bin"});
}
