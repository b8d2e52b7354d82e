// "kestrune render": draws a scene file (or a scene saved as a template) into a
// picture, the page as the release rendering draws it.
#pragma once

#include <QtCore/QStringList>

// args: the words after "render" (SCENE OUT [--size WxH] [--quality Q] [--template]).
// Returns the exit status: 0 written, 1 the scene could not be read or drawn or the
// picture not written, 2 wrong arguments. Messages go to standard error.
int KestruneRenderCommand(const QStringList& args);
