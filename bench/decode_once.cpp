// Decodes one picture once, as a whole process, so it can be timed beside peer
// command-line decoders: `decode_once FILE [--fit WxH] [--out FILE.jpg]`.
#include "kestrune/imagekit/imagekit.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_once FILE [--fit WxH] [--out OUT]\n");
        return 2;
    }
    QSize fit;
    const char* out = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        int w = 0, h = 0;
        if (!std::strcmp(argv[i], "--fit") && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) fit = QSize(w, h);
        if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const kestrune::DecodeResult r = fit.isEmpty() ? kestrune::DecodeImageFile(path) : kestrune::DecodeImageFitted(path, fit);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    if (out && !kestrune::EncodeImageFile(r.image, QString::fromLocal8Bit(out))) return 1;
    return 0;
}
