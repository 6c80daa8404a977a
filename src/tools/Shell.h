#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Runs external programs: no shell, no input, a controlled environment, a time
// limit, and a bound on what each output stream may hold.
namespace Shell {

// The bytes kept of each output stream: far more than any listing the probes
// read. What a program writes past them is read and dropped, from the middle:
// a stream keeps its first lines and its last ones (outputTailBound bytes at
// most), where a tool prints its status once it is done. Writing much is no
// reason to end a program; its time limit still applies.
inline constexpr qsizetype outputBound = 4'000'000;
inline constexpr qsizetype outputTailBound = 256 * 1024;

struct Result {
    int status = -1;
    QString out;
    QString err;
    bool timedOut = false;
    // A stream passed outputBound: the middle of what it wrote was dropped,
    // and it holds its first and its last whole lines, one after the other.
    bool outputCut = false;

    bool ok() const { return status == 0 && !timedOut; }
    // Whether the program's whole answer was read: it ended by itself, in
    // time, and nothing of what it wrote was dropped.
    bool complete() const { return !timedOut && !outputCut; }
    QString message() const;
    // Why a run is not complete: it timed out, or what it wrote was too long
    // to keep whole.
    QString incompleteText() const;
    bool needsAdmin() const;
};

const QStringList& searchDirectories();

// Runs the program and returns within the time limit plus the grace period
// plus a moment, whatever the program does; a child that outlives that (one
// that cannot be signalled) is reaped later, by a later run. Returns early,
// as at the time limit, when the application quits. The program leads a
// process group of its own, which is ended with it: what it leaves running
// there when it exits is ended too.
Result run(const QString& exe, const QStringList& args, std::chrono::milliseconds timeLimit);
Result runAsAdmin(const QString& exe, const QStringList& args, std::chrono::milliseconds timeLimit);
std::optional<QString> find(const QString& name, const QStringList& extra = {});
QString quote(const QString& text);

// The executable and its arguments as one shell command line, each quoted.
QString adminCommandLine(const QString& exe, const QStringList& args);

// The grace period between the termination request and the forced kill.
inline constexpr std::chrono::seconds terminationGrace{3};

// Tests point the search folders at fakes, make signals to children fail as
// they do for a child that runs as another user, and run every time limit
// at a fraction of its length (1, the default, is the limit as given), so
// that a tool that hangs is given up in a moment, after its own limit in
// proportion to the others'.
namespace Testing {
void setSearchDirectories(std::optional<QStringList> folders);
void setSignalsRefused(bool refused);
void setTimeLimitScale(double scale);
}

}
