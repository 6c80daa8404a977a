#include "tools/Shell.h"

#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "platform/AdminRun.h"
#include "walk/StopRequest.h"
#include "walk/SysError.h"
#include "walk/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Shell {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

std::optional<QStringList> searchOverride;
std::atomic<bool> signalsRefused{false};
std::atomic<double> timeLimitScale{1.0};

// Once the child has gone, a descendant that inherited a pipe may keep it
// open; what is already in the pipe is read, then the run ends after this
// much silence or this much time in all.
constexpr Millis drainIdle{200};
constexpr Millis drainLimit{2000};
// How often a wait looks at the stop request, and at the child's exit where
// no process descriptor exists.
constexpr Millis tick{50};
// After the forced kill: how long the child may take to be gone. One that is
// still there (a kill that failed: the child runs as another user) is left
// to the reaper, and the run returns.
constexpr Millis killedExitLimit{1000};

QString errorText(int code)
{
    return QString::fromStdString(systemErrorText(code));
}

// Children a run gave up waiting for. Each is still our child, so its process
// id cannot be reused before it is reaped here; every run sweeps the list
// without blocking.
class AbandonedChildren {
public:
    void add(pid_t pid)
    {
        const std::lock_guard lock(mutex_);
        pids_.push_back(pid);
    }

    void reapFinished()
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(pids_, [](pid_t pid) {
            int status = 0;
            pid_t rc;
            do {
                rc = ::waitpid(pid, &status, WNOHANG);
            } while (rc < 0 && errno == EINTR);
            return rc == pid || (rc < 0 && errno == ECHILD);
        });
    }

private:
    std::mutex mutex_;
    std::vector<pid_t> pids_;
};

AbandonedChildren& abandonedChildren()
{
    static AbandonedChildren children;
    return children;
}

std::vector<QByteArray> childEnvironment()
{
    std::vector<QByteArray> env;
    QByteArray inheritedPath;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        if (text.startsWith("PATH=")) {
            inheritedPath = text.mid(5);
            continue;
        }
        if (text.startsWith("HOMEBREW_NO_AUTO_UPDATE=") || text.startsWith("HOMEBREW_NO_ENV_HINTS="))
            continue;
        env.push_back(text);
    }
    // Without an inherited search path no empty entry is left at the end: an
    // empty entry would make children look for programs in their working folder.
    QByteArrayList folders;
    for (const QString& folder : searchDirectories()) {
        if (const std::optional<QByteArray> bytes = NativePath::encode(folder))
            folders.append(*bytes);
    }
    if (!inheritedPath.isEmpty())
        folders.append(inheritedPath);
    const QByteArray path = "PATH=" + folders.join(':');
    env.push_back(path);
    env.push_back("HOMEBREW_NO_AUTO_UPDATE=1");
    env.push_back("HOMEBREW_NO_ENV_HINTS=1");
    return env;
}

// One running child: its pipes, its optional process descriptor, and the
// bytes read so far. The child leads its own process group, so the whole
// group can be signalled; it is not reaped before the end, which keeps its
// process id (and so the group id) from being reused while we signal it.
class Child {
public:
    pid_t pid = -1;
    UniqueFd pidfd;
    UniqueFd fds[2];
    bool exited = false;

    bool pipesOpen() const { return fds[0].valid() || fds[1].valid(); }

    bool checkExited()
    {
        if (exited)
            return true;
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        int rc;
        do {
            rc = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (rc < 0 && errno == EINTR);
        if ((rc == 0 && info.si_pid == pid) || (rc < 0 && errno == ECHILD))
            exited = true;
        return exited;
    }

    // Waits up to `wait` for output or the child's exit, reads what is there.
    // Answers whether anything happened on the pipes (bytes or an end).
    bool pump(Millis wait)
    {
        pollfd set[3];
        int count = 0;
        int index[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            if (fds[i]) {
                index[i] = count;
                set[count++] = pollfd{fds[i].get(), POLLIN, 0};
            }
        }
        int pidIndex = -1;
        if (pidfd && !exited) {
            pidIndex = count;
            set[count++] = pollfd{pidfd.get(), POLLIN, 0};
        }
        const int timeout = int(std::clamp<qint64>(wait.count(), 0, 1 << 30));
        const int rc = ::poll(set, nfds_t(count), timeout);
        if (rc <= 0)
            return false;
        bool activity = false;
        for (int i = 0; i < 2; ++i) {
            if (index[i] >= 0 && set[index[i]].revents != 0) {
                readAvailable(i);
                activity = true;
            }
        }
        if (pidIndex >= 0 && set[pidIndex].revents != 0)
            checkExited();
        return activity;
    }

    // Waits until the child has exited or `deadline` has passed.
    bool awaitExit(Clock::time_point deadline)
    {
        while (!checkExited()) {
            const Millis left = std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now()));
            if (left.count() == 0)
                return false;
            pump(std::min(left, tick));
        }
        return true;
    }

    // The exit status of a child that has exited.
    int reap()
    {
        int status = 0;
        pid_t rc;
        do {
            rc = ::waitpid(pid, &status, 0);
        } while (rc < 0 && errno == EINTR);
        if (rc != pid)
            return -1;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return WTERMSIG(status);
        return -1;
    }

    // What is kept of stream `i` (0: output, 1: error): all of it when it fits
    // in Shell::outputBound, else its first and its last whole lines, the
    // middle dropped (and `cut` told so).
    QByteArray kept(int i, bool& cut) const
    {
        if (!dropped_[i] && head_[i].size() + tail_[i].size() <= outputBound)
            return head_[i] + tail_[i];
        cut = true;
        QByteArray head = head_[i];
        const qsizetype excess = tail_[i].size() - outputTailBound;
        QByteArray tail = tail_[i].right(outputTailBound);
        // Whether the kept tail starts a line: then its first line is whole.
        const bool startsLine = excess > 0 ? tail_[i].at(excess - 1) == '\n' : afterBreak_[i];
        // A line cut by the gap is dropped with it; a single line as long as
        // the whole part is kept as it is, but for the room its line break takes.
        if (const qsizetype lastBreak = head.lastIndexOf('\n'); lastBreak >= 0) {
            head.truncate(lastBreak + 1);
        } else {
            if (head.size() + 1 + tail.size() > outputBound)
                head.chop(1);
            head.append('\n');
        }
        if (const qsizetype firstBreak = tail.indexOf('\n');
            !startsLine && firstBreak >= 0 && firstBreak + 1 < tail.size())
            tail.remove(0, firstBreak + 1);
        return head + tail;
    }

    // The group, and the child itself in case it left the group; it is not
    // reaped yet, so its id still names it.
    void signalAll(int sig) const
    {
        if (signalsRefused.load(std::memory_order_relaxed))
            return;
        ::kill(-pid, sig);
        ::kill(pid, sig);
    }

private:
    // The first bytes of each stream, and the latest ones past them: the
    // tail holds at most twice its bound, so that dropping from its front
    // moves each byte a bounded number of times.
    QByteArray head_[2];
    QByteArray tail_[2];
    bool dropped_[2] = {false, false};
    // Whether the byte just before the tail's first one ended a line.
    bool afterBreak_[2] = {false, false};

    void keep(int i, const char* bytes, qsizetype n)
    {
        constexpr qsizetype headBound = outputBound - outputTailBound;
        const qsizetype toHead = std::min(n, headBound - head_[i].size());
        head_[i].append(bytes, toHead);
        if (toHead == n)
            return;
        tail_[i].append(bytes + toHead, n - toHead);
        if (tail_[i].size() > 2 * outputTailBound) {
            const qsizetype drop = tail_[i].size() - outputTailBound;
            afterBreak_[i] = tail_[i].at(drop - 1) == '\n';
            tail_[i].remove(0, drop);
            dropped_[i] = true;
        }
    }

    void readAvailable(int i)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds[i].get(), buffer, sizeof buffer);
            if (n > 0) {
                keep(i, buffer, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            fds[i].reset(); // end of file or a read error
            return;
        }
    }
};

Millis until(Clock::time_point deadline)
{
    return std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now()));
}

// The child's two streams, as kept, decoded.
void fillOutput(Result& result, const Child& child)
{
    result.out = QString::fromUtf8(child.kept(0, result.outputCut));
    result.err = QString::fromUtf8(child.kept(1, result.outputCut));
}

Result launchFailure(const QString& text)
{
    Result result;
    result.status = -1;
    result.err = text;
    return result;
}

}

const QStringList& searchDirectories()
{
    if (searchOverride)
        return *searchOverride;
    static const QStringList folders = [] {
        return QStringList{
            QStringLiteral("/opt/homebrew/bin"),
            QStringLiteral("/usr/local/bin"),
            FS::homeURL(QStringLiteral(".docker/bin")),
            FS::homeURL(QStringLiteral(".orbstack/bin")),
            FS::homeURL(QStringLiteral(".rd/bin")),
            QStringLiteral("/usr/bin"),
            QStringLiteral("/bin"),
            QStringLiteral("/usr/sbin"),
            QStringLiteral("/sbin"),
        };
    }();
    return folders;
}

Result run(const QString& exe, const QStringList& args, std::chrono::milliseconds timeLimit)
{
    abandonedChildren().reapFinished();
    if (StopRequest::raised()) {
        Result stopped;
        stopped.timedOut = true;
        return stopped;
    }

    // The program and every argument as the bytes the child receives; a text
    // that has no faithful bytes would run something else.
    std::vector<QByteArray> argBytes;
    const std::optional<QByteArray> path = NativePath::encode(exe);
    if (!path || path->isEmpty())
        return launchFailure(path ? errorText(ENOENT) : NativePath::refusalText());
    argBytes.push_back(*path);
    for (const QString& arg : args) {
        const std::optional<QByteArray> bytes = NativePath::encode(arg);
        if (!bytes)
            return launchFailure(NativePath::refusalText());
        argBytes.push_back(*bytes);
    }
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes = childEnvironment();
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Child child;
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return launchFailure(errorText(errno));
    child.fds[0].reset(outPipe[0]);
    UniqueFd outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return launchFailure(errorText(errno));
    child.fds[1].reset(errPipe[0]);
    UniqueFd errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argBytes.front().constData(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0)
        return launchFailure(errorText(spawned));

    child.pid = pid;
    for (const UniqueFd& fd : child.fds)
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    child.pidfd.reset(int(::syscall(SYS_pidfd_open, pid, 0)));
#endif

    const double scaled = double(timeLimit.count()) * timeLimitScale.load(std::memory_order_relaxed);
    const auto deadline = Clock::now() + Millis(qint64(std::clamp(scaled, 0.0, 1e10)));

    // The child's exit ends the wait, not the end of its pipes: a descendant
    // holding a pipe open must not turn a finished run into a time-out.
    Result result;
    while (!child.checkExited()) {
        const Millis left = until(deadline);
        if (left.count() == 0 || StopRequest::raised()) {
            result.timedOut = true;
            break;
        }
        child.pump(std::min(left, tick));
    }

    if (result.timedOut) {
        child.signalAll(SIGTERM);
        const auto graceEnd = Clock::now() + terminationGrace;
        while (!(child.checkExited() && !child.pipesOpen())) {
            const Millis left = until(graceEnd);
            if (left.count() == 0)
                break;
            child.pump(std::min(left, child.exited ? left : tick));
        }
        // Anything of the group still alive (or still holding a pipe) after
        // the grace period is killed, so nothing keeps the caller waiting.
        if (!child.exited || child.pipesOpen())
            child.signalAll(SIGKILL);
        if (!child.awaitExit(Clock::now() + killedExitLimit)) {
            // The signals did not reach it: the run ends here all the same.
            abandonedChildren().add(pid);
            result.status = -1;
            fillOutput(result, child);
            return result;
        }
    } else {
        // The program has exited by itself: what it left running in its
        // group (a child sleeping, or writing on) is asked to end, while
        // what is already in the pipes is still read.
        child.signalAll(SIGTERM);
    }

    const auto drainEnd = Clock::now() + drainLimit;
    while (child.pipesOpen()) {
        const Millis left = until(drainEnd);
        if (left.count() == 0 || !child.pump(std::min(left, drainIdle)))
            break;
    }
    // Nothing of the group outlives the run. The leader is not reaped yet, so
    // its group id names no other group.
    child.signalAll(SIGKILL);

    result.status = child.reap();
    fillOutput(result, child);
    return result;
}

QString quote(const QString& text)
{
    QString body = text;
    body.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString adminCommandLine(const QString& exe, const QStringList& args)
{
    QStringList parts{quote(exe)};
    for (const QString& arg : args)
        parts << quote(arg);
    return parts.join(QLatin1Char(' '));
}

Result runAsAdmin(const QString& exe, const QStringList& args, std::chrono::milliseconds timeLimit)
{
    const std::optional<QString> safe = AdminRun::safeExecutable(exe);
    if (!safe) {
        if (!QFileInfo::exists(exe))
            return launchFailure(errorText(ENOENT));
        return launchFailure(L10n::text(
            QStringLiteral("%1 non viene eseguito come amministratore: il programma o una cartella che lo contiene è modificabile senza privilegi")
                .arg(exe),
            QStringLiteral("%1 is not run as administrator: the program or a folder holding it can be changed without privileges")
                .arg(exe)));
    }
    // The resolved path goes on the command line, so a link cannot be
    // pointed elsewhere between the check and the run.
    return run(AdminRun::program(), AdminRun::arguments(adminCommandLine(*safe, args)), timeLimit);
}

std::optional<QString> find(const QString& name, const QStringList& extra)
{
    QStringList candidates;
    for (const QString& folder : searchDirectories())
        candidates << folder + QLatin1Char('/') + name;
    candidates << extra;
    for (const QString& candidate : candidates) {
        if (FS::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString Result::message() const
{
    if (timedOut)
        return incompleteText();
    QString text = err.trimmed();
    if (text.isEmpty())
        text = out.trimmed();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return L10n::text(QStringLiteral("errore "), QStringLiteral("error ")) + QString::number(status);
    // A tool's own words go on screen: what would disguise or split them shows as escapes.
    return NativePath::displayText(lines.last());
}

QString Result::incompleteText() const
{
    if (timedOut)
        return L10n::text(QStringLiteral("il comando non ha risposto in tempo"), QStringLiteral("the command timed out"));
    const QString bound = formatBytes(outputBound);
    return L10n::text(QStringLiteral("il comando ha scritto più di %1: ne ho letto l'inizio e la fine").arg(bound),
                      QStringLiteral("the command wrote more than %1: only its start and end were read").arg(bound));
}

bool Result::needsAdmin() const
{
    static const char* const words[] = {"root",          "permission denied", "operation not permitted",
                                        "must be run as", "not authorized",    "privilege"};
    const QString joined = (err + out).toLower();
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return joined.contains(QLatin1String(word)); });
}

namespace Testing {
void setSearchDirectories(std::optional<QStringList> folders)
{
    searchOverride = std::move(folders);
}
void setSignalsRefused(bool refused)
{
    signalsRefused.store(refused, std::memory_order_relaxed);
}
void setTimeLimitScale(double scale)
{
    timeLimitScale.store(scale, std::memory_order_relaxed);
}
}

}
