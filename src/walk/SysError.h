#pragma once

#include <string>

// The C library's text for an errno value, safe from any thread (strerror
// itself may share one buffer between threads).
std::string systemErrorText(int errnum);
