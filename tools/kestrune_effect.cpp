// "kestrune effect NAME IN OUT [options]": the effects of the engine's effects area on a
// picture file, and the drop shadow drawn the way a photo on a page casts it.
#include "kestrune_effect.h"

#include "kestrune/effects/effects.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/photo/photoobject.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTextStream>
#include <QtGui/QPainter>

#include <functional>

const char* const kKestruneEffectUsage =
    "  effect NAME IN OUT [options]          apply one effect to IN and write OUT in the type of its extension\n"
    "    mirror, flip, invert, grey, sharpen, median (3 x 3), emboss,\n"
    "    auto-level, auto-contrast, auto-enhance, rotate-left, rotate-right\n"
    "                                        no options\n"
    "    brightness [--percent P]            P 0..200, 100 unchanged (default 120)\n"
    "    contrast [--percent P]              P 0..200, 100 unchanged (default 120)\n"
    "    saturation [--hue H] [--saturation S]\n"
    "                                        H, S 0..200, 100 unchanged; H 200 turns the hue by 180 degrees\n"
    "                                        (defaults 100 and 150)\n"
    "    light [--delta D]                   add D to every colour value (default 20)\n"
    "    blur [--radius R]                   Gaussian reaching R pixels, at least 2 (default 10)\n"
    "    zoom-blur [--length N]              streaks toward the centre, N pixels long (default 20)\n"
    "    radial-blur [--angle A]             spin about the centre over A degrees (default 10)\n"
    "    rotate [--angle A]                  turn clockwise by A degrees on a canvas of the same size (default 30)\n"
    "    shadow [--smooth R] [--alpha A] [--colour RRGGBB] [--offset-x X] [--offset-y Y] [--precision P]\n"
    "                                        the picture over its drop shadow, as a photo casts it on a page\n"
    "                                        (defaults 5, 37, 000000, 12, 12, 2)\n"
    "    every effect: [--threads N] (0: one per core, the default) [--quality Q] [--verbose]\n";

namespace {

// Shared standard error stream, made on first use.
QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

using Options = QHash<QString, int>;
using Effect = std::function<std::optional<QImage>(QImage, const Options&)>;

// options and defaults are parallel lists: the i-th default belongs to the i-th option, and
// KestruneEffectCommand copies them pairwise into the Options handed to run.
struct EffectEntry {
    QStringList options;  // allowed options, with their defaults below
    QList<int> defaults;
    Effect run;
};

// Wraps the picture in a frameless photo, runs the shadow preparation a page uses, and draws the
// photo onto a transparent canvas grown by the shadow margin on every side. Returns nullopt when
// the bitmap can't be taken, when the canvas would pass PixelLimit, or when it can't be allocated.
std::optional<QImage> Shadow(const QImage& picture, const Options& o, QRgb colour)
{
    // A photo without frame, drawn at its own size with the shadow settings given: the
    // same preparation and drawing as on a page.
    SPhotoObject photo;
    photo.SetBoarderEnabled(false);
    TextureObject& texture = photo.GetTexture();
    texture.SetRenderBitmap(picture);
    if (!texture.GetRenderBitmap()) return std::nullopt;
    photo.SetShadowPrecision(o.value(QStringLiteral("precision")));
    photo.ApplyShadowData(o.value(QStringLiteral("offset-x")), o.value(QStringLiteral("offset-y")),
                          o.value(QStringLiteral("alpha")), o.value(QStringLiteral("smooth")),
                          kestrune::ColorRef(qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16)));
    photo.EnableShadow(true);
    const SRect whole(0, 0, picture.width(), picture.height());
    // The cache and the shadow are both prepared for the picture's full rectangle, since the photo
    // is drawn at its own size with no zoom.
    texture.RefreshCache(nullptr, whole);
    photo.PrepareShadow(whole, whole);
    photo.SetShadowDirty(false);
    const SSize margin = photo.GetShadowMargin();
    // Example: a 100 x 80 picture with a margin of 20 x 20 needs a 140 x 120 canvas. The sums are
    // done in qint64, so a huge picture or margin cannot overflow int before the PixelLimit check.
    const qint64 w = qint64(picture.width()) + 2 * qint64(margin.cx), h = qint64(picture.height()) + 2 * qint64(margin.cy);
    if (w <= 0 || h <= 0 || w * h > kestrune::PixelLimit()) return std::nullopt;
    QImage out(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return std::nullopt;
    // Pixels that neither the picture nor its shadow covers keep alpha 0.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is placed at (margin.cx, margin.cy), which leaves the same margin free on the
    // left and top as on the right and bottom.
    photo.RenderGdiPlus(&painter, SRect(margin.cx, margin.cy, margin.cx + picture.width(), margin.cy + picture.height()));
    painter.end();
    return out;
}

// The table is built once, on the first call, and then shared. Its keys are the NAME words of the
// command line.
const QHash<QString, EffectEntry>& Effects()
{
    namespace fx = kestrune::effects;
    // Effects that take only the picture get an empty option list, so any --option given to them
    // is refused.
    auto plain = [](std::optional<QImage> (*f)(QImage)) {
        return EffectEntry{{}, {}, [f](QImage p, const Options&) { return f(std::move(p)); }};
    };
    // Binds one option name. The value is read from Options, where it is always present because
    // defaults are filled in before the call.
    auto one = [](const char* option, int fallback, std::optional<QImage> (*f)(QImage, int)) {
        const QString name = QLatin1String(option);
        return EffectEntry{{name}, {fallback}, [f, name](QImage p, const Options& o) { return f(std::move(p), o.value(name)); }};
    };
    static const QHash<QString, EffectEntry> table = [&] {
        QHash<QString, EffectEntry> t;
        t.insert(QStringLiteral("mirror"), plain(fx::Mirror));
        t.insert(QStringLiteral("flip"), plain(fx::Flip));
        t.insert(QStringLiteral("invert"), plain(fx::Invert));
        t.insert(QStringLiteral("grey"), plain(fx::GrayScale));
        t.insert(QStringLiteral("sharpen"), plain(fx::Sharpen));
        t.insert(QStringLiteral("median"), plain(fx::Median3x3));
        t.insert(QStringLiteral("emboss"), plain(fx::Emboss));
        t.insert(QStringLiteral("auto-level"), plain(fx::AutoColorLevel));
        t.insert(QStringLiteral("auto-contrast"), plain(fx::AutoContrast));
        t.insert(QStringLiteral("auto-enhance"), plain(fx::AutoColorEnhance));
        t.insert(QStringLiteral("rotate-left"), plain(fx::RotateLeft));
        t.insert(QStringLiteral("rotate-right"), plain(fx::RotateRight));
        t.insert(QStringLiteral("brightness"), one("percent", 120, fx::Brightness));
        t.insert(QStringLiteral("contrast"), one("percent", 120, fx::Contrast));
        t.insert(QStringLiteral("light"), one("delta", 20, fx::Light));
        t.insert(QStringLiteral("blur"), one("radius", 10, fx::Blur));
        t.insert(QStringLiteral("zoom-blur"), one("length", 20, fx::ZoomBlur));
        t.insert(QStringLiteral("radial-blur"), one("angle", 10, fx::RadialBlur));
        // Written out in full rather than through one, with the same shape: the single option
        // angle, defaulting to 30.
        t.insert(QStringLiteral("rotate"), EffectEntry{{QStringLiteral("angle")}, {30}, [](QImage p, const Options& o) {
                     return fx::Rotate(std::move(p), o.value(QStringLiteral("angle")));
                 }});
        t.insert(QStringLiteral("saturation"),
                 EffectEntry{{QStringLiteral("hue"), QStringLiteral("saturation")}, {100, 150}, [](QImage p, const Options& o) {
                     return fx::HueSaturation(std::move(p), o.value(QStringLiteral("hue")), o.value(QStringLiteral("saturation")));
                 }});
        t.insert(QStringLiteral("shadow"),
                 EffectEntry{{QStringLiteral("smooth"), QStringLiteral("alpha"), QStringLiteral("colour"), QStringLiteral("offset-x"),
                              QStringLiteral("offset-y"), QStringLiteral("precision")},
                             {5, 37, 0, 12, 12, 2},
                             [](QImage p, const Options& o) { return Shadow(p, o, QRgb(o.value(QStringLiteral("colour")))); }});
        return t;
    }();
    return table;
}

// Reports an argument error and returns status 2.
int Wrong(const QString& why)
{
    Err() << "kestrune effect: " << why << "\n";
    Err().flush();
    return 2;
}

} // namespace

// The arguments are read in one pass into positional words and --name value pairs. The effect is
// looked up afterwards, so option names are checked against it only once parsing ends. The work
// then runs decode, effect and encode, each one timed.
int KestruneEffectCommand(const QStringList& args)
{
    QStringList positional;
    Options given;
    int threads = 0, quality = 90;
    bool verbose = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --verbose is the only option without a value. It is tested first so that it is not taken
        // as a name with a value.
        if (a == QLatin1String("--verbose")) {
            verbose = true;
            continue;
        }
        // Words with a single dash, "-" included, count as positional.
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        const QString name = a.mid(2);
        if (i + 1 >= args.size()) return Wrong(QStringLiteral("%1 needs a value").arg(a));
        const QString value = args[++i];
        bool ok = false;
        // colour is read as hexadecimal and every other option as decimal, so "--colour ff8000"
        // gives 0xFF8000.
        const int number = name == QLatin1String("colour") ? value.toInt(&ok, 16) : value.toInt(&ok);
        // The six-character rule keeps colour within 0 to 0xFFFFFF. The negative test catches a
        // signed six-character value such as "-00001", which toInt accepts.
        if (!ok || (name == QLatin1String("colour") && (value.size() != 6 || number < 0)))
            return Wrong(QStringLiteral("%1 takes %2, not \"%3\"")
                             .arg(a, name == QLatin1String("colour") ? QStringLiteral("RRGGBB in hexadecimal")
                                                                      : QStringLiteral("a whole number"),
                                  value));
        if (name == QLatin1String("threads")) {
            // 0 leaves the count to the effects area; any other value up to 1024 is passed on as
            // given.
            if (number < 0 || number > 1024) return Wrong(QStringLiteral("--threads takes 0 to 1024"));
            threads = number;
        } else if (name == QLatin1String("quality")) {
            if (number < 1 || number > 100) return Wrong(QStringLiteral("--quality takes 1 to 100"));
            quality = number;
        } else {
            // Any other name is kept for the effect to check later. If a name is repeated,
            // QHash::insert keeps the last value.
            given.insert(name, number);
        }
    }
    if (positional.isEmpty()) return Wrong(QStringLiteral("give NAME IN OUT (kestrune --help lists the effects)"));
    const auto& table = Effects();
    const auto entry = table.constFind(positional.first());
    // The name is checked before the word count, so an unknown effect is named even when the count
    // is wrong too.
    if (entry == table.constEnd()) return Wrong(QStringLiteral("unknown effect %1 (kestrune --help lists them)").arg(positional.first()));
    if (positional.size() != 3) return Wrong(QStringLiteral("give NAME IN OUT"));
    Options options;
    // Defaults go in first and the given values replace them. Example: "blur --radius 4" sets
    // radius to 10 and then to 4. "mirror --radius 4" has an empty list and is refused.
    for (qsizetype i = 0; i < entry->options.size(); ++i) options.insert(entry->options[i], entry->defaults[i]);
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (!options.contains(it.key()))
            return Wrong(QStringLiteral("%1 takes no option --%2").arg(positional.first(), it.key()));
        options.insert(it.key(), it.value());
    }
    const QString& in = positional[1];
    const QString& out = positional[2];
    const kestrune::ImageType outType = kestrune::ImageTypeFromExtension(QFileInfo(out).suffix());
    // The output type is checked before the slow decode, so a bad OUT fails at once with status 2.
    if (!kestrune::CanWriteImageType(outType)) return Wrong(QStringLiteral("cannot write .%1 files").arg(QFileInfo(out).suffix()));

    // Set before any work, so the effect runs with this thread count.
    kestrune::effects::SetThreadCount(threads);
    QElapsedTimer clock;
    clock.start();
    kestrune::DecodeResult decoded = kestrune::DecodeImageFile(in);
    if (!decoded.ok()) {
        Err() << decoded.error << "\n";
        return 1;
    }
    // restart() returns the time since the last start and starts again, so decodeMs, effectMs and
    // the later elapsed() each measure a separate step.
    const qint64 decodeMs = clock.restart();
    std::optional<QImage> result = entry->run(std::move(decoded.image), options);
    const qint64 effectMs = clock.restart();
    // Both nullopt and a null image count as failure, with status 1.
    if (!result || result->isNull()) {
        Err() << "kestrune effect: " << in << ": the " << positional.first() << " effect could not be made (too large?)\n";
        return 1;
    }
    QString error;
    // {quality} brace-initialises the encoder options with the quality given.
    if (!kestrune::EncodeImageFile(*result, out, outType, {quality}, &error)) {
        Err() << error << "\n";
        return 1;
    }
    if (verbose) {
        // ThreadCount() is printed rather than threads, so the line shows what the effects area
        // reports instead of the 0 that may have been given.
        Err() << in << ": " << positional.first() << " on " << result->width() << " x " << result->height() << " with "
              << kestrune::effects::ThreadCount() << " threads: decode " << decodeMs << " ms, effect " << effectMs
              << " ms, encode " << clock.elapsed() << " ms\n";
    }
    return 0;
}
