// One running instance per user, shown with real `pulvo` processes on the
// offscreen platform, each in a scratch home and scratch XDG folders.
#include "fixtures/TestSupport.h"
#include "platform/gui/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString program = QStringLiteral(PULVO_TEST_BUILD_DIR "/src/pulvo");
const QString runningLine = QStringLiteral("pulvo.shell: running");
const QString broughtForwardLine = QStringLiteral("pulvo.shell: brought forward by another start");

// The same user's desktop for every process of a test, inside the scratch folder.
QProcessEnvironment desktopOf(const TestSupport::ScratchDir& scratch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList folders = {"home", "config", "data", "cache", "runtime"};
    for (const QString& folder : folders)
        QDir().mkpath(scratch(folder));
    QFile::setPermissions(scratch("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), scratch("home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch("runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pulvo.shell.debug=true"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("PULVO_RELAUNCH"));
    return environment;
}

// One `pulvo` process, ended when the test ends.
class Instance {
public:
    explicit Instance(QProcessEnvironment environment)
    {
        process.setProcessEnvironment(std::move(environment));
        process.setProgram(program);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~Instance()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Waits until the process wrote the line.
    bool said(const QString& line, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output.contains(line)) {
            if (process.state() == QProcess::NotRunning || deadline.hasExpired())
                break;
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            output += QString::fromUtf8(process.readAll());
        }
        output += QString::fromUtf8(process.readAll());
        return output.contains(line);
    }

    QProcess process;
    QString output;
};

TEST(SingleInstance, ASecondStartBringsTheFirstForwardAndEndsAtOnce)
{
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    TestSupport::ScratchDir scratch(QStringLiteral("instances"));
    Instance first(desktopOf(scratch));
    ASSERT_TRUE(first.said(runningLine)) << first.output.toStdString();

    Instance second(desktopOf(scratch));
    ASSERT_TRUE(second.process.waitForFinished(60000));
    second.output += QString::fromUtf8(second.process.readAll());
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(second.output.contains(runningLine)) << second.output.toStdString();
    EXPECT_TRUE(first.said(broughtForwardLine)) << first.output.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(SingleInstance, ARelaunchedInstanceWaitsForTheOneItReplaces)
{
    TestSupport::ScratchDir scratch(QStringLiteral("relaunch"));
    Instance first(desktopOf(scratch));
    ASSERT_TRUE(first.said(runningLine)) << first.output.toStdString();

    QProcessEnvironment relaunched = desktopOf(scratch);
    relaunched.insert(QStringLiteral("PULVO_RELAUNCH"), QStringLiteral("1"));
    Instance next(relaunched);
    // Neither handing over to the old instance nor starting beside it.
    EXPECT_FALSE(next.said(runningLine, 1000));
    EXPECT_EQ(next.process.state(), QProcess::Running);
    EXPECT_FALSE(first.output.contains(broughtForwardLine));

    first.process.terminate();
    ASSERT_TRUE(first.process.waitForFinished(30000));
    EXPECT_TRUE(next.said(runningLine)) << next.output.toStdString();
}

TEST(SingleInstance, AFolderWhereNoLockCanBeMadeLeavesTheRuleOut)
{
    if (TestSupport::runningAsRoot())
        GTEST_SKIP() << "root writes everywhere";
    TestSupport::ScratchDir scratch(QStringLiteral("locked-out"));
    QDir().mkpath(scratch("runtime"));
    QFile::setPermissions(scratch("runtime"), QFile::ReadOwner | QFile::ExeOwner);
    SingleInstance instance(scratch("runtime"));
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    QFile::setPermissions(scratch("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}
