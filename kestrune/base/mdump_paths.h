// Where the crash handler writes its dump and which reporter it starts; the
// handler's tests read them.
#pragma once

#include <QtCore/QString>

namespace kestrune::crash {

// The program folder + the application name ('.' -> '-', ' ' -> '_') + ".dmp".
QString DumpPath();
// "Harnstep" in the program folder.
QString ReporterPath();

} // namespace kestrune::crash
