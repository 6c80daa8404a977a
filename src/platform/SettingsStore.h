#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The user defaults: a JSON file per suite that keeps value types (Bool,
// integer, text, list, map, data); an empty list stays an empty list.
namespace SettingsStore {

QSettings::Format jsonFormat();

// The application's own settings file.
QString applicationPath();
// The older product's suite, read once for the migration.
QString legacySuitePath();

std::unique_ptr<QSettings> open(const QString& path);
std::unique_ptr<QSettings> application();
std::unique_ptr<QSettings> legacySuite();

// Lets the texts' language decision read the stored "language" value; called
// once at start, before any text is built.
void installLanguageReader();

// Tests point both files into a fixture folder.
void setFolderForTesting(const QString& folder);

}
