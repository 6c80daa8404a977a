#pragma once

// Real `pulvo` processes for the shell's tests, each in a scratch home and
// scratch XDG folders: one user's desktop shared by the processes of a test.
#include "fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>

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

// One `pulvo` process (or another program of the same kind), ended when the test ends.
class Instance {
public:
    explicit Instance(QProcessEnvironment environment, const QString& path = program, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(std::move(environment));
        process.setProgram(path);
        process.setArguments(arguments);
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

    // Waits until the process wrote the line; sockets of this process are
    // served meanwhile when it has an event loop.
    bool said(const QString& line, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output.contains(line)) {
            if (process.state() == QProcess::NotRunning || deadline.hasExpired())
                break;
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
            output += QString::fromUtf8(process.readAll());
        }
        output += QString::fromUtf8(process.readAll());
        return output.contains(line);
    }

    QProcess process;
    QString output;
};

}
