#pragma once

#include "tools/Shell.h"

#include <QString>

// Warnings of the probes that ask a tool, in the words of Docker's own.
namespace ToolWarnings {

// A tool that did not answer in full (the run is not complete): the tool's
// name, " did not answer in full", why in parentheses, then `consequence`
// (which starts with ": " and says what may be missing), in both languages.
QString incompleteAnswer(const Shell::Result& result, const QString& toolIt, const QString& toolEn,
                         const QString& consequenceIt, const QString& consequenceEn);

}
