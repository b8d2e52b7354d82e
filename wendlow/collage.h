// Collage wallpapers: at each change a page template from the program folder's
// library (a chosen one, or one at random each time) is filled with the next pictures
// of the slide list, one per photo slot, drawn at the desktop's size into the user's
// cache folder and set stretched. Only the last two pictures made are kept.
#pragma once

#include "kestrune/documents/templatelibrary.h"
#include "kestrune/wallpaper/slideshowmanager.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

namespace wendlow {

class CollageComposer final : public WallpaperComposer {
public:
    struct Options {
        QString library;                  // empty: the program folder's templates
        QString cacheFolder;              // empty: DefaultCacheFolder()
        std::function<QSize()> desktop;   // the size to draw at; empty: the primary screen's pixels
        std::function<int(int)> drawBelow;  // a number below its bound > 0; empty: a generator of our own
    };
    explicit CollageComposer(Options options = {});

    // The template by its key ("category/name", as the setting stores it); empty: any,
    // at random for each wallpaper. A key the library does not hold counts as empty.
    void SetTemplate(const QString& key) { m_key = key; }
    QString Template() const { return m_key; }
    std::optional<Job> NextJob() override;

    const kestrune::TemplateLibrary& Library() const { return m_library; }
    // Templates with at least one photo slot: the ones that can make a collage.
    QList<const kestrune::TemplateInfo*> Usable() const;
    static QString Key(const kestrune::TemplateInfo& info);
    // $XDG_CACHE_HOME/wendlow/collage
    static QString DefaultCacheFolder();
    // Keeps the newest `keep` pictures this composer made in folder, removes the others.
    static void Prune(const QString& folder, int keep);

private:
    Options m_options;
    kestrune::TemplateLibrary m_library;
    QString m_key;
    quint64 m_serial = 0;
};

} // namespace wendlow
