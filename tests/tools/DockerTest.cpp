/*
 * Tests the docker probe through a fake docker script placed in the only search folder. Scanning
 * turns the rows of `system df --format {{json .}}` into cleanup candidates, each ending with a
 * note on the virtual disk. Parsing skips rows and figures it cannot read or believe. Removal runs
 * prune commands and retries once with a narrower flag. Each fake script first appends its
 * arguments to calls.log, so tests check both what came back and exactly which commands ran.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "tools/Docker.h"
#include "tools/Shell.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A fixture home with a folder of fake tools as the only search folder, so
// whatever docker the machine has is never reached.
class DockerTest : public ::testing::Test {
protected:
    FixtureHome home;

    void SetUp() override
    {
        // Reset to English before each test, since some tests switch to Italian and do not switch
        // back.
        L10n::setItalianForTesting(false);
        makeDir(home("bin"));
        // Only this folder is searched, so until a test writes a script there, docker counts as
        // absent.
        Shell::Testing::setSearchDirectories(QStringList{home("bin")});
    }

    // A fake docker that logs its arguments and then runs `body`.
    QString fakeDocker(const QByteArray& body)
    {
        // "$*" joins the arguments with spaces, so one scan logs the single line 'system df
        // --format {{json .}}'. The log is appended to and never truncated, so a test that writes
        // several fakes sees every call unless it deletes the log first.
        return writeScript(home("bin/docker"),
                           "echo \"$*\" >> '" + home("calls.log").toUtf8() + "'\n" + body);
    }

    QStringList calls() const
    {
        QFile file(home("calls.log"));
        // No log means docker never ran, which gives an empty list rather than a failure.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Mixed output for the parser: counts as strings and as numbers, a non-JSON line, a JSON array, a
// lowercase type, a zero build-cache row, and a build-cache row whose count 'x7' cannot be read.
const QByteArray usageOutput =
    "cat <<'EOF'\n"
    "{\"Active\":\"3\",\"Reclaimable\":\"1.2GB (45%)\",\"Size\":\"2.6GB\",\"TotalCount\":\"10\",\"Type\":\"Images\"}\n"
    "Error: this line is not JSON\n"
    "{\"Active\":1,\"Reclaimable\":\"20MB (80%)\",\"Size\":\"25MB\",\"TotalCount\":4,\"Type\":\"Containers\"}\n"
    "[\"Type\",\"Images\"]\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"3MB\",\"Size\":\"3MB\",\"TotalCount\":\"1\",\"Type\":\"Local Volumes\"}\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"9GB\",\"Size\":\"9GB\",\"TotalCount\":\"1\",\"Type\":\"images\"}\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"0B\",\"Size\":\"0B\",\"TotalCount\":\"0\",\"Type\":\"Build Cache\"}\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"512.5MB\",\"Size\":\"1GB\",\"TotalCount\":\"x7\",\"Type\":\"Build Cache\"}\n"
    "EOF\n";

}

TEST_F(DockerTest, ScanTurnsReclaimableRowsIntoCandidates)
{
    fakeDocker(usageOutput);
    writeFile(home("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw"), 40000);
    const ProbeFindings outcome = Docker::scan();

    EXPECT_EQ(calls(), QStringList{QStringLiteral("system df --format {{json .}}")});
    EXPECT_TRUE(outcome.warnings.isEmpty());
    // Eight lines give four items. The non-JSON line and the array are dropped. The lowercase
    // 'images' row neither adds an item nor replaces the 1.2 GB figure. The 0B build-cache row
    // gives way to the 512.5MB row, whose unreadable count does not stop it.
    ASSERT_EQ(outcome.items.size(), 4);
    // Every detail ends with the same virtual-disk note. It shows the home folder as ~ and formats
    // the disk's size with the same function the scan uses.
    const QString note = QStringLiteral(" Virtual disk: ~/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw uses ")
                         + formatBytes(FS::size(home("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw")))
                         + QLatin1Char('.');

    struct Expected {
        const char* id;
        QString name;
        QString detail;
        Safety safety;
        qint64 size;
        DockerTarget target;
    };
    // Worked figures: images are 10 in all with 3 active, so '7 of 10'; containers are 4 with 1
    // active, so 3 are not running. '1.2GB (45%)' reads as 1,200,000,000 bytes, with the
    // percentage ignored. Only volumes are marked for review.
    const Expected expected[] = {
        {"docker:images", QStringLiteral("Docker – unused images"),
         QStringLiteral("Images not used by any container (7 of 10). Pull or build them again when needed."),
         Safety::regenerable, 1200000000, DockerTarget::images},
        {"docker:containers", QStringLiteral("Docker – stopped containers"),
         QStringLiteral("3 containers not running. Files created inside the containers are lost (not those in volumes)."),
         Safety::regenerable, 20000000, DockerTarget::containers},
        {"docker:volumes", QStringLiteral("Docker – unused volumes"),
         QStringLiteral("Volumes not attached to any container. They may hold databases and project data: delete them only if you don't need them."),
         Safety::review, 3000000, DockerTarget::volumes},
        {"docker:buildCache", QStringLiteral("Docker – build cache"),
         QStringLiteral("Intermediate build layers. The next docker build will be slower."), Safety::regenerable,
         512500000, DockerTarget::buildCache},
    };
    for (int i = 0; i < 4; ++i) {
        const Candidate& c = outcome.items[i];
        EXPECT_EQ(c.id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.detail, expected[i].detail + note) << c.detail.toStdString();
        EXPECT_EQ(c.safety, expected[i].safety);
        EXPECT_EQ(c.knownSize, expected[i].size);
        EXPECT_EQ(c.removal, Removal(RemovalKind::Docker{expected[i].target}));
        EXPECT_EQ(c.category, Category::docker);
        EXPECT_TRUE(c.urls.isEmpty());
        EXPECT_FALSE(c.contentsOnly);
        EXPECT_FALSE(c.minSize.has_value());
        EXPECT_FALSE(c.date.has_value());
    }
}

TEST_F(DockerTest, ParseUsageReadsCountsAndSkipsWhatItCannotRead)
{
    // '+4' reads as 4 and '-1' as -1. The unreadable '1.5XB' becomes 0, while '2kB' is 2000. In
    // the second row, a count with a trailing space and a boolean Active both read as 0, yet the
    // row is kept. A non-string Type and a bare string line give no row.
    const QList<Docker::Usage> rows = Docker::parseUsage(QStringLiteral(
        "{\"Type\":\"Containers\",\"TotalCount\":\"+4\",\"Active\":\"-1\",\"Reclaimable\":\"1.5XB\",\"Size\":\"2kB\"}\n"
        "{\"Type\":\"Images\",\"TotalCount\":\"4 \",\"Active\":true}\n"
        "{\"Type\":7}\n"
        "\"Images\"\n"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (Docker::Usage{DockerTarget::containers, 0, 2000, 4, -1}));
    EXPECT_EQ(rows[1], (Docker::Usage{DockerTarget::images, 0, 0, 0, 0}));
}

// A docker that lies: a figure no volume can hold is not believed (the row
// then reads as reclaiming nothing and offers no item, as for a figure that
// cannot be read), and counts that contradict each other give no number of
// unused objects below zero or above the number there is.
TEST_F(DockerTest, FiguresNoDiskCanHoldAreNotBelieved)
{
    struct Case {
        const char* what;
        QByteArray row;
        std::optional<qint64> offered; // the item's size, or no item
        QString detail;                // how the item's detail begins
    };
    const QString images = QStringLiteral("Images not used by any container (");
    // The bound is a petabyte. '1PB' (10^15 bytes) is offered, but '1000.001TB'
    // (1,000,001,000,000,000 bytes) is not, and neither is a negative figure. Unused counts are
    // clamped: 2 in all with 5 active gives 0, and INT_MAX in all with INT_MIN active gives
    // INT_MAX rather than overflowing.
    const Case cases[] = {
        {"exabytes", R"({"Type":"Images","Reclaimable":"9.2e18B","Size":"9.2e18B","TotalCount":"2","Active":"1"})",
         std::nullopt, {}},
        {"the largest count", R"({"Type":"Images","Reclaimable":"9223372036854775807B","Size":"1GB","TotalCount":"2","Active":"1"})",
         std::nullopt, {}},
        {"just above a petabyte", R"({"Type":"Images","Reclaimable":"1000.001TB","Size":"2PB","TotalCount":"2","Active":"1"})",
         std::nullopt, {}},
        {"below zero", R"({"Type":"Images","Reclaimable":"-3GB","Size":"1GB","TotalCount":"2","Active":"1"})",
         std::nullopt, {}},
        {"a petabyte", R"({"Type":"Images","Reclaimable":"1PB","Size":"9.2e18B","TotalCount":"2","Active":"1"})",
         1'000'000'000'000'000, images + "1 of 2)"},
        {"more in use than there are", R"({"Type":"Images","Reclaimable":"2GB","Size":"3GB","TotalCount":"2","Active":"5"})",
         2'000'000'000, images + "0 of 2)"},
        {"counts at the ends of their range",
         R"({"Type":"Images","Reclaimable":"2GB","Size":"3GB","TotalCount":"2147483647","Active":"-2147483648"})",
         2'000'000'000, images + "2147483647 of 2147483647)"},
    };
    for (const Case& c : cases) {
        // Each case replaces the fake docker. The log keeps growing, but this test does not check
        // it.
        fakeDocker("cat <<'EOF'\n" + c.row + "\nEOF\n");
        const ProbeFindings outcome = Docker::scan();
        ASSERT_EQ(outcome.items.size(), c.offered ? 1 : 0) << c.what;
        if (c.offered) {
            EXPECT_EQ(outcome.items[0].knownSize, *c.offered) << c.what;
            EXPECT_TRUE(outcome.items[0].detail.startsWith(c.detail)) << c.what << ": " << outcome.items[0].detail.toStdString();
        }
        // parseUsage still returns the row, but whatever the input, the checked figure stays
        // between zero and a petabyte.
        const QList<Docker::Usage> rows = Docker::parseUsage(QString::fromUtf8(c.row));
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_TRUE(rows[0].total >= 0 && rows[0].total <= 1'000'000'000'000'000) << c.what;
    }
}

TEST_F(DockerTest, VirtualDisksInTheirFixedOrder)
{
    // The files are created in a different order from the expected one, so the result shows the
    // fixed order. The disk under the hidden folder in _lima is not listed.
    writeFile(home(".colima/_lima/default/datadisk"), 10);
    writeFile(home(".colima/_lima/default/diffdisk"), 10);
    writeFile(home(".colima/_lima/.hidden/diffdisk"), 10);
    writeFile(home("Library/Group Containers/HUAQ24HBR6.dev.orbstack/data/data.img"), 10);
    writeFile(home("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw"), 10);
    EXPECT_EQ(Docker::virtualDisks(),
              (QStringList{home("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw"),
                           home("Library/Group Containers/HUAQ24HBR6.dev.orbstack/data/data.img"),
                           home(".colima/_lima/default/diffdisk"), home(".colima/_lima/default/datadisk")}));
}

TEST_F(DockerTest, NoToolMeansNothingAndNoWarning)
{
    // With an empty search folder the scan is silent: no items and no warning.
    const ProbeFindings outcome = Docker::scan();
    EXPECT_TRUE(outcome.items.isEmpty());
    EXPECT_TRUE(outcome.warnings.isEmpty());
    EXPECT_EQ(Docker::executable(), std::nullopt);
}

TEST_F(DockerTest, DaemonThatDoesNotAnswerGivesOneWarning)
{
    struct Case {
        QByteArray body;
        bool italian;
        QString warning;
    };
    // Only the standard-error text goes in parentheses; the 'Client:' line on standard output is
    // left out. A run that exits 0 but prints no JSON row still counts as not responding, and its
    // warning has no parentheses.
    const Case cases[] = {
        {"echo 'Client: Docker Engine'\n"
         "echo 'Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?' >&2\n"
         "exit 1\n",
         false,
         QStringLiteral("Docker is installed but not responding (Cannot connect to the Docker daemon at "
                        "unix:///var/run/docker.sock. Is the docker daemon running?): start it and scan again to see "
                        "how much space you can reclaim.")},
        {"echo 'errore' >&2\nexit 1\n", true,
         QStringLiteral("Docker è installato ma non risponde (errore): avvialo e analizza di nuovo per vedere quanto "
                        "spazio puoi recuperare.")},
        // It answers, but with nothing readable: no failure text to show.
        {"echo 'WARNING: garbage'\n", false,
         QStringLiteral("Docker is installed but not responding: start it and scan again to see how much space you can "
                        "reclaim.")},
    };
    for (const Case& c : cases) {
        // The language is set per case, so the Italian case checks the translated warning.
        L10n::setItalianForTesting(c.italian);
        fakeDocker(c.body);
        const ProbeFindings outcome = Docker::scan();
        EXPECT_TRUE(outcome.items.isEmpty());
        EXPECT_EQ(outcome.warnings, QStringList{c.warning});
    }
}

TEST(DockerSize, ParseSize)
{
    // A locale with a decimal comma must not change what docker's text means.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    struct Case {
        const char* text;
        std::optional<qint64> bytes;
    };
    // Worked cases: 'KiB' and 'GiB' are powers of 1024 (3 KiB is 3072), 'kB' to 'PB' are powers of
    // 1000, and case does not matter ('1pb'). A bare number is bytes, but a lone 'p' is no unit.
    // Text after the unit is ignored, and leading spaces and newlines are skipped. '1,5GB' is 1
    // byte: the comma ends the number, and no unit follows it.
    const Case cases[] = {
        {"0B", 0},
        {"12.5kB", 12500},
        {"1.2GB (45%)", 1200000000},
        {"2.5GB (40%)", 2500000000},
        {"3KiB", 3072},
        {"7", 7},
        {"  1.5 MB", 1500000},
        {"1.2GB of disk space.", 1200000000},
        {"2TB", 2000000000000},
        {"1pb", 1000000000000000},
        {"1p", std::nullopt},
        {"1.5XB", std::nullopt},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {"1,5GB", 1},
        {"-2kB", -2000},
        {"1e3MB", 1000000000},
        {"5EB", std::nullopt},
        {"1e300GB", std::nullopt},
        {"9300PB", std::nullopt}, // beyond the signed 64-bit range
        {"0.9999B", 0},
        {"1.GB", 1000000000},
        {".5kB", 500},
        {"\n 2 GiB", 2147483648},
    };
    // Unlike the scan, parseSize keeps a negative figure ('-2kB' is -2000). '0.9999B' drops the
    // fraction, exponents such as '1e3MB' are read, and '5EB', '1.5XB', an empty text and a unit
    // alone give no figure.
    for (const Case& c : cases)
        EXPECT_EQ(Docker::parseSize(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

TEST_F(DockerTest, VolumePruneFallsBackOnAnUnknownFlag)
{
    // The fake fails only when the third argument is -af, exiting 125 with docker's unknown-flag
    // text, so the retry with -f succeeds and no error is returned.
    const QString docker = fakeDocker("if [ \"$3\" = -af ]; then echo \"unknown shorthand flag: 'a' in -af\" >&2; exit 125; fi\n"
                                      "echo 'Total reclaimed space: 1GB'\n");
    EXPECT_EQ(Docker::remove(DockerTarget::volumes, docker), std::nullopt);
    // Two calls in order: the first attempt, then the fallback.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("volume prune -af"), QStringLiteral("volume prune -f")}));
}

// Pruning 5,000 images prints 4.95 MB of "untagged:" and "deleted:" lines
// once the prune is done. Past the bound the output is read and dropped: the
// prune succeeded (it was reported as "the command wrote more than 4 MB and
// was stopped", though the space was freed).
TEST_F(DockerTest, APruneThatPrintsMoreThanTheBoundSucceeds)
{
    // 68,000 lines of 81 bytes each (the 80-character line plus its newline) make 5,508,000 bytes
    // before the summary line, well past the bound.
    const QString docker =
        fakeDocker("yes 'deleted: sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef' | head -n 68000\n"
                   "echo 'Total reclaimed space: 38.2GB'\n");
    EXPECT_EQ(Docker::remove(DockerTarget::images, docker), std::nullopt);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("image prune -af")});
}

TEST_F(DockerTest, RemovalStopsAtTheFirstOtherFailure)
{
    struct Case {
        DockerTarget target;
        QByteArray body;
        QStringList calls;
        QString message;
    };
    const Case cases[] = {
        // The only list: the unknown flag has no list to fall back to.
        {DockerTarget::images, "echo 'unknown flag: --all' >&2\nexit 125\n", {QStringLiteral("image prune -af")},
         QStringLiteral("unknown flag: --all")},
        // Any other failure ends the removal even though a second list exists.
        {DockerTarget::volumes, "echo 'Error response from daemon: a prune operation is already running' >&2\nexit 1\n",
         {QStringLiteral("volume prune -af")},
         QStringLiteral("Error response from daemon: a prune operation is already running")},
        {DockerTarget::buildCache, "exit 0\n", {QStringLiteral("builder prune -af")}, QString()},
        {DockerTarget::containers, "exit 0\n", {QStringLiteral("container prune -f")}, QString()},
    };
    for (const Case& c : cases) {
        // The log is appended to across cases, so each case starts without one.
        QFile::remove(home("calls.log"));
        const QString docker = fakeDocker(c.body);
        const std::optional<QString> error = Docker::remove(c.target, docker);
        EXPECT_EQ(error.value_or(QString()), c.message);
        // An empty expected message means success, so an error must be present exactly when a
        // message is expected.
        EXPECT_EQ(error.has_value(), !c.message.isEmpty());
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(DockerTest, RemovalWithoutTheTool)
{
    // With no docker path the message is localised: English by default, Italian after the switch.
    EXPECT_EQ(Docker::remove(DockerTarget::images, std::nullopt), QStringLiteral("Docker not found"));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(Docker::remove(DockerTarget::images, std::nullopt), QStringLiteral("Docker non trovato"));
}
