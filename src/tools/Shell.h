#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Runs external programs: no shell, no input, a controlled environment, a time limit.
namespace Shell {

struct Result {
    int status = -1;
    QString out;
    QString err;
    bool timedOut = false;

    bool ok() const { return status == 0 && !timedOut; }
    QString message() const;
    bool needsAdmin() const;
};

const QStringList& searchDirectories();

Result run(const QString& exe, const QStringList& args, double timeoutSeconds);
Result runAsAdmin(const QString& exe, const QStringList& args, double timeoutSeconds);
std::optional<QString> find(const QString& name, const QStringList& extra = {});
QString quote(const QString& text);

// The executable and its arguments as one shell command line, each quoted.
QString adminCommandLine(const QString& exe, const QStringList& args);
// That command line as a double-quoted literal of the system script language,
// inside the "do shell script … with administrator privileges" statement.
QString adminScript(const QString& exe, const QStringList& args);
// Whether a program may be rerun as administrator: neither its real file nor
// any folder above it can be written by the real user. Gives the resolved
// path, or nothing when refused.
std::optional<QString> adminSafeExecutable(const QString& exe);

// The grace period between the termination request and the forced kill.
inline constexpr double terminationGraceSeconds = 3.0;

// Tests point the search folders and the administrator program at fakes.
namespace Testing {
void setSearchDirectories(std::optional<QStringList> folders);
void setAdminProgram(std::optional<QString> program);
}

}
