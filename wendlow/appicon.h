// The program's icon, drawn by code: a small framed landscape with a turning arrow.
#pragma once

#include <QtGui/QIcon>
#include <QtGui/QImage>

namespace wendlow {
QImage DrawAppIcon(int size);
QIcon AppIcon();
} // namespace wendlow
