// "kestrune effect": one photo effect (or the drop shadow) applied to a picture file.
#pragma once

#include <QtCore/QStringList>

// The usage lines of the command, for the tool's --help.
extern const char* const kKestruneEffectUsage;

// args: the words after "effect" (NAME IN OUT [options]). Returns the exit status: 0
// written, 1 a picture that could not be read, processed or written, 2 wrong arguments.
// Messages go to standard error; --verbose adds the times of each step.
int KestruneEffectCommand(const QStringList& args);
