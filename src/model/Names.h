#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace Names {
const QHash<QString, QString>& folderNames();
QString appName(const QString& folderName);
QString kind(const QString& path, bool isFolder);
QString mediumDate(const QDateTime& date);
QString relativeDate(const QDateTime& date);
QString relativeDate(const QDateTime& date, const QDateTime& now);
}
