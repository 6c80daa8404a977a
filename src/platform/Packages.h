#pragma once

#include <QString>

// Folders that the desktop shows as one document or application ("packages").
namespace Packages {
bool isPackageExtension(const QString& extension);
// A folder whose extension marks a package; the folder itself is not checked.
bool isPackage(const QString& path);
}
