#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Rerunning a command with administrator rights: pkexec runs the command line
// through /bin/sh after asking for the administrator's password.
namespace AdminRun {

// The program that asks for the password and runs the command line.
[[nodiscard]] QString program();
// Its arguments for one command line.
[[nodiscard]] QStringList arguments(const QString& commandLine);

// Whether a program may be rerun as administrator: neither its real file nor
// any folder above it can be written by the real user, who could otherwise
// change what runs with administrator rights. The resolved path, or nothing
// when refused.
[[nodiscard]] std::optional<QString> safeExecutable(const QString& exe);

namespace Testing {
// Points the rerun at a fake program.
void setProgram(std::optional<QString> program);
}

}
