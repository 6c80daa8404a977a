#include "ItemIcon.h"

#include "model/FS.h"
#include "platform/Plist.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPalette>

namespace {

QString& applicationsRoot()
{
    static QString root = QStringLiteral("/");
    return root;
}

QString underRoot(const QString& path)
{
    const QString& root = applicationsRoot();
    return root == QLatin1String("/") ? path : QDir::cleanPath(root + path);
}

// The bundle's own picture, when it is in a format the toolkit can read
// (desktop bundles carry PNG or SVG; the Mac's .icns is not readable here).
QIcon bundleIcon(const QString& bundle)
{
    const QString contents = bundle + QStringLiteral("/Contents");
    const QVariantMap info = Plist::readDictionary(contents + QStringLiteral("/Info.plist"));
    QString file = info.value(QStringLiteral("CFBundleIconFile")).toString();
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String("..") || file == QLatin1String("."))
        return {};
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".icns");
    const QString path = contents + QStringLiteral("/Resources/") + file;
    if (!QFileInfo(path).isFile() || !QImageReader(path).canRead())
        return {};
    return QIcon(path);
}

// The icon names of the kind of file a name stands for, most specific first.
// The kind of a name is the same all run long, and finding it in the types'
// patterns costs much more than the rest of a row's painting: it is looked up
// once per name (within a bound, as a scan may find any number of names).
QStringList kindIconNames(const QString& fileName)
{
    static QHash<QString, QStringList> known;
    if (const auto found = known.constFind(fileName); found != known.constEnd())
        return *found;
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (known.size() >= 4096)
        known.clear();
    return *known.insert(fileName, {type.iconName(), type.genericIconName()});
}

// The file's own icon: the theme's icon for its kind, judged by its name
// alone (its contents are never read), else the toolkit's file icon.
QIcon fileIcon(const QString& path)
{
    Symbols::setUpTheme();
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QIcon::hasThemeIcon(QStringLiteral("folder")) ? QIcon::fromTheme(QStringLiteral("folder"))
                                                             : QFileIconProvider().icon(QFileIconProvider::Folder);
    for (const QString& name : kindIconNames(info.fileName())) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    if (QIcon::hasThemeIcon(QStringLiteral("text-x-generic")))
        return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    return QFileIconProvider().icon(QFileIconProvider::File);
}

}

namespace ItemIcon {

QStringList toolApplications(const CleanItem& item)
{
    // One overload per kind: a kind without its applications does not compile.
    struct ToolApplications {
        QStringList operator()(const RemovalKind::Files&) const { return {}; }
        QStringList operator()(const RemovalKind::Docker&) const
        {
            return {QStringLiteral("/Applications/Docker.app"), QStringLiteral("/Applications/OrbStack.app"),
                    QStringLiteral("/Applications/Rancher Desktop.app")};
        }
        QStringList operator()(const RemovalKind::Ollama&) const { return {QStringLiteral("/Applications/Ollama.app")}; }
        QStringList operator()(const RemovalKind::EmptyTrash&) const { return {}; }
        QStringList operator()(const RemovalKind::Command& command) const
        {
            if (!command.args.isEmpty() && command.args.first() == QLatin1String("simctl"))
                return {QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app")};
            if (FS::lastComponent(command.exe) == QLatin1String("tmutil"))
                return {QStringLiteral("/System/Applications/Time Machine.app")};
            return {};
        }
    };
    QStringList paths = std::visit(ToolApplications(), item.removal);
    for (QString& path : paths)
        path = underRoot(path);
    return paths;
}

Choice choose(const CleanItem& item)
{
    for (const QString& path : toolApplications(item)) {
        if (!QFileInfo::exists(path))
            continue;
        const QIcon icon = bundleIcon(path);
        if (!icon.isNull())
            return {Source::application, path, icon};
        break;
    }
    // One overload per kind: a kind without its own icon does not compile.
    struct OwnIcon {
        const CleanItem& item;

        Choice ofFile(const QIcon& icon) const
        {
            return icon.isNull() ? Choice() : Choice{Source::file, item.urls.first(), icon};
        }
        Choice operator()(const RemovalKind::Files&) const
        {
            return item.urls.isEmpty() ? Choice() : ofFile(fileIcon(item.urls.first()));
        }
        // The Trash shows as the Trash, not as the folder that holds its entries.
        Choice operator()(const RemovalKind::EmptyTrash&) const
        {
            Symbols::setUpTheme();
            const QString trash = QStringLiteral("user-trash-full");
            if (item.urls.isEmpty())
                return {};
            return ofFile(QIcon::hasThemeIcon(trash) ? QIcon::fromTheme(trash) : fileIcon(item.urls.first()));
        }
        Choice operator()(const RemovalKind::Docker&) const { return {}; }
        Choice operator()(const RemovalKind::Ollama&) const { return {}; }
        Choice operator()(const RemovalKind::Command&) const { return {}; }
    };
    return std::visit(OwnIcon{item}, item.removal);
}

void paint(QPainter& painter, const QRect& square, const CleanItem& item, const QPalette& palette)
{
    const Choice choice = choose(item);
    if (choice.source != Source::symbol) {
        choice.icon.paint(&painter, square);
        return;
    }
    // The category's symbol, a little smaller than the square and dimmed.
    const int side = 20;
    const QRect inner(square.center().x() - side / 2 + 1, square.center().y() - side / 2 + 1, side, side);
    painter.save();
    painter.setOpacity(painter.opacity() * TextStyles::secondary(palette).alphaF());
    Symbols::icon(CategoryInfo::symbol(item.category)).paint(&painter, inner);
    painter.restore();
}

void setApplicationsRootForTesting(const QString& root)
{
    applicationsRoot() = root.isEmpty() ? QStringLiteral("/") : root;
}

}
