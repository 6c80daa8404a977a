/*
 * Builds the pkexec command line for an administrator rerun, and refuses a program that the real
 * user could alter. Testing::setProgram can replace the program.
 */
#include "AdminRun.h"

#include "model/FS.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace AdminRun {

namespace {
std::optional<QString> programOverride;
}

QString program()
{
    return programOverride ? *programOverride : QStringLiteral("/usr/bin/pkexec");
}

QStringList arguments(const QString& commandLine)
{
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), commandLine};
}

std::optional<QString> safeExecutable(const QString& exe)
{
    // canonicalFilePath resolves every link and is empty for a missing file, so a missing program
    // is refused.
    const QString real = QFileInfo(exe).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return std::nullopt;
    QString current = real;
    for (;;) {
        // access checks with the real user's IDs, so write access to the file or to any folder up
        // to "/" refuses it.
        if (::access(QFile::encodeName(current).constData(), W_OK) == 0)
            return std::nullopt;
        if (current == QLatin1String("/"))
            break;
        current = FS::parent(current);
        if (current.isEmpty())
            break;
    }
    return real;
}

namespace Testing {
void setProgram(std::optional<QString> program)
{
    programOverride = std::move(program);
}
}

}
