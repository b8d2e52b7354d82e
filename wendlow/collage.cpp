/*
 * Turns a template library into wallpaper jobs. The constructor fills empty options with defaults.
 * NextJob picks the set template or a random usable one and returns a job whose make function
 * renders the page into the cache folder, then prunes older output. File names carry a serial
 * seeded from the clock and raised for every job.
 */
#include "collage.h"

#include "kestrune/documents/albumpage.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <random>

namespace wendlow {
namespace {

// The same prefix and suffix build the names and the pattern Prune matches, so Prune removes only
// files named this way.
const QString kPrefix = QStringLiteral("collage-");
const QString kSuffix = QStringLiteral(".jpg");

QSize PrimaryScreenPixels()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {1920, 1080};
    // Logical size times the device pixel ratio gives physical pixels: 1280 × 720 at 1.5 gives
    // 1920 × 1080.
    return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

} // namespace

CollageComposer::CollageComposer(Options options) : m_options(std::move(options))
{
    m_library.Load(m_options.library.isEmpty() ? kestrune::TemplateLibrary::DefaultFolder() : m_options.library);
    if (m_options.cacheFolder.isEmpty()) m_options.cacheFolder = DefaultCacheFolder();
    if (!m_options.desktop) m_options.desktop = PrimaryScreenPixels;
    if (!m_options.drawBelow) {
        // The engine is held by shared_ptr so the lambda stays copyable inside std::function and
        // every copy shares one sequence. The result lies in 0..bound−1, so bound must be above
        // zero.
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        m_options.drawBelow = [engine](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(*engine); };
    }
    // Names go on from the clock, so a desktop that caches by file name sees a new one
    // even across runs of the program.
    m_serial = quint64(QDateTime::currentMSecsSinceEpoch());
}

QString CollageComposer::Key(const kestrune::TemplateInfo& info)
{
    // Category "Travel" and name "Beach" give "Travel/Beach".
    return info.category + u'/' + info.name;
}

QString CollageComposer::DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/wendlow/collage");
}

QList<const kestrune::TemplateInfo*> CollageComposer::Usable() const
{
    QList<const kestrune::TemplateInfo*> usable;
    for (int i = 0; i < m_library.Count(); ++i) {
        const kestrune::TemplateInfo* info = m_library.At(i);
        if (!info->photoSlots.isEmpty()) usable << info;
    }
    return usable;
}

std::optional<WallpaperComposer::Job> CollageComposer::NextJob()
{
    const QList<const kestrune::TemplateInfo*> usable = Usable();
    if (usable.isEmpty()) return std::nullopt;
    const kestrune::TemplateInfo* chosen = nullptr;
    for (const kestrune::TemplateInfo* info : usable) {
        // A key no usable template matches leaves chosen null, which falls through to a random
        // draw.
        if (!m_key.isEmpty() && Key(*info) == m_key) chosen = info;
    }
    if (!chosen) chosen = usable.at(m_options.drawBelow(int(usable.size())));
    QSize size = m_options.desktop();
    if (size.isEmpty()) size = QSize(1920, 1080);

    Job job;
    job.pictures = int(chosen->photoSlots.size());
    // The serial is raised before use, so two jobs in the same millisecond still get different
    // names.
    job.output = m_options.cacheFolder + u'/' + kPrefix + QString::number(++m_serial) + kSuffix;
    const QString folder = m_options.cacheFolder;
    const QString templatePath = chosen->path;
    const QString output = job.output;
    // The lambda captures copies only and calls the static Prune, so make can run after NextJob
    // returns without touching the composer.
    job.make = [folder, templatePath, output, size](const QStringList& pictures, QString& why) {
        // The folder is made when the picture is made, not when the job is planned.
        if (!QDir().mkpath(folder)) {
            why = folder + QStringLiteral(": the folder cannot be made");
            return false;
        }
        kestrune::AlbumPage page;
        page.templatePath = templatePath;
        page.photos = pictures;
        page.size = size;
        page.output = output;
        const bool made = kestrune::MakeAlbumPage(page, &why);
        // The new one and the one before it (Previous may go back to it) stay.
        if (made) Prune(folder, 2);
        return made;
    };
    return job;
}

void CollageComposer::Prune(const QString& folder, int keep)
{
    // Our names hold a serial that only grows: the newest sort last.
    QStringList names = QDir(folder).entryList({kPrefix + u'*' + kSuffix}, QDir::Files | QDir::Hidden);
    // Orders by the serial as a number: shorter digit strings come first, then text order. So
    // "999" sorts before "1000", which plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString sa = a.mid(kPrefix.size(), a.size() - kPrefix.size() - kSuffix.size());
        const QString sb = b.mid(kPrefix.size(), b.size() - kPrefix.size() - kSuffix.size());
        return sa.size() != sb.size() ? sa.size() < sb.size() : sa < sb;
    });
    // Removes all but the last keep names: with five files and keep = 2, the first three go; keep
    // at or above the count removes nothing.
    for (int i = 0; i + keep < names.size(); ++i) QFile::remove(folder + u'/' + names.at(i));
}

} // namespace wendlow
