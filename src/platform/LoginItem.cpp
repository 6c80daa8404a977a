#include "LoginItem.h"

#include "UserFolders.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/SmallFile.h"
#include "walk/SysError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace {

// The Exec value of a desktop entry for one program without arguments: the
// path in double quotes with the characters that are special inside quotes
// escaped, then every backslash escaped once more for the string value, and
// "%" doubled so that no field code is seen in it.
std::optional<QString> execValue(const QString& executable)
{
    QString quoted;
    for (QChar c : executable) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

// The value of `key` in the [Desktop Entry] group; empty when absent.
QString entryValue(const QString& text, const QString& key)
{
    bool inMainGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

}

namespace LoginItem {

QString entryPath()
{
    return UserFolders::configHome() + QStringLiteral("/autostart/pulvo.desktop");
}

bool isEnabled()
{
    // Anything but a small regular file there is no entry the desktop starts.
    const std::optional<QByteArray> bytes = SmallFile::read(entryPath(), SmallFile::configBound);
    if (!bytes)
        return false;
    const QString text = QString::fromUtf8(*bytes);
    return entryValue(text, QStringLiteral("Hidden")) != QLatin1String("true")
           && entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

std::optional<QString> desktopEntry(const QString& executable)
{
    const std::optional<QString> exec = execValue(executable);
    if (!exec)
        return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pulvo\n"
                          "Exec=")
           + *exec
           + QStringLiteral("\n"
                            "Icon=pulvo\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n");
}

std::optional<QString> setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return QString::fromStdString(systemErrorText(errno));
        return std::nullopt;
    }
    const QString executable = QCoreApplication::applicationFilePath();
    const std::optional<QString> text = executable.isEmpty() ? std::nullopt : desktopEntry(executable);
    if (!text)
        return L10n::text(QStringLiteral("la posizione del programma non entra in una voce di avvio"),
                          QStringLiteral("the program's location cannot be written into a startup entry"));
    const QString folder = FS::parent(path);
    if (!QDir().mkpath(folder))
        return L10n::text(QStringLiteral("impossibile creare "), QStringLiteral("cannot create ")) + folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text->toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

}
