// Writes the program's icon as PNG files into an icon theme tree:
//   make_icons DIR  ->  DIR/<n>x<n>/apps/wendlow.png
#include "appicon.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons DIR\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(dir) || !wendlow::DrawAppIcon(size).save(dir + QStringLiteral("/wendlow.png"), "PNG")) return 1;
    }
    return 0;
}
