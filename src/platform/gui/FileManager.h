#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Showing an entry in the desktop's file manager.
namespace FileManager {

// Asks the file manager to show the entry selected in its folder
// (org.freedesktop.FileManager1.ShowItems on the session bus). Where no file
// manager answers, the folder that holds the entry is opened instead; the
// entry itself is never opened, so nothing is run or handed to an application.
// Returns at once; the answer is awaited in the event loop.
void reveal(const QString& path);
// The same for several entries in one request (the first one's folder is the fallback).
void reveal(const QStringList& paths);

// The fallback alone: opens the folder that holds the entry, when it is a folder.
void openParentFolder(const QString& path);

// The file address of an absolute path, made from the path's own bytes
// (NativePath::encode), each byte that an address cannot hold as itself
// percent-encoded, so that a name that is not UTF-8 is still itself; nothing
// for a path without faithful bytes.
std::optional<QUrl> fileUrl(const QString& path);

}
