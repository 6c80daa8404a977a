#include "model/FS.h"
#include "model/NativePath.h"
#include "model/L10n.h"
#include "model/MountDeadline.h"
#include "platform/Applications.h"
#include "probes/DevTools.h"
#include "probes/SystemData.h"
#include "removal/Deleter.h"
#include "scan/Scanner.h"
#include "tools/Docker.h"
#include "tools/Shell.h"
#include "walk/TreeWalk.h"
#include "fixtures/TestSupport.h"
#include "removal/RemovalSupport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <mutex>
#include <unistd.h>

namespace {

struct Recorder {
    std::mutex mutex;
    QStringList texts;
    QList<std::optional<double>> fractions;

    Scanner::Report callback()
    {
        return [this](const QString& text, std::optional<double> fraction) {
            std::lock_guard lock(mutex);
            texts.append(text);
            fractions.append(fraction);
        };
    }
};

// A home with nothing of the machine's own: tools, applications, Trash and
// temporary roots all point into the fixture.
class PipelineHome : public TestSupport::FixtureHome {
public:
    PipelineHome()
    {
        L10n::setItalianForTesting(false);
        qputenv("XDG_DATA_HOME", (*this)(".local/share").toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("OLLAMA_MODELS");
        qunsetenv("HF_HOME");
        qunsetenv("HF_HUB_CACHE");
        qunsetenv("HUGGINGFACE_HUB_CACHE");
        TestSupport::makeDir((*this)("bin"));
        TestSupport::makeDir((*this)("tmp"));
        FS::Testing::setTempRoots(std::nullopt, std::nullopt, (*this)("tmp"));
        Applications::setFoldersForTesting({(*this)("Applications")}, {(*this)("desktop")});
        Shell::Testing::setSearchDirectories(QStringList{(*this)("bin")});
    }
};

const QStringList fixedTexts{
    QString::fromUtf8("Checking Trash and caches…"),
    QString::fromUtf8("Looking for leftovers of removed apps…"),
    QString::fromUtf8("Checking temporary files…"),
    QString::fromUtf8("Looking for local AI models…"),
    QString::fromUtf8("Looking for project dependencies and builds…"),
    QString::fromUtf8("Checking the Downloads folder…"),
    QString::fromUtf8("Looking for large files…"),
    QString::fromUtf8("Checking Docker, Homebrew and simulators…"),
};

const QString fullDiskAccessWarning = QString::fromUtf8(
    "Without “Full Disk Access” I can't analyze the Trash, attachments, app containers and UTM virtual machines.");

TEST(ScanPipeline, ReportsInOrderMeasuresEveryCandidateAndOrdersWarnings)
{
    PipelineHome home;
    // Three findings: two above the floor, one below it.
    TestSupport::writeFile(home("Library/Caches/com.example.big/data"), 6'000'000);
    TestSupport::writeFile(home("Library/Caches/com.example.small/data"), 10'000);
    TestSupport::writeFile(home("Projects/app/package.json"), 10);
    TestSupport::writeFile(home("Projects/app/node_modules/x/index.js"), 7'000'000);
    TestSupport::setMTime(home("Projects/app/package.json"), TestSupport::daysAgo(30));
    // A docker whose engine does not answer.
    TestSupport::writeScript(home("bin/docker"), "echo 'Cannot connect to the Docker daemon' >&2\nexit 1\n");

    Recorder recorder;
    Scanner scanner(recorder.callback());
    ScanOptions options;
    options.projectRoots = {home("Projects")};
    options.wholeHome = false;
    options.fullDiskAccess = false;
    const ScanResult result = scanner.scan(options);

    QStringList fixedSeen;
    QStringList measuring;
    for (const QString& text : recorder.texts) {
        EXPECT_TRUE(text.endsWith(QString::fromUtf8("…"))) << text.toStdString();
        if (fixedTexts.contains(text))
            fixedSeen.append(text);
        if (text.startsWith("Measuring sizes ("))
            measuring.append(text);
    }
    EXPECT_EQ(fixedSeen, fixedTexts);
    // Measuring comes last and counts every finished candidate, kept or not.
    ASSERT_FALSE(measuring.isEmpty());
    const qsizetype n = measuring.size();
    EXPECT_EQ(recorder.texts.mid(recorder.texts.size() - n), measuring);
    for (qsizetype i = 0; i < n; ++i)
        EXPECT_EQ(measuring[i], QString::fromUtf8("Measuring sizes (%1 of %2)…").arg(i + 1).arg(n));
    EXPECT_DOUBLE_EQ(*recorder.fractions.last(), 1.0);
    EXPECT_GE(n, qsizetype(result.items.size()));

    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    EXPECT_TRUE(ids.contains(home("Library/Caches/com.example.big"))) << ids.join('\n').toStdString();
    EXPECT_TRUE(ids.contains(home("Projects/app/node_modules"))) << ids.join('\n').toStdString();
    EXPECT_FALSE(ids.contains(home("Library/Caches/com.example.small")));

    ASSERT_FALSE(result.warnings.isEmpty());
    EXPECT_EQ(result.warnings.last(), fullDiskAccessWarning);
    EXPECT_GE(result.warnings.size(), 2) << "the docker warning comes before the access warning";
    EXPECT_TRUE(result.needsFullDiskAccess);
}

TEST(ScanPipeline, NothingFoundSendsNoMeasuringReportAndSkipsProjects)
{
    PipelineHome home;
    Recorder recorder;
    Scanner scanner(recorder.callback());
    ScanOptions options;
    options.wholeHome = false;
    options.fullDiskAccess = true;
    const ScanResult result = scanner.scan(options);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(result.needsFullDiskAccess);
    for (const QString& text : recorder.texts) {
        EXPECT_FALSE(text.startsWith("Measuring sizes")) << text.toStdString();
        EXPECT_NE(text, QString::fromUtf8("Looking for project dependencies and builds…"));
    }
}

// Names that are not UTF-8, in every kind of place the scan lists: each item
// is offered under its real path, measured there, shown with its bytes
// escaped, and can be removed.
TEST(ScanPipeline, NamesThatAreNotUtf8AreOfferedUnderTheirRealPaths)
{
    PipelineHome home;
    struct Case {
        const char* item;   // below the home folder, as bytes
        const char* inside; // the data within it ("" for the item itself)
        qint64 bytes;
        QString name;
    };
    const Case cases[] = {
        {"Library/Caches/com.bad\xff", "/data", 6'000'000, QStringLiteral("com.bad\\xFF")},
        {".cache/tool\xfe", "/data", 6'000'000, QString::fromUtf8("~/.cache › tool\\xFE")},
        {"Projects/app\xfd/node_modules", "/x/index.js", 6'000'000, QString::fromUtf8("app\\xFD › node_modules")},
        {"Downloads/old\xfc.zip", "", 21'000'000, QStringLiteral("old\\xFC.zip")},
        {"Documents/big\xff.bin", "", 9'000'000, QStringLiteral("big\\xFF.bin")},
    };
    const auto path = [&](const char* bytes) { return home(FS::decodedPath(bytes)); };
    for (const Case& c : cases)
        TestSupport::writeFile(path(c.item) + QString::fromUtf8(c.inside), c.bytes);
    TestSupport::setMTime(path("Downloads/old\xfc.zip"), TestSupport::daysAgo(200));

    Scanner scanner;
    ScanOptions options;
    options.projectRoots = {home("Projects")};
    options.wholeHome = false;
    options.largeFileThreshold = 8'000'000;
    const ScanResult result = scanner.scan(options);
    for (const Case& c : cases) {
        const QString expected = path(c.item);
        const auto item = std::find_if(result.items.begin(), result.items.end(),
                                       [&](const CleanItem& i) { return i.urls == QStringList{expected}; });
        ASSERT_NE(item, result.items.end()) << c.name.toStdString();
        EXPECT_EQ(item->name, c.name);
        EXPECT_GE(item->size, c.bytes);
        EXPECT_EQ(item->size, FS::measure({expected}).bytes);
    }

    const auto large = std::find_if(result.items.begin(), result.items.end(),
                                    [&](const CleanItem& i) { return i.urls == QStringList{path("Documents/big\xff.bin")}; });
    ASSERT_NE(large, result.items.end());
    const Deleter::Outcome outcome = Deleter::deleteItems({*large}, Disposal::permanently, {});
    EXPECT_EQ(outcome.deletedIDs, QStringList{large->id}) << outcome.errors.join('\n').toStdString();
    EXPECT_FALSE(FS::exists(path("Documents/big\xff.bin")));
}

// Names that hide or reorder what they are (an override that shows
// "invoice<U+202E>fdp.sh" as "invoicehs.pdf", a zero width space, a newline),
// in the scan's output, which pulvo-bench scan prints: every such character
// shows as a visible escape in the item's name and removal text, while its
// path and identity stay the real ones.
TEST(ScanPipeline, DisguisedNamesAreShownEscapedAndOfferedUnderTheirRealPaths)
{
    PipelineHome home;
    const QList<TestSupport::DisguisedName> names = TestSupport::disguisedNames();
    for (const TestSupport::DisguisedName& c : names)
        TestSupport::writeFile(home("Documents/") + *NativePath::decode(c.bytes), 200'000);
    const QString invoice = home(*NativePath::decode("Downloads/invoice\xe2\x80\xae" "fdp.sh"));
    TestSupport::writeFile(invoice, 21'000'000);
    TestSupport::setMTime(invoice, TestSupport::daysAgo(200));

    Scanner scanner;
    ScanOptions options;
    options.wholeHome = false;
    options.largeFileThreshold = 100'000;
    const ScanResult result = scanner.scan(options);
    const auto itemAt = [&](const QString& path) -> const CleanItem* {
        const auto found = std::find_if(result.items.begin(), result.items.end(),
                                        [&](const CleanItem& i) { return i.urls == QStringList{path}; });
        return found == result.items.end() ? nullptr : &*found;
    };
    for (const TestSupport::DisguisedName& c : names) {
        const QString path = home("Documents/") + *NativePath::decode(c.bytes);
        const CleanItem* item = itemAt(path);
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(item->name, c.shown) << c.what;
        EXPECT_EQ(item->removalPreview(), QStringLiteral("~/Documents/") + c.shown) << c.what;
        EXPECT_EQ(item->id, path) << c.what;
    }
    const CleanItem* offered = itemAt(invoice);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->name, QStringLiteral("invoice\\u202Efdp.sh"));
    EXPECT_EQ(offered->removalPreview(), QStringLiteral("~/Downloads/invoice\\u202Efdp.sh"));
}

// A name holding a backslash shows it doubled, once: probes hand their names
// and details to the scan as they read them, and the scan escapes them once
// (a name already shown, escaped again, showed "\\\\" for each backslash).
TEST(ScanPipeline, EveryProbeShowsANameEscapedOnce)
{
    PipelineHome home;
    const QString name = QStringLiteral("a\\u202Eb");
    const QString shown = QStringLiteral("a\\\\u202Eb");
    const QString twice = QStringLiteral("a\\\\\\\\u202Eb");
    const qint64 size = 6'000'000;
    TestSupport::writeFile(home("Library/Caches/") + name + "/data", size);
    TestSupport::writeFile(home(".cache/") + name + "/data", size);
    TestSupport::writeFile(home("Library/Application Support/") + name + "/Cache/data", size);
    TestSupport::writeFile(home("Projects/") + name + "/node_modules/data", size);
    TestSupport::writeFile(home("Library/Developer/Xcode/iOS DeviceSupport/") + name + "/data", size);
    TestSupport::writeFile(home(".android/avd/") + name + ".avd/data", size);
    TestSupport::writeFile(home("Documents/") + name + ".bin", size);
    TestSupport::writeTextPlist(home("Library/Developer/Xcode/DerivedData/App-abc/info.plist"),
                                {{QStringLiteral("WorkspacePath"), home(name + "/App.xcodeproj")}});
    TestSupport::writeFile(home("Library/Developer/Xcode/DerivedData/App-abc/Build/data"), size);

    Scanner scanner;
    ScanOptions options;
    options.wholeHome = false;
    options.projectRoots = {home("Projects")};
    options.largeFileThreshold = 1'000'000;
    const ScanResult result = scanner.scan(options);
    QStringList shownBy;
    for (const CleanItem& item : result.items) {
        const QString text = item.name + " | " + item.detail;
        EXPECT_FALSE(text.contains(twice)) << text.toStdString();
        if (text.contains(shown))
            shownBy << item.name;
    }
    QStringList expected{QStringLiteral("Android emulator – ") + shown,
                         QStringLiteral("DerivedData › App"),
                         QStringLiteral("iOS DeviceSupport – ") + shown,
                         shown,
                         shown + QString::fromUtf8(" › node_modules"),
                         shown + QString::fromUtf8(" – internal caches"),
                         shown + ".bin",
                         QString::fromUtf8("~/.cache › ") + shown};
    shownBy.sort();
    expected.sort();
    EXPECT_EQ(shownBy.join('\n').toStdString(), expected.join('\n').toStdString());
}

namespace {

// One scan with full disk access, large files from 6 MB.
ScanResult scanForSixMegabytes(bool wholeHome)
{
    Scanner scanner;
    ScanOptions options;
    options.wholeHome = wholeHome;
    options.fullDiskAccess = true;
    options.largeFileThreshold = 6'000'000;
    return scanner.scan(options);
}

QStringList sortedIds(const ScanResult& result)
{
    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    ids.sort();
    return ids;
}

}

// The names of this process's threads, but for the walking engine's shared
// ones, which serve every walk of the process and stay.
QStringList ownThreads()
{
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        if (name != QLatin1String("pulvo-walk"))
            names.append(name);
    }
    names.sort();
    return names;
}

TEST(ScanPipeline, NoThreadOfTheScanOutlivesIt)
{
    PipelineHome home;
    for (int i = 0; i < 40; ++i)
        TestSupport::writeFile(home(QStringLiteral("Library/Caches/com.example.app%1/data").arg(i)), 1000);
    TestSupport::writeScript(home("bin/docker"), "exit 1\n");
    Recorder recorder;
    Scanner scanner(recorder.callback());
    ScanOptions options;
    options.wholeHome = false;
    // A sanitizer's runtime starts a helper thread of its own with the first
    // thread of the process, and keeps it: let that happen before counting.
    std::thread([] {}).join();
    // That thread, joined, can stay listed for a moment: counted once the list holds still.
    QStringList before = ownThreads();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(10);
        const QStringList now = ownThreads();
        if (now == before)
            break;
        before = now;
    }
    scanner.scan(options);
    EXPECT_TRUE(recorder.texts.last().startsWith("Measuring sizes (40 of 4")) << recorder.texts.last().toStdString();
    // A joined thread can stay listed for a moment while the system ends it.
    QElapsedTimer waited;
    waited.start();
    while (ownThreads() != before && waited.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_EQ(ownThreads().join(", ").toStdString(), before.join(", ").toStdString());
}

// Every time limit at a fraction of its length while it lives.
struct ShortTimeLimits {
    explicit ShortTimeLimits(double scale = 0.01) { Shell::Testing::setTimeLimitScale(scale); }
    ~ShortTimeLimits() { Shell::Testing::setTimeLimitScale(1); }
};

TEST(ScanPipeline, HangingToolDoesNotDelayPastItsLimit)
{
    PipelineHome home;
    TestSupport::writeScript(home("bin/docker"), "exec sleep 600\n");
    const ShortTimeLimits shortLimits; // docker's own 20 seconds are 0.2
    Scanner scanner;
    ScanOptions options;
    options.wholeHome = false;
    QElapsedTimer timer;
    timer.start();
    const ScanResult result = scanner.scan(options);
    // Ended by docker's own limit, long before the 600 seconds, and said so.
    EXPECT_LT(timer.elapsed(), 20'000);
    EXPECT_TRUE(result.warnings.contains(QStringLiteral(
        "Docker is installed but not responding (the command timed out): start it and scan again to see how much "
        "space you can reclaim.")))
        << result.warnings.join('\n').toStdString();
}

// The tools the scan asks (docker, brew, the simulator tool, the Time Machine
// utility): one that does not answer in time, or whose answer is too long to
// keep whole, leaves a warning. The simulators, Homebrew and the snapshots
// once just went missing from the results.
TEST(ScanPipeline, AToolThatDoesNotAnswerInFullSaysSo)
{
    PipelineHome home;
    TestSupport::makeDir(home("Devices"));
    struct Tool {
        const char* name;
        std::function<ProbeFindings(const QString& fake)> probe;
        QString warning; // %1: the reason
    };
    const Tool tools[] = {
        {"docker", [](const QString&) { return Docker::scan(); },
         QStringLiteral("Docker is installed but not responding (%1): start it and scan again to see how much space "
                        "you can reclaim.")},
        {"brew", [](const QString& fake) { return DevTools::homebrewItems(fake); },
         QStringLiteral("Homebrew did not answer in full (%1): the old versions and downloads it can remove may be "
                        "missing from the results. Scan again to see them.")},
        {"xcrun", [&](const QString& fake) { return DevTools::simulatorItems(fake, home("Devices")); },
         QStringLiteral("The simulator tool did not answer in full (%1): simulators and runtimes may be missing from "
                        "the results. Scan again to see them.")},
        {"tmutil", [](const QString& fake) { return SystemData::snapshots(fake); },
         QStringLiteral("Time Machine did not answer in full (%1): local snapshots may be missing from the results. "
                        "Scan again to see them.")},
    };
    struct Answer {
        const char* what;
        QByteArray body;
        QString reason;
        double timeLimitScale;
    };
    const Answer answers[] = {
        // Each tool's own limit at a two-hundredth: docker's 20 seconds are 0.1.
        {"no answer in time", "exec sleep 600\n", QStringLiteral("the command timed out"), 0.005},
        {"an answer too long to keep",
         "yes 'com.apple.TimeMachine.2024-01-01-000000.local' | head -c 5000000\necho '==> This operation would free "
         "approximately 1.2GB of disk space.'\n",
         QStringLiteral("the command wrote more than 4 MB: only its start and end were read"), 1},
    };
    for (const Tool& tool : tools) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(tool.name) + ", " + answer.what);
            const QString fake = TestSupport::writeScript(home("bin/") + tool.name, answer.body);
            const ShortTimeLimits limits(answer.timeLimitScale);
            const ProbeFindings found = tool.probe(fake);
            EXPECT_TRUE(found.items.isEmpty());
            EXPECT_EQ(found.warnings, QStringList{tool.warning.arg(answer.reason)});
            QFile::remove(fake);
        }
    }
}

}

// Every small file that a scan reads is a FIFO, a link to /dev/zero, a sparse
// file of a terabyte or a property list nested 100,000 levels deep, and the
// model stores and the SDK hold links to / and /usr. Such a home once hung the
// scan for good, ended it, or filled it with system folders. The scan ends,
// offers nothing outside the home and still finds what is really there.
TEST(ScanPipeline, AHostileHomeIsScannedToASaneEnd)
{
    PipelineHome home;
    const TestSupport::WithoutBirthTimes withoutBirthTimes;
    TestSupport::writeFile(home("Library/Caches/com.example.big/data"), 6'000'000);
    TestSupport::seedHostileHome(home, home("Applications"), home("desktop"));

    Scanner scanner;
    ScanOptions options;
    options.wholeHome = true;
    options.fullDiskAccess = true;
    const ScanResult result = scanner.scan(options);

    QStringList ids;
    for (const CleanItem& item : result.items) {
        ids.append(item.id);
        for (const QString& url : item.urls)
            EXPECT_TRUE(url.startsWith(home.path() + '/')) << item.name.toStdString() << ": " << url.toStdString();
        EXPECT_FALSE(item.name.contains("android-99") || item.name.contains("pub/")) << item.name.toStdString();
    }
    EXPECT_TRUE(ids.contains(home("Library/Caches/com.example.big"))) << ids.join('\n').toStdString();
    for (const QString& name : TestSupport::hostileCacheNames())
        EXPECT_TRUE(ids.contains(home("Library/Caches/") + name)) << NativePath::displayText(name).toStdString();
}

// A home that holds other file systems, as a developer's does: a volume
// mounted in Documents, the home bound again inside itself, volumes mounted
// in the folders whose entries probes offer (caches, Downloads, the temporary
// folder), and FUSE file systems that never answer (sshfs or rclone once the
// network is gone) at the top of the home and among the caches. The scan ends
// without asking the silent ones anything, offers each finding once and
// nothing of another file system.
TEST(ScanPipeline, AHomeHoldingOtherFileSystemsIsScannedOnceToItsEnd)
{
    PipelineHome home;
    TestSupport::makeDir(home("remote"));
    TestSupport::makeDir(home(".cache/remote"));
    const TestSupport::SilentFuse remote(home("remote"), TestSupport::SilentFuse::Requests::fail);
    if (!remote.mounted())
        GTEST_SKIP() << remote.why;
    const TestSupport::SilentFuse cached(home(".cache/remote"), TestSupport::SilentFuse::Requests::fail);
    const TestSupport::WithoutBirthTimes withoutBirthTimes;
    constexpr qint64 large = 6'000'000;
    TestSupport::writeFile(home("Documents/big.iso"), large);
    TestSupport::writeFile(home("Downloads/old.zip"), 20'500'000, TestSupport::daysAgo(200));
    TestSupport::writeFile(home("Projects/app/package.json"), 10);
    TestSupport::writeFile(home("Projects/app/node_modules/x/index.js"), large);
    TestSupport::writeFile(home("Projects/crate/Cargo.toml"), 10);
    TestSupport::writeFile(home("Projects/crate/target/debug/app"), large);
    TestSupport::writeFile(home("Projects/tool/.venv/pyvenv.cfg"), 10);
    TestSupport::writeFile(home("Projects/tool/.venv/lib/site.bin"), large);
    TestSupport::makeDir(home("cycle"));
    const TestSupport::Mount cycle(home("cycle"), home.path());
    ASSERT_TRUE(cycle.mounted() && cached.mounted()) << cycle.why << cached.why;
    struct Volume {
        const char* at;
        const char* file;
        qint64 bytes;
    };
    const Volume volumes[] = {{"Documents/ext", "movie.mkv", large},
                              {"Library/Caches/com.example.mounted", "data", large},
                              {".cache/mounted", "data", large},
                              {"Downloads/Mounted", "old.iso", 20'500'000},
                              {"tmp/mounted", "old.bin", 2'000'000}};
    std::vector<std::unique_ptr<TestSupport::Mount>> mounts;
    for (const Volume& volume : volumes) {
        TestSupport::makeDir(home(volume.at));
        mounts.push_back(std::make_unique<TestSupport::Mount>(home(volume.at), "tmpfs", "size=32m"));
        ASSERT_TRUE(mounts.back()->mounted()) << mounts.back()->why;
        TestSupport::writeFile(home(volume.at) + '/' + volume.file, volume.bytes, TestSupport::daysAgo(200));
        TestSupport::setMTime(home(volume.at), TestSupport::daysAgo(200));
    }

    Scanner scanner;
    ScanOptions options;
    options.wholeHome = true;
    options.largeFileThreshold = large;
    const ScanResult result = scanner.scan(options);

    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    ids.sort();
    const QStringList once{home("Documents/big.iso"), home("Downloads/old.zip"), home("Projects/app/node_modules"),
                           home("Projects/crate/target"), home("Projects/tool/.venv")};
    EXPECT_EQ(ids.join('\n').toStdString(), once.join('\n').toStdString());
    EXPECT_FALSE(remote.asked());
    EXPECT_FALSE(cached.asked());
}

// A probe's own folder that a FUSE server serves, and that server has stopped
// answering, as sshfs and rclone do once the network is gone: ~/Downloads
// and ~/.cache themselves. Such a scan once never ended, held in the opening
// of the folder. Now each folder is given up at the deadline with a warning
// that names it, the scan ends, and what lies elsewhere is offered as before.
TEST(ScanPipeline, AProbesFolderWhoseServerStoppedAnsweringIsPassedOverWithAWarning)
{
    PipelineHome home;
    TestSupport::makeDir(home("Downloads"));
    TestSupport::makeDir(home(".cache"));
    const TestSupport::SilentFuse downloads(home("Downloads"), TestSupport::SilentFuse::Requests::wait);
    if (!downloads.mounted())
        GTEST_SKIP() << downloads.why;
    const TestSupport::SilentFuse cache(home(".cache"), TestSupport::SilentFuse::Requests::wait);
    ASSERT_TRUE(cache.mounted()) << cache.why;
    TestSupport::writeFile(home("Library/Caches/com.example.app/data"), 6'000'000);
    TestSupport::writeFile(home("Documents/big.iso"), 6'000'000);
    MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(300));
    const auto restore = qScopeGuard([] { MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(0)); });

    struct Language {
        bool italian;
        QStringList warnings;
    };
    const Language languages[] = {
        {false,
         {QStringLiteral("~/.cache does not answer; it is on a network or FUSE file system."),
          QStringLiteral("~/Downloads does not answer; it is on a network or FUSE file system.")}},
        {true,
         {QStringLiteral("~/.cache non risponde: si trova su un file system di rete o FUSE."),
          QStringLiteral("~/Downloads non risponde: si trova su un file system di rete o FUSE.")}},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.italian ? "Italian" : "English");
        L10n::setItalianForTesting(language.italian);
        const ScanResult result = scanForSixMegabytes(true);
        EXPECT_EQ(sortedIds(result).join('\n').toStdString(),
                  QStringList({home("Documents/big.iso"), home("Library/Caches/com.example.app")}).join('\n').toStdString());
        EXPECT_EQ(result.warnings.join('\n').toStdString(), language.warnings.join('\n').toStdString());
    }
    L10n::setItalianForTesting(false);
    // The scans ended while the servers still held what they were asked.
    EXPECT_TRUE(downloads.asked() && cache.asked());
    EXPECT_FALSE(downloads.cutOff() || cache.cutOff());
}

// ~/Downloads kept elsewhere: a link into an sshfs mount whose server stopped
// answering. The Downloads probe gave it up at the deadline, but the search
// for large files then followed the link as one of the home's top-level
// folders, and that scan never ended, in either mode. A top-level link that
// leads into such a mount is not followed: the scan ends with the one warning.
TEST(ScanPipeline, ALinkIntoAMountWhoseServerStoppedAnsweringHoldsNoScan)
{
    PipelineHome home;
    const TestSupport::ScratchDir elsewhere;
    TestSupport::makeDir(elsewhere("remote"));
    const TestSupport::SilentFuse remote(elsewhere("remote"), TestSupport::SilentFuse::Requests::wait);
    if (!remote.mounted())
        GTEST_SKIP() << remote.why;
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere("remote/downloads")).constData(),
                        QFile::encodeName(home("Downloads")).constData()),
              0);
    TestSupport::writeFile(home("Documents/big.iso"), 6'000'000);
    MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(300));
    const auto restore = qScopeGuard([] { MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(0)); });

    for (const bool wholeHome : {true, false}) {
        SCOPED_TRACE(wholeHome ? "whole home" : "project folders only");
        const ScanResult result = scanForSixMegabytes(wholeHome);
        EXPECT_EQ(sortedIds(result).join('\n').toStdString(), home("Documents/big.iso").toStdString());
        ASSERT_EQ(result.warnings.size(), 1);
        EXPECT_TRUE(result.warnings[0].endsWith(QStringLiteral(" does not answer; it is on a network or FUSE file system.")))
            << result.warnings[0].toStdString();
        // The scan ended while the server still held what it was asked.
        EXPECT_FALSE(remote.cutOff());
    }
}

// An Italian desktop names the user's folders in its language, in
// ~/.config/user-dirs.dirs: its downloads lie in ~/Scaricati. A disk image
// downloaded there in January 2024 once went unnoticed, as only ~/Downloads
// was read. The scan reads the folder the desktop names, says so in its
// progress, and dates the download in either language; a home whose desktop
// names nothing still has its ~/Downloads read.
TEST(ScanPipeline, OldDownloadsAreThoseOfTheFolderTheDesktopNames)
{
    const TestSupport::WithoutBirthTimes withoutBirthTimes;
    const QDateTime january(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    const QByteArray italianDesktop = "# written by xdg-user-dirs-update\n"
                                      "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n"
                                      "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n"
                                      "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n"
                                      "XDG_PICTURES_DIR=\"$HOME/Immagini\"\n";
    struct Case {
        const char* what;
        QByteArray userDirs; // empty: no user-dirs.dirs
        bool italian;
        const char* folder;  // where the image is offered
        const char* ignored; // where a like image is not
        QString detail;
        QString progress;
    };
    const Case cases[] = {
        {"Italian desktop, Italian texts", italianDesktop, true, "Scaricati", "Downloads",
         QStringLiteral("Immagine disco, scaricato il 15 gen 2024."), QString::fromUtf8("Controllo la cartella ~/Scaricati…")},
        {"Italian desktop, English texts", italianDesktop, false, "Scaricati", "Downloads",
         QStringLiteral("Disk image, downloaded on Jan 15, 2024."), QString::fromUtf8("Checking the ~/Scaricati folder…")},
        {"no user-dirs.dirs", {}, false, "Downloads", "Scaricati",
         QStringLiteral("Disk image, downloaded on Jan 15, 2024."), QString::fromUtf8("Checking the Downloads folder…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipelineHome home;
        L10n::setItalianForTesting(c.italian);
        if (!c.userDirs.isEmpty())
            TestSupport::writeText(home(".config/user-dirs.dirs"), c.userDirs);
        const QString image = home(c.folder) + QStringLiteral("/ubuntu.iso");
        TestSupport::writeFile(image, 30'000'000, january);
        TestSupport::writeFile(home(c.ignored) + QStringLiteral("/other.iso"), 30'000'000, january);

        Recorder recorder;
        Scanner scanner(recorder.callback());
        ScanOptions options;
        options.wholeHome = false;
        options.fullDiskAccess = true;
        options.oldDownloadsDays = 90;
        const ScanResult result = scanner.scan(options);
        QStringList ids;
        for (const CleanItem& item : result.items) {
            ids.append(item.id);
            if (item.id == image) {
                EXPECT_EQ(item.category, Category::downloads);
                EXPECT_EQ(item.detail.toStdString(), c.detail.toStdString());
            }
        }
        EXPECT_EQ(ids.join('\n').toStdString(), image.toStdString());
        EXPECT_TRUE(recorder.texts.contains(c.progress)) << recorder.texts.join('\n').toStdString();
    }
    L10n::setItalianForTesting(false);
}

// A home on btrfs holds subvolumes: ~/.cache/sv, made by a tool for its cache,
// one inside a project's node_modules, and a read-only snapshot of the whole
// home in ~/snaps. Each is another file system, as a mount point is: the
// first is not offered (it once was, at 8 MB, and could then be neither
// deleted nor moved), the node_modules that holds the second cannot go whole
// and is left out, said once, and no search enters the snapshot, whose copies
// of the home would be found again.
TEST(ScanPipeline, BtrfsSubvolumesInTheHomeAreNeitherEnteredNorOfferedNorCounted)
{
    PipelineHome home;
    const TestSupport::ScratchDir images;
    const TestSupport::BtrfsVolume btrfs(images("home.img"), home.path());
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.why;
    // The fixture's own folders, again on the volume now mounted over them.
    TestSupport::makeDir(home("bin"));
    TestSupport::makeDir(home("tmp"));
    TestSupport::writeFile(home(".cache/pip/http/blob"), 6'000'000);
    btrfs.makeSubvolume(home(".cache/sv"));
    TestSupport::writeFile(home(".cache/sv/data"), 8'000'000);
    TestSupport::writeFile(home("code/app/package.json"), 10);
    TestSupport::writeFile(home("code/app/node_modules/x/index.js"), 6'000'000);
    btrfs.makeSubvolume(home("code/app/node_modules/subsv"));
    TestSupport::writeFile(home("code/app/node_modules/subsv/big.bin"), 8'000'000);
    TestSupport::makeDir(home("snaps"));
    btrfs.makeSnapshot(home.path(), home("snaps/s1"));

    Scanner scanner;
    ScanOptions options;
    options.wholeHome = true;
    options.fullDiskAccess = true;
    options.largeFileThreshold = 6'000'000;
    const ScanResult result = scanner.scan(options);
    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    ids.sort();
    // The node_modules that holds a subvolume cannot go whole: it is left out, said once.
    EXPECT_EQ(ids.join('\n').toStdString(), home(".cache/pip").toStdString());
    EXPECT_EQ(result.warnings.join('\n').toStdString(),
              "1 item in ~/code/app is or holds a btrfs subvolume and cannot be cleaned");
}

// What the scan offers, the guard lets go: a candidate the removal would
// refuse is left out, and one warning per kind says how many and why
// (projects on a disk outside the home folder were offered, sized and then
// always "Blocked for safety"; a data home inside ~/.cache was offered as a
// tool's cache, and deleting it took the Trash with it). Everything offered
// then goes.
TEST(ScanPipeline, WhatTheScanOffersTheGuardLetsGo)
{
    PipelineHome home;
    const TestSupport::ScratchDir disk(QStringLiteral("disk"));
    constexpr qint64 large = 6'000'000;
    for (const char* project : {"a", "b", "c"}) {
        TestSupport::writeFile(disk(QStringLiteral("projects/%1/package.json").arg(project)), 10);
        TestSupport::writeFile(disk(QStringLiteral("projects/%1/node_modules/x/index.js").arg(project)), large);
    }
    TestSupport::writeFile(home("Projects/app/package.json"), 10);
    TestSupport::writeFile(home("Projects/app/node_modules/x/index.js"), large);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home(".cache/xdg")));
    TestSupport::writeFile(home(".cache/xdg/app/data.db"), large);
    TestSupport::writeFile(home(".cache/tool/blob"), large);

    ScanOptions options;
    options.projectRoots = {disk("projects"), home("Projects")};
    options.wholeHome = false;
    options.fullDiskAccess = true;
    const ScanResult result = Scanner().scan(options);
    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    ids.sort();
    EXPECT_EQ(ids, QStringList({home(".cache/tool"), home("Projects/app/node_modules")}));
    EXPECT_TRUE(result.warnings.contains("3 items in " + disk("projects") + " lie outside your home folder and cannot be cleaned"))
        << result.warnings.join('\n').toStdString();
    EXPECT_TRUE(result.warnings.contains("1 item in ~/.cache is or holds a folder that is never cleaned"))
        << result.warnings.join('\n').toStdString();

    const Deleter::Outcome outcome = Deleter::deleteItems(result.items, Disposal::permanently, options.projectRoots);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs.size(), result.items.size());

    L10n::setItalianForTesting(true);
    const ScanResult italian = Scanner().scan(options);
    L10n::setItalianForTesting(false);
    EXPECT_TRUE(italian.warnings.contains(
        "3 elementi in " + disk("projects") + " si trovano fuori dalla cartella home e non si possono pulire"))
        << italian.warnings.join('\n').toStdString();
}

// A Trash folder among the caches is no finding: the Trash of a ~/.cache on
// a volume of its own (made there by Pulvo's own Move to Trash) was offered
// as a tool's cache, and then always blocked. A btrfs subvolume among them is
// not offered either.
TEST(ScanPipeline, TrashFoldersAndSubvolumesAmongTheCachesAreNotOffered)
{
    std::string why;
    if (!TestSupport::ownMountNamespace(why))
        GTEST_SKIP() << why;
    PipelineHome home;
    const TestSupport::ScratchDir images(QStringLiteral("images"));
    TestSupport::makeDir(home(".cache"));
    const TestSupport::BtrfsVolume volume(images("cache.img"), home(".cache"));
    const bool btrfs = volume.mounted();
    RemovalSupport::PrivateMounts mounts;
    if (!btrfs && !mounts.tmpfs(home(".cache")))
        GTEST_SKIP() << "no private mounts here";
    constexpr qint64 large = 6'000'000;
    const QString volumeTrash = home(".cache/.Trash-") + QString::number(::getuid());
    TestSupport::writeFile(volumeTrash + "/files/old.bin", large);
    TestSupport::writeText(volumeTrash + "/info/old.bin.trashinfo", "[Trash Info]\nPath=old.bin\n");
    TestSupport::writeFile(home(".cache/tool/blob"), large);
    if (btrfs) {
        volume.makeSubvolume(home(".cache/sv"));
        TestSupport::writeFile(home(".cache/sv/blob"), large);
    }

    ScanOptions options;
    options.wholeHome = false;
    options.fullDiskAccess = true;
    const ScanResult result = Scanner().scan(options);
    QStringList ids;
    for (const CleanItem& item : result.items)
        ids.append(item.id);
    EXPECT_EQ(ids, QStringList({home(".cache/tool")}));
    // A subvolume is never entered nor listed, as a mount is not: nothing to say.
    EXPECT_EQ(result.warnings, QStringList());
    if (!btrfs)
        GTEST_SKIP() << "no btrfs here: only the volume's Trash was tried";
}
