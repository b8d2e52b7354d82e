// The slideshow sequencer: at Play it copies the window's slide list, then at every
// tick of the window's timer it hands the next entry (in order with wrap-around, drawn
// at random, or in random order without repeats: a shuffled pass through the whole list
// before any entry comes again) to the wallpaper setter. It owns no timer. It also
// remembers what it showed, so the user can step back (Previous) and forward again (Next).
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QStringList>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

// Makes one wallpaper out of several pictures of the list (a collage). The sequencer
// asks for the next job on the user-interface thread; the job's make runs on the
// wallpaper setter's thread, and its picture is set stretched.
class KESTRUNE_EXPORT WallpaperComposer {
public:
    virtual ~WallpaperComposer();
    struct Job {
        int pictures = 0;  // how many pictures of the list it takes; 0: none
        QString output;    // the picture file make writes
        // Makes output from the pictures; false with the reason.
        std::function<bool(const QStringList& pictures, QString& why)> make;
    };
    // The next wallpaper's job; none (or one that takes no pictures): the tick shows
    // one picture of the list as usual.
    virtual std::optional<Job> NextJob() = 0;
};

class KESTRUNE_EXPORT SlideShowManager {
public:
    static SlideShowManager* m_pInstance;
    static void StaticCreate();
    static void StaticDestroy();
    static SlideShowManager* GetInstance();

    SlideShowManager();
    SlideShowManager(const SlideShowManager&) = default;
    SlideShowManager& operator=(const SlideShowManager&) = default;
    ~SlideShowManager() = default;

    // Replaces the snapshot with a copy of the list (null: nothing changes) and sets
    // the index and the style to 0.
    void FillFileList(const QStringList* list);
    // A new snapshot, then index 0 and the random flag and style as given; no repeats off.
    void OnStartTimer(const QStringList* list, bool random, int style);
    // The same; with random and noRepeats on, each tick takes the next entry of a
    // shuffled pass through the list, and a new pass never starts with the entry shown last.
    void OnStartTimer(const QStringList* list, bool random, int style, bool noRepeats);
    // The window's list changed while playing without repeats: the snapshot becomes the
    // new list and the running pass keeps going over it (added entries come later in
    // it, removed ones no more). Otherwise the documented snapshot stays (null: nothing changes).
    void UpdateFileList(const QStringList* list);
    // Back to the first entry; the snapshot, random flag and style stay.
    void OnEndTimer();
    // One tick: starts setting the next entry as the wallpaper off this thread; a tick
    // while the last change still runs is skipped (the entry stays next).
    void OnChangeWallpaper();
    // The user asked for the next picture now: the entries stepped back over by
    // Previous come again first, then the order goes on as a tick's would. False
    // when a change still runs (nothing happens) or there is nothing to show.
    bool OnNextWallpaper();
    // The user asked for the picture shown before this one (files gone since are
    // passed over). False when there is none or a change still runs.
    bool OnPreviousWallpaper();
    // True when Previous has a picture to go back to.
    bool HasPrevious() const;
    // What was shown, oldest first, the picture showing now last (at most kHistory).
    QStringList GetHistory() const;
    static constexpr int kHistory = 100;

    // With a composer, every tick and Next makes a wallpaper of the job's number of
    // pictures (the next ones of the list, in the chosen order, each at most once per
    // job) instead of showing one; null: one picture per tick, as always.
    void SetComposer(std::shared_ptr<WallpaperComposer> composer) { m_composer = std::move(composer); }
    WallpaperComposer* GetComposer() const { return m_composer.get(); }
    // One picture per monitor: with a count above 1 (the monitors there are) and a
    // route that can, every change takes that many pictures (the next ones, each once
    // where the list is long enough) for the monitors in reading order. 0 or 1: one
    // picture for all, as always. A composer comes first.
    void SetPicturesPerChange(int count) { m_perChange = count; }
    int GetPicturesPerChange() const { return m_perChange; }
    int GetFileListCount() const { return int(m_arrFileList.size()); }

    const QStringList& GetFileList() const { return m_arrFileList; }
    bool IsRandom() const { return m_bRandom; }
    int GetCurrentIndex() const { return m_iCurrentIndex; }
    int GetStyle() const { return m_iStyle; }
    bool IsNoRepeats() const { return m_bNoRepeats; }
    // The entries still to come in the running pass without repeats, next first.
    const QStringList& GetPassRemaining() const { return m_pass; }

    // Seams of the random mode; by default the calendar clock and the C library's
    // srand and rand.
    using Clock = std::function<std::time_t()>;
    using Seeder = std::function<void(unsigned int)>;
    using Drawer = std::function<int()>;
    void SetRandomSource(Clock clock, Seeder seed, Drawer draw);

private:
    // A draw below bound (bound > 0) from the drawer; two draws for bounds past 32768,
    // since the C library may give no more than 15 bits.
    int DrawBelow(int bound);
    void StartPass();
    // The entry a tick would show next, the order moved on past it; empty when none.
    // reseed: random order reseeds from the clock first (once per tick).
    QString TakeNext(bool reseed = true);
    // What was shown, and how.
    struct Shown {
        QString path;          // the picture, or the first of a change per monitor
        int style = 0;
        QStringList monitors;  // a change per monitor: every picture, in monitor order
    };
    // Starts the change that shows it again; false while one still runs.
    static bool Apply(const Shown& shown);
    // The next pictures of the order, each at most once, as many as wanted and the list has.
    QStringList TakeDistinct(int wanted);
    // Hands the picture to the setter and remembers it; false while a change still runs.
    bool Show(const Shown& shown);
    void Remember(const Shown& shown);
    // One step forward: retraced after Previous, else the next of the order (or a
    // composer's wallpaper of the next ones).
    bool StepForward();

private:
    QStringList m_arrFileList;
    bool m_bRandom = false;
    int m_iCurrentIndex = 0;
    int m_iStyle = 0;
    bool m_bNoRepeats = false;
    QStringList m_pass;     // no repeats: the rest of the running pass, next first
    QString m_lastShown;    // no repeats: what the last tick showed, kept across passes
    QList<Shown> m_history;  // shown, oldest first
    QList<Shown> m_forward;  // stepped back over by Previous, the next to show again last
    std::shared_ptr<WallpaperComposer> m_composer;
    int m_perChange = 0;
    Clock m_clock;
    Seeder m_seed;
    Drawer m_draw;
};
