// kestrune: the engine from the command line. "info" describes pictures,
// "convert" converts between types (optionally fitted to a box, decoded at the
// smallest sufficient scale), "effect" applies a photo effect, "wallpaper" sets the
// desktop wallpaper, "render" draws a scene file into a picture, "album" fills a page
// template with photos, "templates" lists the page templates.
#include "kestrune/base/utility.h"
#include "kestrune/imagekit/imagekit.h"

#include "kestrune_album.h"
#include "kestrune_effect.h"
#include "kestrune_render.h"
#include "kestrune_wallpaper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

QTextStream& Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

const char* const kUsage =
    "usage: kestrune <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  info FILE...                          type, size and depth of each picture (or what is wrong)\n"
    "  convert IN OUT [--fit WxH] [--quality Q] [--verbose]\n"
    "                                        convert IN to the type of OUT's extension; --fit scales it to fit\n"
    "                                        inside W x H (aspect kept); --quality 1..100 for JPEG and JPEG 2000\n"
    "  wallpaper FILE [--style center|tile|stretch|fill|fit]\n"
    "                                        set FILE as the desktop wallpaper\n"
    "  render SCENE OUT [--size WxH] [--quality Q] [--template]\n"
    "                                        draw the scene file SCENE into OUT (type from its extension);\n"
    "                                        --size fits the page inside W x H, --quality 1..100 (default\n"
    "                                        90), --template loads the photos as empty slots\n"
    "  album TEMPLATE PHOTO... -o OUT [--seed N] [--size WxH] [--quality Q]\n"
    "                                        fill the photo slots of TEMPLATE (a scene file or a template\n"
    "                                        file) with the PHOTOs in shuffled order and draw the page into\n"
    "                                        OUT; --seed 0..2147483646 picks the shuffle (default 29377),\n"
    "                                        --size makes the page W x H pixels (default its own size)\n"
    "  templates [FOLDER]                    list the page templates (default the program folder's\n"
    "                                        templates/) with their photo slots\n"
    "  --help                                this text\n"
    "\n"
    "exit status: 0 done; 1 a file could not be read, drawn or written (or the wallpaper\n"
    "not set); 2 wrong arguments\n";
const char* const kUsageEffects = "\neffects:\n";

int Info(const QStringList& files)
{
    if (files.isEmpty()) {
        Err() << "kestrune info: no file given\n";
        return 2;
    }
    int failures = 0;
    for (const QString& file : files) {
        kestrune::ImageInfo info;
        QString error;
        if (kestrune::ReadImageInfo(file, info, &error)) {
            Out() << file << ": " << kestrune::ImageTypeName(info.type) << ", " << info.size.width() << " x "
                  << info.size.height() << ", " << info.bitsPerPixel << " bits per pixel";
            if (info.orientation != 1) Out() << ", orientation " << info.orientation;
            Out() << "\n";
        } else {
            Err() << error << "\n";
            ++failures;
        }
    }
    Out().flush();
    return failures == 0 ? 0 : 1;
}

int Convert(const QStringList& args)
{
    QStringList positional;
    QSize fit;
    int quality = 90;
    bool verbose = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--fit") && i + 1 < args.size()) {
            static const QRegularExpression re(QStringLiteral("^(\\d{1,6})x(\\d{1,6})$"));
            const auto m = re.match(args[++i]);
            if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0) {
                Err() << "kestrune convert: --fit takes WxH, for example 1920x1080\n";
                return 2;
            }
            fit = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (a == QLatin1String("--quality") && i + 1 < args.size()) {
            bool ok = false;
            quality = args[++i].toInt(&ok);
            if (!ok || quality < 1 || quality > 100) {
                Err() << "kestrune convert: --quality takes 1 to 100\n";
                return 2;
            }
        } else if (a == QLatin1String("--verbose")) {
            verbose = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            Err() << "kestrune convert: unknown option " << a << "\n";
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2) {
        Err() << "kestrune convert: give IN and OUT\n";
        return 2;
    }
    const QString& in = positional[0];
    const QString& out = positional[1];
    const kestrune::ImageType outType = kestrune::ImageTypeFromExtension(QFileInfo(out).suffix());
    if (!kestrune::CanWriteImageType(outType)) {
        Err() << "kestrune convert: cannot write ." << QFileInfo(out).suffix() << " files\n";
        return 2;
    }
    const kestrune::DecodeResult r = fit.isEmpty() ? kestrune::DecodeImageFile(in) : kestrune::DecodeImageFitted(in, fit);
    if (!r.ok()) {
        Err() << r.error << "\n";
        return 1;
    }
    if (verbose) {
        Err() << in << ": " << kestrune::ImageTypeName(r.info.type) << " " << r.info.size.width() << " x "
              << r.info.size.height() << ", decoded at "
              << (r.decoded.isEmpty() ? QStringLiteral("1/%1").arg(r.scaleDenominator)
                                      : QStringLiteral("%1 x %2").arg(r.decoded.width()).arg(r.decoded.height()))
              << ", written "
              << r.image.width() << " x " << r.image.height() << "\n";
    }
    QString error;
    if (!kestrune::EncodeImageFile(r.image, out, outType, {quality}, &error)) {
        Err() << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// The tool has no windows; Qt's debug lines and its note about a missing runtime folder
// are noise here. The engine's trace lines pass when the logging rules enable them.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool trace = context.category && std::strcmp(context.category, "kestrune.trace") == 0;
    if (!trace && (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:")))) return;
    Err() << message << "\n";
    Err().flush();
}

// Only drawing text (an SVG picture may hold some) needs a GUI application, whose
// platform plugin and font set-up (and tear-down: the font database reads the whole
// font configuration at exit) cost more than a small picture's whole decode; the other
// commands, setting a wallpaper included (the routes reach the desktop over xcb, D-Bus
// and programs), start with a plain core application.
bool NeedsGuiApplication(const QString& command, const QStringList& args)
{
    // Text boxes are drawn with the system's fonts.
    if (command == QLatin1String("render") || command == QLatin1String("album")) return true;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--"))) continue;
        QFile file;
        if (!kestrune::OpenRegularFileForReading(file, a)) continue;  // a FIFO is never waited on
        if (kestrune::DetectImageType(file.read(4096), QFileInfo(a).fileName()) == kestrune::ImageType::Svg) return true;
    }
    return false;
}

int Run(const QStringList& arguments)
{
    QStringList args = arguments;
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::FILE* to = args.isEmpty() ? stderr : stdout;
        std::fputs(kUsage, to);
        std::fputs(kUsageEffects, to);
        std::fputs(kKestruneEffectUsage, to);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("info")) return Info(args);
    if (command == QLatin1String("convert")) return Convert(args);
    if (command == QLatin1String("effect")) return KestruneEffectCommand(args);
    if (command == QLatin1String("wallpaper")) return KestruneWallpaperCommand(args);
    if (command == QLatin1String("render")) return KestruneRenderCommand(args);
    if (command == QLatin1String("album")) return KestruneAlbumCommand(args);
    if (command == QLatin1String("templates")) return KestruneTemplatesCommand(args);
    Err() << "kestrune: unknown command " << command << "\n" << kUsage;
    return 2;
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietHandler);
    // Our own arguments, read before the application object removes the ones Qt
    // claims for itself (it would take "--style").
    // A name that is not valid UTF-8 still names its file.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << kestrune::PathForNativeName(QByteArray(argv[i]));
    int qtArgc = 1;
    if (!args.isEmpty() && NeedsGuiApplication(args.first(), args.mid(1))) {
        // No window is ever shown. Only our own application runs offscreen: the desktop
        // tools we start must find the real display (pcmanfm-qt would start offscreen).
        const bool forced = !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (forced) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(qtArgc, argv);
        if (forced) qunsetenv("QT_QPA_PLATFORM");
        return Run(args);
    }
    QCoreApplication app(qtArgc, argv);
    return Run(args);
}
