// The end of a run, with real processes on the offscreen platform: Quit ends
// the process whatever a background worker waits on, what the user keeps
// written first; a start that finds the running instance silent says so.
#include "InstanceTestSupport.h"
#include "WidgetTestSupport.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"
#include "ui/shell/PulvoApp.h"

#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>

namespace {

// A run whose scan is held (on opening `blockOn`, else on a promise never
// kept) quits, and its process ends. With `otherWriter`, a setting the file
// could not take when it was changed, because another writer held the file's
// lock, is written at the end all the same.
void expectQuitEndsTheRun(const TestSupport::ScratchDir& scratch, const QString& blockOn, bool otherWriter,
                          const std::function<bool()>& held = {})
{
    // The lock names its holder by the program's file name, so it does not look stale.
    QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QProcessEnvironment desktop = desktopOf(scratch);
    const QString settings = scratch("config") + "/Pulvo/settings.json";
    QDir().mkpath(scratch("config/Pulvo"));
    Instance busy(desktop, QStringLiteral(PULVO_BUSY_QUIT), blockOn.isEmpty() ? QStringList() : QStringList{blockOn});
    ASSERT_TRUE(busy.said(QStringLiteral("blocked\n"))) << busy.output.toStdString();
    if (held) {
        ASSERT_TRUE(QTest::qWaitFor(held, 10000)) << "the scan does not wait where it should";
    }
    {
        QLockFile lock(settings + ".lock");
        ASSERT_TRUE(!otherWriter || lock.tryLock(0));
        busy.process.write("set\n");
        ASSERT_TRUE(busy.said(QStringLiteral("\nset\n"))) << busy.output.toStdString();
    }
    busy.process.write("quit\n");
    ASSERT_TRUE(busy.process.waitForFinished(30000)) << "the run did not end: " << busy.output.toStdString();
    EXPECT_EQ(busy.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(busy.process.exitCode(), 0);
    EXPECT_EQ(SettingsStore(settings).value(QStringLiteral("tempDays")), QVariant(9));
}

TEST(Quit, EndsTheRunWhileAWorkerWaitsForever)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("quit"));
    expectQuitEndsTheRun(scratch, QString(), true);
}

// As sshfs or rclone once the network is gone.
TEST(Quit, EndsTheRunWhileAWorkerWaitsOnAFileSystemThatNeverAnswers)
{
    TestSupport::ScratchDir scratch(QStringLiteral("quit-fuse"));
    TestSupport::makeDir(scratch("remote"));
    const TestSupport::SilentFuse remote(scratch("remote"), TestSupport::SilentFuse::Requests::wait);
    if (!remote.mounted())
        GTEST_SKIP() << remote.why;
    WidgetTestApp app;
    expectQuitEndsTheRun(scratch, scratch("remote/file"), false, [&remote] { return remote.asked(); });
    EXPECT_FALSE(remote.cutOff());
}

// The running instance holds its lock but does not answer (it is stopped
// here): a second start says so in a window, in the language of the run, and
// ends with status 1 once the window is closed.
TEST(SingleInstance, AStartWhoseRunningInstanceDoesNotAnswerSaysSo)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("silent"));
    const QProcessEnvironment desktop = desktopOf(scratch);
    Instance first(desktop);
    ASSERT_TRUE(first.said(runningLine)) << first.output.toStdString();
    ASSERT_EQ(::kill(pid_t(first.process.processId()), SIGSTOP), 0);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, desktop.value(QString::fromLatin1(name)).toUtf8());

    struct Case {
        bool italian;
        const char* text;
    };
    for (const Case& c : {Case{false, "Pulvo is already running but does not answer."},
                          Case{true, "Pulvo è già in esecuzione ma non risponde."}}) {
        L10n::setItalianForTesting(c.italian);
        QString shown;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == QLatin1String("notAnsweringAlert")) {
                shown = box->text();
                box->accept();
            }
        });
        look.start(10);
        PulvoApp second;
        EXPECT_EQ(second.run(std::nullopt, std::chrono::milliseconds(200)), 1);
        EXPECT_EQ(shown.toStdString(), c.text);
    }
    ::kill(pid_t(first.process.processId()), SIGCONT);
}

}
