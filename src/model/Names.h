#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace Names {
// The display name of the installed application with a bundle identifier, or absent.
using InstalledAppName = std::function<std::optional<QString>(const QString& bundleIdentifier)>;

const QHash<QString, QString>& folderNames();
// The application a cache folder belongs to, by the table or else by the installed application.
QString appName(const QString& folderName, const InstalledAppName& installedApp);
QString kind(const QString& path, bool isFolder);
QString mediumDate(const QDateTime& date);
QString relativeDate(const QDateTime& date);
QString relativeDate(const QDateTime& date, const QDateTime& now);
}
