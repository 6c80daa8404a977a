#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "platform/AdminRun.h"
#include "model/NativePath.h"
#include "tools/Shell.h"
#include "walk/StopRequest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.elapsed()) / 1000.0;
}

// The processes of a process group that still run (a zombie has ended; it
// waits for whoever adopted it).
QList<pid_t> runningInGroup(pid_t group)
{
    QList<pid_t> running;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X")
            running.append(pid);
    }
    return running;
}

// Waits a while for the group's last processes to go: a kill is sent at
// once, but the process may take a moment to end.
QList<pid_t> leftInGroup(pid_t group)
{
    QList<pid_t> running = runningInGroup(group);
    for (int i = 0; i < 100 && !running.isEmpty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = runningInGroup(group);
    }
    for (const pid_t pid : running)
        ::kill(pid, SIGKILL);
    return running;
}

}

TEST(Shell, DrainsBothStreamsBeyondThePipeBuffer)
{
    ScratchDir dir;
    // Alternating writes larger than a pipe buffer: reading one stream to its
    // end before the other would leave the program blocked on a full pipe.
    const QString script = writeScript(dir("noisy"),
                                       "yes a | head -c 200000 >&2\n"
                                       "yes b | head -c 300000\n"
                                       "yes c | head -c 200000 >&2\n");
    const Shell::Result r = Shell::run(script, {}, 20s);
    EXPECT_TRUE(r.ok()) << r.err.left(200).toStdString();
    EXPECT_EQ(r.out.size(), 300000);
    EXPECT_EQ(r.err.size(), 400000);
    EXPECT_TRUE(r.err.startsWith(QLatin1String("a\n")));
    EXPECT_TRUE(r.err.endsWith(QLatin1String("c\n")));
}

TEST(Shell, ReportsExitStatusArgumentsAndEmptyInput)
{
    ScratchDir dir;
    // cat would wait forever if standard input were not the null device.
    const QString script = writeScript(dir("tool"),
                                       "cat\n"
                                       "printf '%s|' \"$@\"\n"
                                       "echo 'first' >&2\n"
                                       "echo 'last words' >&2\n"
                                       "exit 7\n");
    const Shell::Result r = Shell::run(script, {QStringLiteral("a b"), QStringLiteral("$HOME"), QString()}, 10s);
    EXPECT_EQ(r.status, 7);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, QStringLiteral("a b|$HOME||"));
    EXPECT_EQ(r.message(), QStringLiteral("last words"));
}

TEST(Shell, DecodesInvalidUtf8WithReplacement)
{
    ScratchDir dir;
    const QString script = writeScript(dir("bytes"), "printf '\\377ok \\342\\200\\246'\n");
    const Shell::Result r = Shell::run(script, {}, 10s);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out, QString(QChar(0xFFFD)) + QStringLiteral("ok ") + QChar(0x2026));
}

TEST(Shell, TimeLimitStopsALongerRun)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    // The second program closes its output first: the limit still holds.
    const QString silent = writeScript(dir("silent"), "exec >/dev/null 2>&1\nexec sleep 30\n");
    const QList<std::pair<QString, QStringList>> programs{{QStringLiteral("/bin/sleep"), {QStringLiteral("30")}},
                                                          {silent, {}}};
    for (const auto& [exe, args] : programs) {
        QElapsedTimer timer;
        timer.start();
        const Shell::Result r = Shell::run(exe, args, 1s);
        EXPECT_TRUE(r.timedOut) << exe.toStdString();
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.message(), QStringLiteral("the command timed out"));
        EXPECT_LT(secondsSince(timer), 10.0);
        EXPECT_GE(secondsSince(timer), 0.9);
    }
}

// A child running as another user (the administrator rerun) cannot be
// signalled: the run still ends after the limit and the grace period, and the
// child is reaped by a later run once it has gone.
TEST(Shell, TimeLimitHoldsWhenTheChildCannotBeSignalled)
{
    Shell::Testing::setSignalsRefused(true);
    QElapsedTimer timer;
    timer.start();
    const Shell::Result r =
        Shell::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$; exec sleep 30")}, 500ms);
    const double elapsed = secondsSince(timer);
    Shell::Testing::setSignalsRefused(false);
    const pid_t pid = pid_t(r.out.trimmed().toInt());
    ASSERT_GT(pid, 0) << r.out.toStdString();
    EXPECT_EQ(::kill(pid, 0), 0); // still there: nobody waited for it
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(elapsed, 0.5 + std::chrono::duration<double>(Shell::terminationGrace).count() + 3);

    // Gone but not reaped yet: a zombie, until the next run sweeps it.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    for (int i = 0; i < 500; ++i) {
        QFile file(stat);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(") Z "))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Shell::run(QStringLiteral("/bin/true"), {}, 10s).ok());
    EXPECT_FALSE(QFile::exists(stat));
}

// Quitting raises the stop request: a run ends at once, as at its time limit,
// and no run starts after it.
TEST(Shell, StopRequestEndsARunAndStartsNoOther)
{
    ScratchDir dir;
    std::thread quitting([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        StopRequest::raise();
    });
    QElapsedTimer timer;
    timer.start();
    const Shell::Result r = Shell::run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 60s);
    const double elapsed = secondsSince(timer);
    quitting.join();
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(elapsed, 5.0);

    const Shell::Result later =
        Shell::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "touch '" + dir("ran") + "'"}, 10s);
    EXPECT_FALSE(later.ok());
    EXPECT_FALSE(QFile::exists(dir("ran")));
    StopRequest::resetForTesting();
}

// The program and its arguments are the bytes the child gets: a NUL would cut
// an argument short (here, a command line), a lone surrogate would change it.
TEST(Shell, TextsWithoutFaithfulBytesAreNotRun)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    const QString nul(QChar(0));
    const QString touch = "touch '" + dir("ran") + "'";
    const QList<std::pair<QString, QStringList>> runs = {
        {QStringLiteral("/bin/sh") + nul + QStringLiteral("x"), {QStringLiteral("-c"), touch}},
        {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), touch + nul + QStringLiteral("; exit 1")}},
        {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), touch, QString(QChar(0xDC00))}},
    };
    for (const auto& [exe, args] : runs) {
        const Shell::Result r = Shell::run(exe, args, 10s);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.err, NativePath::refusalText());
        EXPECT_EQ(r.message(), QStringLiteral("the path holds a character that no file name can hold"));
    }
    EXPECT_FALSE(QFile::exists(dir("ran")));
}

TEST(Shell, ConcurrentRunsKeepTheirOwnOutput)
{
    std::vector<std::thread> threads;
    std::vector<Shell::Result> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &results] {
            results[size_t(i)] = Shell::run(QStringLiteral("/bin/sh"),
                                            {QStringLiteral("-c"), QStringLiteral("echo out$0; echo err$0 >&2"),
                                             QString::number(i)},
                                            20s);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(results[size_t(i)].ok());
        EXPECT_EQ(results[size_t(i)].out, QStringLiteral("out%1\n").arg(i));
        EXPECT_EQ(results[size_t(i)].err, QStringLiteral("err%1\n").arg(i));
    }
}

TEST(Shell, ProgramIgnoringTerminationIsKilledAfterTheGracePeriod)
{
    ScratchDir dir;
    // The ignored signal is inherited by the sleeps the loop starts, so the
    // whole group has to be killed.
    const QString script = writeScript(dir("stubborn"),
                                       "trap '' TERM\n"
                                       "echo started\n"
                                       "while :; do sleep 1; done\n");
    QElapsedTimer timer;
    timer.start();
    const Shell::Result r = Shell::run(script, {}, 1s);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.out, QStringLiteral("started\n"));
    EXPECT_LT(secondsSince(timer), 1 + std::chrono::duration<double>(Shell::terminationGrace).count() + 6);
}

TEST(Shell, DescendantHoldingThePipeDoesNotTurnAFinishedRunIntoATimeOut)
{
    ScratchDir dir;
    const QString script = writeScript(dir("spawner"),
                                       "sleep 30 &\n"
                                       "echo $!\n"
                                       "echo done\n");
    QElapsedTimer timer;
    timer.start();
    const Shell::Result r = Shell::run(script, {}, 20s);
    const double elapsed = secondsSince(timer);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().toInt() > 0)
        ::kill(lines.first().toInt(), SIGKILL);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.timedOut);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("done"));
    EXPECT_LT(elapsed, 10.0);
}

// Fake tools that print without end or leave children behind. A docker that
// printed 2 GB took 12.7 GB and ended the scan; a tool that exited and left a
// child writing took 11 GB; five "sleep 300" were left behind. Each stream
// keeps at most Shell::outputBound bytes, its first and last whole lines,
// and nothing of the tool's process group outlives its run. Writing much is
// no failure: a prune that printed 4.95 MB of lines before its status was
// stopped and its freed space reported as an error.
TEST(Shell, FakeToolsKeepBoundedOutputAndLeaveNothingBehind)
{
    L10n::setItalianForTesting(false);
    enum class Cut { none, out, err };
    struct Case {
        const char* what;
        QByteArray body;
        Cut cut;
        std::chrono::milliseconds limit = 60s;
    };
    const Case cases[] = {
        {"a flood on standard output, then its status",
         "yes flood | head -c 6000000\necho 'Total reclaimed space: 1.2GB'\n", Cut::out},
        {"a flood on standard error, then its status", "yes flood | head -c 6000000 >&2\necho 'Error: done' >&2\n",
         Cut::err},
        {"a flood without end", "exec yes flood\n", Cut::out, 500ms},
        {"a child that would flood once the tool exits", "(sleep 1; exec yes flood) &\necho done\n", Cut::none},
        {"a child writing on after the tool exits, ignoring the termination request",
         "(trap '' TERM; while :; do echo tick; sleep 0.05; done) &\nsleep 0.2\necho done\n", Cut::none},
        {"a child sleeping", "sleep 300 &\necho done\n", Cut::none},
        {"a child sleeping without the pipes", "sleep 300 >/dev/null 2>&1 &\necho done\n", Cut::none},
        {"a child sleeping, ignoring the termination request", "(trap '' TERM; exec sleep 300) &\necho done\n",
         Cut::none},
    };
    // Whole lines only, each one the tool wrote.
    const auto wholeLines = [](const QString& text, const QString& last) {
        QStringList lines = text.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty() && lines.last() == last)
            lines.removeLast();
        return std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line == "flood"; });
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pidFile = dir(QStringLiteral("pid"));
        QFile::remove(pidFile);
        const QString tool = writeScript(dir(QStringLiteral("tool")), "echo $$ > '" + pidFile.toUtf8() + "'\n" + c.body);
        const Shell::Result r = Shell::run(tool, {}, c.limit);
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const pid_t group = pid_t(file.readAll().trimmed().toInt());
        ASSERT_GT(group, 0);
        EXPECT_EQ(leftInGroup(group), QList<pid_t>());

        const bool endless = c.limit < 60s;
        EXPECT_EQ(r.timedOut, endless);
        EXPECT_EQ(r.outputCut, c.cut != Cut::none);
        EXPECT_EQ(r.ok(), !endless);
        EXPECT_EQ(r.complete(), c.cut == Cut::none);
        EXPECT_LE(r.out.size(), Shell::outputBound);
        EXPECT_LE(r.err.size(), Shell::outputBound);
        switch (c.cut) {
        case Cut::none:
            EXPECT_TRUE(r.out.contains(QLatin1String("done\n")));
            EXPECT_LT(r.out.size(), 4096);
            EXPECT_EQ(r.err, QString());
            break;
        case Cut::out:
            EXPECT_TRUE(r.out.startsWith(QLatin1String("flood\nflood\n")));
            EXPECT_GT(r.out.size(), Shell::outputBound - 2 * Shell::outputTailBound);
            EXPECT_TRUE(wholeLines(r.out, QStringLiteral("Total reclaimed space: 1.2GB")));
            if (!endless) {
                EXPECT_TRUE(r.out.endsWith(QLatin1String("flood\nTotal reclaimed space: 1.2GB\n")));
            }
            break;
        case Cut::err:
            EXPECT_EQ(r.out, QString());
            EXPECT_TRUE(wholeLines(r.err, QStringLiteral("Error: done")));
            EXPECT_TRUE(r.err.endsWith(QLatin1String("flood\nError: done\n")));
            EXPECT_EQ(r.message(), QStringLiteral("Error: done"));
            break;
        }
    }
    Shell::Result cut;
    cut.outputCut = true;
    EXPECT_EQ(cut.incompleteText(), QStringLiteral("the command wrote more than 4 MB: only its start and end were read"));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(cut.incompleteText(), QStringLiteral("il comando ha scritto più di 4 MB: ne ho letto l'inizio e la fine"));
    L10n::setItalianForTesting(std::nullopt);
}

// The cut keeps every whole line that fits in the kept tail, its first one
// too where the tail starts on a line (it was once dropped), and never passes
// the bound, also where the head is one line without a break (the break put
// after it once made the output one byte too long).
TEST(Shell, TheCutKeepsEveryWholeLineOfItsTailWithinTheBound)
{
    static_assert(Shell::outputTailBound == 262144, "the tools print exactly one tail");
    const QString lines = QStringLiteral("t\n").repeated(Shell::outputTailBound / 2);
    const QString oneLine = QString(Shell::outputTailBound - 1, QLatin1Char('t')) + QLatin1Char('\n');
    const struct {
        const char* what;
        QByteArray body;
        QString tail; // what the output ends with, after a line break
    } cases[] = {
        {"lines, the tail starting on one", "yes h | head -c 4000000\nyes t | head -c 262144\n", lines},
        {"a head without a break", "head -c 4000000 /dev/zero | tr '\\0' x\necho\nyes t | head -c 262144\n", lines},
        {"a head without a break, a tail of one line",
         "head -c 4000000 /dev/zero | tr '\\0' x\necho\nhead -c 262143 /dev/zero | tr '\\0' t\necho\n", oneLine},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Shell::Result r = Shell::run(writeScript(dir(QStringLiteral("tool")), c.body), {}, 60s);
        EXPECT_TRUE(r.outputCut);
        EXPECT_LE(r.out.size(), Shell::outputBound);
        EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n') + c.tail));
    }
}

TEST(Shell, MissingExecutableFailsToLaunch)
{
    ScratchDir dir;
    const Shell::Result r = Shell::run(dir("no-such-tool"), {}, 5s);
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(r.message(), r.err);
}

TEST(Shell, ChildPathWithoutInheritedPath)
{
    FixtureHome home;
    ::unsetenv("PATH");
    ::setenv("HOMEBREW_NO_AUTO_UPDATE", "0", 1);
    const Shell::Result r = Shell::run(QStringLiteral("/usr/bin/env"), {}, 10s);
    ASSERT_TRUE(r.ok());
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const QString expected = QStringList{QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
                                         home(".docker/bin"), home(".orbstack/bin"), home(".rd/bin"),
                                         QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                         QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}
                                 .join(QLatin1Char(':'));
    EXPECT_TRUE(lines.contains(QStringLiteral("PATH=") + expected)) << r.out.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^PATH="))).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("HOMEBREW_NO_ENV_HINTS=1")));
}

TEST(Shell, ChildPathKeepsTheInheritedPathLast)
{
    Shell::Testing::setSearchDirectories(QStringList{QStringLiteral("/one"), QStringLiteral("/two")});
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("PULVO_SHELL_TEST", "kept", 1);
    const Shell::Result r = Shell::run(QStringLiteral("/usr/bin/env"), {}, 10s);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("PATH=/one:/two:/usr/bin:/bin"))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("PULVO_SHELL_TEST=kept")));
}

TEST(Shell, MessageRules)
{
    struct Case {
        bool italian;
        Shell::Result result;
        QString expected;
    };
    const Case cases[] = {
        {false, {1, QStringLiteral("first\nsecond\n\n"), QStringLiteral("\n  \n\n"), false}, QStringLiteral("second")},
        {false, {1, QStringLiteral("ignored"), QStringLiteral("warning: a\nError: b\n"), false}, QStringLiteral("Error: b")},
        {false, {3, QString(), QString(), false}, QStringLiteral("error 3")},
        {true, {3, QString(), QStringLiteral(" \n"), false}, QStringLiteral("errore 3")},
        {true, {0, QStringLiteral("fine"), QString(), true}, QStringLiteral("il comando non ha risposto in tempo")},
        // What a run wrote past the bound was dropped from the middle: its last line stands.
        {false, {1, QString(), QStringLiteral("flood\nflood\nError: no space left\n"), false, true},
         QStringLiteral("Error: no space left")},
        // A tool's last line can hold what would reorder or split the text around it.
        {false, {1, QString(), QStringLiteral("Error: \u202Eevil\x1b[2J\n"), false},
         QStringLiteral("Error: \\u202Eevil\\x1B[2J")},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        EXPECT_EQ(c.result.message(), c.expected) << c.expected.toStdString();
    }
    L10n::setItalianForTesting(std::nullopt);
}

TEST(Shell, NeedsAdmin)
{
    struct Case {
        const char* err;
        const char* out;
        bool expected;
    };
    const Case cases[] = {
        {"rm: /x: Permission Denied", "", true},
        {"", "must be run as ROOT", true},
        {"", "groot", true}, // any occurrence counts, even inside a word
        {"Operation not permitted", "", true},
        {"Not Authorized", "", true},
        {"insufficient privileges", "", true},
        {"no such file", "done", false},
        {"permission", " denied", true}, // joined with nothing between: err, then out
        {" denied", "permission", false},
    };
    for (const Case& c : cases) {
        const Shell::Result r{1, QString::fromUtf8(c.out), QString::fromUtf8(c.err), false};
        EXPECT_EQ(r.needsAdmin(), c.expected) << c.err << " / " << c.out;
        // A run whose middle was dropped is judged by the lines it kept.
        Shell::Result cut = r;
        cut.outputCut = true;
        EXPECT_EQ(cut.needsAdmin(), c.expected) << c.err << " / " << c.out;
    }
}

TEST(Shell, QuotingForTheShell)
{
    EXPECT_EQ(Shell::quote(QString()), QStringLiteral("''"));
    EXPECT_EQ(Shell::quote(QStringLiteral("a b")), QStringLiteral("'a b'"));
    const QString arg = QStringLiteral("it's \"x\"");
    EXPECT_EQ(Shell::adminCommandLine(QStringLiteral("/usr/bin/tool"), {arg, QStringLiteral("-f")}),
              QStringLiteral("'/usr/bin/tool' 'it'\\''s \"x\"' '-f'"));

    // The quoted line, given to a real shell, hands back the argument unchanged.
    const Shell::Result r = Shell::run(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), Shell::adminCommandLine(QStringLiteral("/usr/bin/printf"),
                                                                                      {QStringLiteral("%s"), arg})},
                                       10s);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out, arg);
}

TEST(Shell, FindPrefersEarlierSearchFoldersThenExtraPaths)
{
    ScratchDir dir;
    Shell::Testing::setSearchDirectories(QStringList{dir("brew/bin"), dir("local/bin")});
    writeScript(dir("local/bin/tool"), "exit 0\n");
    writeScript(dir("extra/tool"), "exit 0\n");
    EXPECT_EQ(Shell::find(QStringLiteral("tool"), {dir("extra/tool")}), dir("local/bin/tool"));
    writeScript(dir("brew/bin/tool"), "exit 0\n");
    EXPECT_EQ(Shell::find(QStringLiteral("tool"), {dir("extra/tool")}), dir("brew/bin/tool"));

    writeText(dir("brew/bin/plain"), "not executable");
    makeDir(dir("local/bin/folder"));
    writeScript(dir("extra/plain"), "exit 0\n");
    EXPECT_EQ(Shell::find(QStringLiteral("plain"), {dir("extra/missing"), dir("extra/plain")}), dir("extra/plain"));
    EXPECT_EQ(Shell::find(QStringLiteral("folder")), std::nullopt);
}

TEST(Shell, AdminRerunRefusesAProgramTheUserCanChange)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    const QString marker = dir("ran");
    AdminRun::Testing::setProgram(writeScript(dir("admin"), "touch '" + marker.toUtf8() + "'\nexec \"$@\"\n"));
    const QString tool = writeScript(dir("tool"), "echo hello\n");
    makeSymlink(dir("link"), tool);
    // Read-only itself, but inside folders the user can change.
    const QString locked = writeScript(dir("outer/inner/locked"), "echo hello\n");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(dir("outer/inner"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    for (const QString& exe : {tool, dir("link"), locked}) {
        const Shell::Result r = Shell::runAsAdmin(exe, {}, 10s);
        EXPECT_EQ(r.status, -1);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.err.contains(QLatin1String("not run as administrator"))) << r.err.toStdString();
        EXPECT_EQ(r.message(), r.err);
    }
    EXPECT_FALSE(Shell::runAsAdmin(dir("missing"), {}, 10s).ok());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(Shell, AdminRerunRunsAProtectedProgramThroughTheAdminProgram)
{
    if (runningAsRoot())
        GTEST_SKIP() << "every file is writable for root";
    ScratchDir dir;
    AdminRun::Testing::setProgram(writeScript(dir("admin"), "printf '[%s]' \"$@\"; echo; exec \"$@\"\n"));
    const QString arg = QStringLiteral("it's \"x\"");
    const Shell::Result r = Shell::runAsAdmin(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%s"), arg}, 10s);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QString line = Shell::adminCommandLine(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%s"), arg});
    EXPECT_EQ(r.out, QStringLiteral("[/bin/sh][-c][") + line + QStringLiteral("]\n") + arg);
}
