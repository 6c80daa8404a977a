#include "UserFolders.h"

#include "model/FS.h"
#include "model/NativePath.h"
#include "model/SmallFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct UserFolderKey {
    const char* variable; // XDG_<this>_DIR
    const char* english;  // the folder under the home folder where none is named
};

// In the order of UserFolders::Kind.
constexpr UserFolderKey userFolderKeys[] = {
    {"DESKTOP", "Desktop"},     {"DOWNLOAD", "Downloads"}, {"TEMPLATES", "Templates"},
    {"PUBLICSHARE", "Public"},  {"DOCUMENTS", "Documents"}, {"MUSIC", "Music"},
    {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"},
};
static_assert(std::size(userFolderKeys) == UserFolders::allKinds.size());

// A base folder variable as the rules take it: an absolute path only.
QString baseFolder(const char* variable, const char* fallback)
{
    const char* raw = std::getenv(variable);
    const std::optional<QString> value = raw ? NativePath::decode(QByteArray(raw)) : std::nullopt;
    if (value && value->startsWith('/'))
        return FS::standardized(*value);
    return FS::homeURL(QString::fromLatin1(fallback));
}

// The value of one line of user-dirs.dirs, `XDG_NAME_DIR="$HOME/Folder"`, as
// the shell that the desktop's own reader hands it to would take it: a
// double-quoted text (a backslash keeps the next character) or a bare word,
// and a comment after it. Only what starts with $HOME or "/" names a folder.
std::optional<QByteArray> userFolderValue(const QByteArray& rest)
{
    QByteArray value;
    qsizetype i = 0;
    if (rest.startsWith('"')) {
        for (i = 1; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size())
                ++i;
            value.append(rest[i]);
        }
        if (i >= rest.size())
            return std::nullopt; // no closing quote
    } else {
        for (; i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '#'; ++i) {
            if (rest[i] == '"' || rest[i] == '\'' || rest[i] == '\\')
                return std::nullopt;
            value.append(rest[i]);
        }
    }
    return value;
}

}

QString UserFolders::dataHome()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

QString UserFolders::configHome()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

QString UserFolders::stateHome()
{
    return baseFolder("XDG_STATE_HOME", ".local/state");
}

UserFolders UserFolders::read()
{
    const QString file = FS::appending(configHome(), QStringLiteral("user-dirs.dirs"));
    return parse(SmallFile::read(file, SmallFile::configBound).value_or(QByteArray()), FS::home());
}

UserFolders UserFolders::parse(const QByteArray& text, const QString& home)
{
    UserFolders folders;
    for (std::size_t kind = 0; kind < folders.paths_.size(); ++kind)
        folders.paths_[kind] = FS::appending(home, QString::fromLatin1(userFolderKeys[kind].english));

    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("XDG_"))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals);
        if (!name.endsWith("_DIR"))
            continue;
        const QByteArray variable = name.mid(4, name.size() - 8);
        const auto key = std::find_if(std::begin(userFolderKeys), std::end(userFolderKeys),
                                      [&](const UserFolderKey& k) { return variable == k.variable; });
        if (key == std::end(userFolderKeys))
            continue;
        const std::optional<QByteArray> value = userFolderValue(line.mid(equals + 1));
        if (!value)
            continue;
        std::optional<QString> path;
        if (value->startsWith("$HOME") && (value->size() == 5 || value->at(5) == '/')) {
            const std::optional<QString> relative = NativePath::decode(value->mid(5));
            if (relative)
                path = FS::standardized(home + *relative);
        } else if (value->startsWith('/')) {
            if (const std::optional<QString> absolute = NativePath::decode(*value))
                path = FS::standardized(*absolute);
        }
        // The home folder itself is how the desktop says "no such folder"; it
        // stands for none of them here (Downloads can never be the home).
        if (!path || *path == FS::standardized(home) || *path == QLatin1String("/"))
            continue;
        folders.paths_[std::size_t(key - std::begin(userFolderKeys))] = *path;
    }
    return folders;
}
