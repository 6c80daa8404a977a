#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Runs external programs: no shell, no input, a controlled environment, a time limit.
namespace Shell {

struct Result {
    int status = -1;
    QString out;
    QString err;
    bool timedOut = false;

    bool ok() const { return status == 0 && !timedOut; }
    QString message() const;
    bool needsAdmin() const;
};

const QStringList& searchDirectories();

Result run(const QString& exe, const QStringList& args, double timeoutSeconds);
Result runAsAdmin(const QString& exe, const QStringList& args, double timeoutSeconds);
std::optional<QString> find(const QString& name, const QStringList& extra = {});
QString quote(const QString& text);

}
