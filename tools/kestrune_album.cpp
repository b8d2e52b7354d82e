// "kestrune album" and "kestrune templates". The album loads the template the way the
// wizard does (a scene file with its photos as empty slots, or a template file), sizes
// the page, lets the wizard fill the slots and draws the page as "kestrune render" does.
#include "kestrune_album.h"
#include "kestrune_render.h"

#include "kestrune/base/randomgen.h"
#include "kestrune/documents/albumpage.h"
#include "kestrune/documents/templatelibrary.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

namespace {

// The stream is made on the first call and shared by every later one, so text written in several
// steps gathers in one buffer until a flush.
QTextStream& AlbumOut()
{
    static QTextStream s(stdout);
    return s;
}

// Same pattern for standard error; each writer below flushes it once its message is complete.
QTextStream& AlbumErr()
{
    static QTextStream s(stderr);
    return s;
}

// Prints the problem and the usage line, then returns 2, the status for wrong arguments. Example:
// Usage("templates", "give at most one FOLDER", kTemplatesUsage) writes "kestrune templates: give
// at most one FOLDER" and then "usage: kestrune templates [FOLDER]".
int Usage(const char* command, const QString& problem, const char* usage)
{
    AlbumErr() << "kestrune " << command << ": " << problem << "\n" << "usage: kestrune " << usage << "\n";
    AlbumErr().flush();
    return 2;
}

// Returns 1, the status for a run that went wrong after its arguments were accepted.
int Failure(const char* command, const QString& problem)
{
    AlbumErr() << "kestrune " << command << ": " << problem << "\n";
    AlbumErr().flush();
    return 1;
}

const char* const kAlbumUsage = "album TEMPLATE PHOTO... -o OUT [--seed N] [--size WxH] [--quality Q]";
const char* const kTemplatesUsage = "templates [FOLDER]";

int AlbumUsage(const QString& problem)
{
    return Usage("album", problem, kAlbumUsage);
}

int AlbumFailure(const QString& problem)
{
    return Failure("album", problem);
}

} // namespace

// Options may come before, between or after the positional words. The first positional word is the
// template and the rest are photos. Checks run cheapest first: the arguments, the output type,
// each photo's header, and only then is the page made.
int KestruneAlbumCommand(const QStringList& args)
{
    QStringList positional;
    QString out;
    QSize size;
    int quality = 90;
    bool seeded = false;
    int seed = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Both spellings take the next word as the file; given twice, the last one wins.
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= args.size()) return AlbumUsage(QStringLiteral("%1 needs a file name").arg(a));
            out = args[++i];
        } else if (a == QLatin1String("--size")) {
            if (i + 1 >= args.size() || !ParseSizeArgument(args[++i], size))
                return AlbumUsage(QStringLiteral("--size takes WxH, 1 to 99999 each, for example 1920x1080"));
        } else if (a == QLatin1String("--seed")) {
            // The generator's own range: 0 stays 0 for ever, 2^31 - 1 and above are no
            // state of it.
            bool ok = false;
            // With no word after --seed, ok stays false, so a missing value is reported with the
            // range message rather than read past the end.
            seed = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || seed < 0 || seed > 2147483646) return AlbumUsage(QStringLiteral("--seed takes 0 to 2147483646"));
            seeded = true;
        } else if (a == QLatin1String("--quality")) {
            bool ok = false;
            quality = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || quality < 1 || quality > 100) return AlbumUsage(QStringLiteral("--quality takes 1 to 100"));
        } else if (a == QLatin1String("--")) {
            // Every word after "--" is positional, so a photo named "-x.jpg" can still be given.
            positional << args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return AlbumUsage(QStringLiteral("unknown option ") + a);
        } else {
            positional << a;
        }
    }
    if (positional.size() < 2) return AlbumUsage(QStringLiteral("give TEMPLATE and at least one PHOTO"));
    if (out.isEmpty()) return AlbumUsage(QStringLiteral("give the picture to write with -o OUT"));
    // Checked before any photo is read, so a bad OUT name fails at once with status 2.
    const kestrune::ImageType outType = kestrune::ImageTypeFromExtension(QFileInfo(out).suffix());
    if (!kestrune::CanWriteImageType(outType))
        return AlbumUsage(QStringLiteral("cannot write .%1 files").arg(QFileInfo(out).suffix()));

    // A photo that can't be read would only show as the blank photo: say so instead.
    const QString templatePath = positional.takeFirst();
    for (const QString& photo : positional) {
        kestrune::ImageInfo info;
        QString why;
        // The first unreadable photo ends the run with status 1 and its reason; the photos after
        // it are not looked at.
        if (!kestrune::ReadImageInfo(photo, info, &why)) return AlbumFailure(why);
    }

    // Set before MakeAlbumPage, so the same seed gives the same shuffle of photos into slots;
    // without --seed the generator keeps whatever state it has.
    if (seeded) MRandomLCG::setGlobalRandSeed(unsigned(seed));
    kestrune::AlbumPage page;
    page.templatePath = templatePath;
    page.photos = positional;
    // Without --size this is a default QSize of -1 x -1. A PageSize failure is then answered with
    // the hint to use --size.
    page.size = size;
    page.output = out;
    page.quality = quality;
    QString why;
    kestrune::AlbumPageError kind = kestrune::AlbumPageError::None;
    if (!kestrune::MakeAlbumPage(page, &why, &kind))
        return AlbumFailure(kind == kestrune::AlbumPageError::PageSize ? why + QStringLiteral(" (use --size)") : why);
    return 0;
}

int KestruneTemplatesCommand(const QStringList& args)
{
    // More than one word is a usage error. A word starting with "--" is taken as an option, while
    // a word with a single dash is taken as a folder name.
    if (args.size() > 1) return Usage("templates", QStringLiteral("give at most one FOLDER"), kTemplatesUsage);
    if (!args.isEmpty() && args.first().startsWith(QLatin1String("--")))
        return Usage("templates", QStringLiteral("unknown option ") + args.first(), kTemplatesUsage);
    const QString folder = args.isEmpty() ? kestrune::TemplateLibrary::DefaultFolder() : args.first();
    if (!QFileInfo(folder).isDir()) return Failure("templates", folder + QStringLiteral(": no such folder"));

    kestrune::TemplateLibrary library;
    library.Load(folder);
    for (int i = 0; i < library.Count(); ++i) {
        const kestrune::TemplateInfo& t = *library.At(i);
        const bool sceneFile = t.format == kestrune::TemplateInfo::Format::SceneFile;
        // One line per template, for example "Travel/Beach: 1200 x 800, 2 photo slots, scene file,
        // PATH". The singular is used only for exactly one slot.
        AlbumOut() << t.category << "/" << t.name << ": " << t.pageSize.width() << " x " << t.pageSize.height() << ", "
                   << t.photoSlots.size() << (t.photoSlots.size() == 1 ? " photo slot" : " photo slots") << ", "
                   << (sceneFile ? "scene file" : "template file") << ", " << t.path << "\n";
        for (int s = 0; s < t.photoSlots.size(); ++s) {
            // Slots are numbered from 1 and shown as left,top followed by Width x Height.
            const SRect& box = t.photoSlots[s];
            AlbumOut() << "  slot " << s + 1 << ": " << box.left << "," << box.top << " " << box.Width() << " x "
                       << box.Height() << "\n";
        }
    }
    // Standard output is flushed before the skipped files go to standard error, so on a terminal
    // the listing comes first.
    AlbumOut().flush();
    // Skipped files are reported but leave the exit status at 0.
    for (const QString& skipped : library.Skipped()) AlbumErr() << "kestrune templates: skipped " << skipped << "\n";
    AlbumErr().flush();
    return 0;
}
