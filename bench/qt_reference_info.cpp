// The floor for a picture-info command on Qt Gui: load the file with QImage, print its size.
#include <QtGui/QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) return 1;
    std::printf("%s: %d x %d\n", argv[1], image.width(), image.height());
    return 0;
}
