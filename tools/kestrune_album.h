// "kestrune album": fills a page template's photo slots with pictures, shuffled as the
// album wizard shuffles them, and writes the page as a picture. "kestrune templates":
// lists the program's page templates with their photo slots.
#pragma once

#include <QtCore/QStringList>

// args: the words after "album" (TEMPLATE PHOTO... -o OUT [--seed N] [--size WxH]
// [--quality Q]). Returns 0 written, 1 the template, a photo or the picture failed,
// 2 wrong arguments. Messages go to standard error.
int KestruneAlbumCommand(const QStringList& args);

// args: the words after "templates" ([FOLDER]). Returns 0 listed, 1 no such folder,
// 2 wrong arguments.
int KestruneTemplatesCommand(const QStringList& args);
