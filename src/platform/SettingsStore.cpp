#include "SettingsStore.h"

#include "model/JsonText.h"
#include "model/NativePath.h"
#include "model/SmallFile.h"
#include "walk/SysError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// JSON has no byte strings: data values travel as {"$data": base64}.
const QString dataKey = QStringLiteral("$data");

QVariant variantOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)) && std::abs(d) < 9.0e15)
            return QVariant::fromValue<qint64>(static_cast<qint64>(d));
        return d;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(variantOf(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.contains(dataKey) && object.value(dataKey).isString())
            return QByteArray::fromBase64(object.value(dataKey).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), variantOf(it.value()));
        return map;
    }
    default: return {};
    }
}

QJsonValue jsonOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong(); // exact: an integer stays an integer
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QByteArray:
        return QJsonObject{{dataKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(jsonOf(element));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), jsonOf(it.value()));
        return object;
    }
    default: return value.toString();
    }
}

// The compact JSON text of one value.
QByteArray jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The value of a JSON text that was read or made as a whole.
QJsonValue parsedText(const QByteArray& text)
{
    return QJsonDocument::fromJson('[' + text + ']').array().at(0);
}

// The members of a settings file, each value as the text it was written in,
// so that what this version does not own is written back unchanged. Nothing
// unless the whole text is one JSON object (an empty text is an empty one).
std::optional<QMap<QString, QByteArray>> membersOf(const QByteArray& bytes)
{
    QMap<QString, QByteArray> members;
    if (bytes.trimmed().isEmpty())
        return members;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // The parser took the whole text, so only the outline needs finding here.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto skipSpace = [&] {
        while (i < bytes.size() && JsonText::isSpace(bytes[i]))
            ++i;
    };
    skipSpace();
    ++i; // '{'
    skipSpace();
    while (i < bytes.size() && bytes[i] == '"') {
        const qsizetype keyEnd = JsonText::endOfString(bytes, i);
        const QString key = parsedText(bytes.mid(i, keyEnd - i)).toString();
        i = keyEnd;
        skipSpace();
        ++i; // ':'
        skipSpace();
        const qsizetype valueEnd = JsonText::endOfValue(bytes, i);
        members.insert(key, bytes.mid(i, valueEnd - i)); // a repeated key: the last one counts
        i = valueEnd;
        skipSpace();
        if (i < bytes.size() && bytes[i] == ',')
            ++i;
        skipSpace();
    }
    // Every text must stand for what the parser read, or it could not be written back.
    const QJsonObject object = document.object();
    if (members.size() != object.size())
        return std::nullopt;
    for (auto it = members.begin(); it != members.end(); ++it)
        if (parsedText(it.value()) != object.value(it.key()))
            return std::nullopt;
    return members;
}

QByteArray fileText(const QMap<QString, QByteArray>& members)
{
    QByteArray text = "{";
    for (auto it = members.begin(); it != members.end(); ++it) {
        text += it == members.begin() ? "\n    " : ",\n    ";
        text += jsonText(it.key()) + ": " + it.value();
    }
    return text + "\n}\n";
}

struct FileContents {
    SettingsStore::State state = SettingsStore::State::absent;
    QMap<QString, QByteArray> members;
};

// What lies at the settings file's place. Only a regular file (or a link to
// one) is opened, without blocking and up to the size bound, so a FIFO or a
// device there cannot hold up the start.
FileContents readSettingsFile(const QString& path)
{
    using State = SettingsStore::State;
    const std::optional<QByteArray> native = NativePath::encode(path);
    if (!native)
        return {State::unusable, {}};
    struct stat entry {};
    if (::lstat(native->constData(), &entry) != 0)
        return {errno == ENOENT ? State::absent : State::unusable, {}};
    struct stat target {};
    if (::stat(native->constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return {State::unusable, {}};
    if (target.st_size > SettingsStore::sizeBound)
        return {State::damaged, {}};
    const std::optional<QByteArray> bytes = SmallFile::read(path, SettingsStore::sizeBound);
    if (!bytes)
        return {State::unusable, {}};
    std::optional<QMap<QString, QByteArray>> members = membersOf(*bytes);
    if (!members)
        return {State::damaged, {}};
    return {State::read, std::move(*members)};
}

// A lock file can be waited for; a link, a FIFO or a folder in its place cannot.
bool isPlainLockEntry(const QString& lockPath)
{
    const std::optional<QByteArray> native = NativePath::encode(lockPath);
    struct stat entry {};
    if (!native)
        return false;
    if (::lstat(native->constData(), &entry) != 0)
        return errno == ENOENT;
    return S_ISREG(entry.st_mode);
}

// Puts something beside the file at `path` under a name of its own, made of
// the file's name, `label`, "-unreadable-" and the time, never replacing
// anything: `place` makes it at the native path it is given and answers 0 or
// an errno (EEXIST: the next name is tried). The new path, or nothing.
std::optional<QString> placeAside(const QString& path, const QString& label,
                                  const std::function<int(const QByteArray& to)>& place)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = info.completeBaseName() + label + QStringLiteral("-unreadable-") + stamp
                             + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QLatin1Char('.')
                             + info.suffix();
        const QString aside = info.dir().filePath(name);
        const std::optional<QByteArray> to = NativePath::encode(aside);
        if (!to)
            return std::nullopt;
        const int error = place(*to);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Renames the entry to a name of its own beside it; the new path, or nothing
// when it stays where it is.
std::optional<QString> setAside(const QString& path)
{
    const std::optional<QByteArray> from = NativePath::encode(path);
    if (!from)
        return std::nullopt;
    return placeAside(path, {}, [&](const QByteArray& to) {
        int result = ::renameat2(AT_FDCWD, from->constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a second name, then the first one goes.
            result = ::link(from->constData(), to.constData());
            if (result == 0 && ::unlink(from->constData()) != 0) {
                ::unlink(to.constData());
                return EIO;
            }
        }
        return result == 0 ? 0 : errno;
    });
}

// Writes one value's text, as the file holds it, to a new file of its own
// beside the file at `path`, named after its key; its path, or nothing.
std::optional<QString> keepValueAside(const QString& path, const QString& key, const QByteArray& text)
{
    return placeAside(path, QLatin1Char('-') + key, [&](const QByteArray& to) {
        const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
        const bool complete = file.isOpen() && file.write(text) == text.size() && file.flush() && ::fsync(fd) == 0;
        file.close();
        if (complete)
            return 0;
        ::unlink(to.constData());
        return EIO;
    });
}

// Why nothing can be written in `folder` (or in the nearest folder above it
// that exists, when it does not) now, in the system's own words: permission
// denied, a read-only file system, no space left. It writes a file without a
// name there, which vanishes when closed, so no other writer can see it. None
// when such a write succeeds.
std::optional<QString> whyNoWriteIn(QString folder)
{
    while (!QFileInfo(folder).isDir() && !QFileInfo(folder).isRoot())
        folder = QFileInfo(folder).absolutePath();
    const std::optional<QByteArray> native = NativePath::encode(folder);
    if (!native)
        return std::nullopt;
    const int fd = ::open(native->constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
            return QString::fromStdString(systemErrorText(error));
        // A file system without nameless files: only the folder's permissions can tell.
        if (::access(native->constData(), W_OK | X_OK) != 0)
            return QString::fromStdString(systemErrorText(errno));
        return std::nullopt;
    }
    // A full file system still makes the file; the first block of its contents is refused.
    const char block[4096] = {};
    const ssize_t written = ::write(fd, block, sizeof block);
    const int error = written < 0 ? errno : ENOSPC;
    ::close(fd);
    if (written != ssize_t(sizeof block))
        return QString::fromStdString(systemErrorText(error));
    return std::nullopt;
}

void tell(const QString& text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

QMutex folderMutex;
QString testFolder;

QString folder()
{
    QMutexLocker lock(&folderMutex);
    if (!testFolder.isEmpty())
        return testFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Pulvo");
}

}

SettingsStore::SettingsStore(QString path) : path_(std::move(path))
{
    reload();
}

SettingsStore::~SettingsStore()
{
    writePending();
}

QString SettingsStore::applicationPath()
{
    return folder() + QStringLiteral("/settings.json");
}

QString SettingsStore::legacySuitePath()
{
    return folder() + QStringLiteral("/local.quillabrenz.app.json");
}

std::unique_ptr<SettingsStore> SettingsStore::application()
{
    return std::make_unique<SettingsStore>(applicationPath());
}

std::unique_ptr<SettingsStore> SettingsStore::legacySuite()
{
    return std::make_unique<SettingsStore>(legacySuitePath());
}

void SettingsStore::setFolderForTesting(const QString& path)
{
    QMutexLocker lock(&folderMutex);
    testFolder = path;
}

void SettingsStore::reload()
{
    FileContents found = readSettingsFile(path_);
    state_ = found.state;
    if (state_ == State::read || state_ == State::absent)
        known_ = std::move(found.members);
    // Otherwise what was last read as a whole stays known.
}

SettingsStore::Members SettingsStore::current() const
{
    Members members = known_;
    apply(pending_, members);
    return members;
}

void SettingsStore::apply(const QList<Change>& changes, Members& members)
{
    for (const Change& change : changes) {
        if (change.merge) {
            const auto found = members.constFind(change.key);
            const std::optional<QVariant> merged =
                change.merge(found == members.cend() ? QVariant() : variantOf(parsedText(*found)));
            if (merged)
                members.insert(change.key, jsonText(jsonOf(*merged)));
            else
                members.remove(change.key);
        } else if (!change.json) {
            members.remove(change.key);
        } else if (!change.onlyIfAbsent || !members.contains(change.key)) {
            members.insert(change.key, *change.json);
        }
    }
}

QVariant SettingsStore::value(const QString& key) const
{
    const Members members = current();
    const auto found = members.constFind(key);
    return found == members.cend() ? QVariant() : variantOf(parsedText(*found));
}

bool SettingsStore::contains(const QString& key) const
{
    return current().contains(key);
}

bool SettingsStore::setValue(const QString& key, const QVariant& value)
{
    return change({{key, jsonText(jsonOf(value))}});
}

bool SettingsStore::remove(const QString& key)
{
    return change({{key, std::nullopt}});
}

bool SettingsStore::merge(const QString& key, Merge merge, KeepAside keepAside)
{
    return change({{key, std::nullopt, false, std::move(merge), std::move(keepAside)}});
}

bool SettingsStore::copyAbsent(const SettingsStore& other, const QStringList& keys)
{
    const Members theirs = other.current();
    QList<Change> changes;
    for (const QString& key : keys)
        if (theirs.contains(key))
            changes.append({key, theirs.value(key), true});
    return change(std::move(changes));
}

bool SettingsStore::change(QList<Change> changes)
{
    pending_ += std::move(changes);
    return writePending();
}

bool SettingsStore::writePending()
{
    if (pending_.isEmpty())
        return true;
    const QString folderPath = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folderPath))
        return keepForLater(QStringLiteral("its folder cannot be made: ")
                            + whyNoWriteIn(folderPath).value_or(QStringLiteral("unknown error")));
    const QString lockPath = path_ + QStringLiteral(".lock");
    if (!isPlainLockEntry(lockPath))
        return keepForLater(lockPath + QStringLiteral(" is not a lock file"));
    // Another writer holds the lock for a moment; one that is gone from this
    // host leaves a stale lock that is taken over at once.
    QLockFile lock(lockPath);
    if (!lock.tryLock(int(lockWait.count()))) {
        // The lock file cannot be made where the folder takes no writes at
        // all; that, not a writer, is what keeps the change back.
        if (const std::optional<QString> why = whyNoWriteIn(folderPath))
            return keepForLater(*why);
        if (lock.error() == QLockFile::LockFailedError)
            return keepForLater(QStringLiteral("another writer holds ") + lockPath);
        return keepForLater(lockPath + QStringLiteral(" cannot be made"));
    }

    // Read again under the lock: what other writers stored since stays.
    FileContents found = readSettingsFile(path_);
    Members members;
    switch (found.state) {
    case State::absent:
        break;
    case State::read:
        members = std::move(found.members);
        break;
    case State::damaged: {
        const std::optional<QString> aside = setAside(path_);
        if (!aside)
            return keepForLater(QStringLiteral("it cannot be read as a whole, nor be set aside"));
        tell(QStringLiteral("Pulvo: the settings file %1 could not be read as a whole; it is kept as %2 and a new "
                            "one is started.")
                 .arg(path_, *aside));
        members = known_;
        break;
    }
    case State::unusable:
        return keepForLater(QStringLiteral("something other than a settings file is in its place"));
    }
    // A value that a merge would replace without carrying all of it over is
    // kept in a file of its own first, once for its key.
    QStringList keptAside;
    for (const Change& change : std::as_const(pending_)) {
        const auto found = members.constFind(change.key);
        if (!change.keepAside || found == members.cend() || keptAside.contains(change.key)
            || !change.keepAside(variantOf(parsedText(*found))))
            continue;
        const std::optional<QString> aside = keepValueAside(path_, change.key, *found);
        if (!aside)
            return keepForLater(QStringLiteral("its %1 cannot be read whole, nor be kept aside").arg(change.key));
        tell(QStringLiteral("Pulvo: the %1 in the settings file %2 could not be read whole; it is kept as %3.")
                 .arg(change.key, path_, *aside));
        keptAside.append(change.key);
    }
    apply(pending_, members);

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileText(members)) < 0 || !file.commit())
        return keepForLater(whyNoWriteIn(folderPath).value_or(file.errorString()));
    known_ = std::move(members);
    pending_.clear();
    state_ = State::read;
    return true;
}

bool SettingsStore::keepForLater(const QString& reason)
{
    if (!toldKept_) {
        tell(QStringLiteral("Pulvo: the settings cannot be written to %1 now (%2); the change is kept for the next "
                            "write.")
                 .arg(path_, reason));
        toldKept_ = true;
    }
    return false;
}
