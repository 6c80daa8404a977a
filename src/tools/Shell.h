#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Runs external programs: no shell, no input, a controlled environment, a time
// limit, and a bound on what each output stream may hold.
namespace Shell {

// The bytes kept of each output stream: far more than any listing the probes
// read. A program that writes more is ended and its run fails.
inline constexpr qsizetype outputBound = 4'000'000;

struct Result {
    int status = -1;
    QString out;
    QString err;
    bool timedOut = false;
    // A stream passed outputBound: the program was ended, and that stream
    // holds its first outputBound bytes.
    bool outputCut = false;

    bool ok() const { return status == 0 && !timedOut && !outputCut; }
    QString message() const;
    bool needsAdmin() const;
};

const QStringList& searchDirectories();

// Runs the program and returns within the time limit plus the grace period
// plus a moment, whatever the program does; a child that outlives that (one
// that cannot be signalled) is reaped later, by a later run. Returns early,
// as at the time limit, when the application quits. The program leads a
// process group of its own, which is ended with it: what it leaves running
// there when it exits is ended too.
Result run(const QString& exe, const QStringList& args, double timeoutSeconds);
Result runAsAdmin(const QString& exe, const QStringList& args, double timeoutSeconds);
std::optional<QString> find(const QString& name, const QStringList& extra = {});
QString quote(const QString& text);

// The executable and its arguments as one shell command line, each quoted.
QString adminCommandLine(const QString& exe, const QStringList& args);

// The grace period between the termination request and the forced kill.
inline constexpr double terminationGraceSeconds = 3.0;

// Tests point the search folders at fakes, and make signals to children fail
// as they do for a child that runs as another user.
namespace Testing {
void setSearchDirectories(std::optional<QStringList> folders);
void setSignalsRefused(bool refused);
}

}
