// SlideShowManager: the snapshot of the slide list and the choice of the next entry.
#include "kestrune/wallpaper/slideshowmanager.h"

#include "kestrune/wallpaper/wallpapermanager.h"
#include "kestrune/wallpaper/wallpaperbackend.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>
#include <cstdlib>

SlideShowManager* SlideShowManager::m_pInstance = nullptr;

void SlideShowManager::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new SlideShowManager();
}

void SlideShowManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

SlideShowManager* SlideShowManager::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

SlideShowManager::SlideShowManager()
    : m_clock([] { return std::time(nullptr); }),
      m_seed([](unsigned int seed) { std::srand(seed); }),
      m_draw([] { return std::rand(); })
{
}

void SlideShowManager::SetRandomSource(Clock clock, Seeder seed, Drawer draw)
{
    m_clock = std::move(clock);
    m_seed = std::move(seed);
    m_draw = std::move(draw);
}

void SlideShowManager::FillFileList(const QStringList* list)
{
    if (!list) return;
    m_arrFileList = *list;  // a copy: later changes of the window's list do not reach us
    m_iCurrentIndex = 0;
    m_iStyle = 0;
    m_pass.clear();  // a new snapshot starts a new pass
}

void SlideShowManager::OnStartTimer(const QStringList* list, bool random, int style)
{
    OnStartTimer(list, random, style, false);
}

void SlideShowManager::OnStartTimer(const QStringList* list, bool random, int style, bool noRepeats)
{
    FillFileList(list);
    m_iCurrentIndex = 0;
    m_bRandom = random;
    m_iStyle = style;
    m_bNoRepeats = noRepeats;
    m_pass.clear();
    m_forward.clear();  // the way forward belonged to the old list; what was shown stays
}

void SlideShowManager::UpdateFileList(const QStringList* list)
{
    if (!list || !(m_bRandom && m_bNoRepeats)) return;
    if (m_pass.isEmpty()) {
        // No pass runs (none started yet, or the last one just ended): the next tick
        // starts one over the whole new list.
        m_arrFileList = *list;
        m_iCurrentIndex = std::max(0, int(m_arrFileList.indexOf(m_lastShown)));
        return;
    }
    // Per path: what the pass has shown of it stays shown; the pass holds what the new
    // list has beyond that. A path may stand in the list more than once.
    QHash<QString, int> oldCount;
    QHash<QString, int> newCount;
    QHash<QString, int> passCount;
    for (const QString& p : m_arrFileList) ++oldCount[p];
    for (const QString& p : *list) ++newCount[p];
    for (const QString& p : m_pass) ++passCount[p];
    QHash<QString, int> wanted;
    for (auto it = newCount.cbegin(); it != newCount.cend(); ++it) {
        const int shown = std::max(0, oldCount.value(it.key()) - passCount.value(it.key()));
        wanted[it.key()] = std::max(0, it.value() - shown);
    }
    QStringList pass;
    QHash<QString, int> kept;
    for (const QString& p : m_pass) {
        if (kept[p] < wanted.value(p)) {
            ++kept[p];
            pass << p;
        }
    }
    // Added entries go to random places among those still to come, in list order.
    for (const QString& p : *list) {
        if (kept[p] < wanted.value(p)) {
            ++kept[p];
            pass.insert(DrawBelow(int(pass.size()) + 1), p);
        }
    }
    m_pass = pass;
    m_arrFileList = *list;
    m_iCurrentIndex = std::max(0, int(m_arrFileList.indexOf(m_lastShown)));
}

int SlideShowManager::DrawBelow(int bound)
{
    quint64 r = static_cast<unsigned int>(m_draw());
    if (bound > 32768) r = r * 32768u + static_cast<unsigned int>(m_draw());
    return int(r % static_cast<quint64>(bound));
}

void SlideShowManager::StartPass()
{
    m_seed(static_cast<unsigned int>(m_clock()));
    m_pass = m_arrFileList;
    for (int i = int(m_pass.size()) - 1; i > 0; --i) m_pass.swapItemsAt(i, DrawBelow(i + 1));
    // The pass must not open with the entry the last one ended with; another entry
    // (not a copy of the same path) drawn from the rest takes its place.
    if (m_pass.size() > 1 && m_pass.first() == m_lastShown) {
        QList<int> others;
        for (int k = 1; k < m_pass.size(); ++k) {
            if (m_pass.at(k) != m_lastShown) others << k;
        }
        if (!others.isEmpty()) m_pass.swapItemsAt(0, others.at(DrawBelow(int(others.size()))));
    }
}

void SlideShowManager::OnEndTimer()
{
    m_iCurrentIndex = 0;
}

QString SlideShowManager::TakeNext(bool reseed)
{
    const int n = GetFileListCount();
    if (n == 0 || m_iCurrentIndex >= n) return {};
    // A slide whose file has gone (deleted, or moved out of the folder) gives its turn
    // to the entry after it. Each entry is looked at once at most, so a list whose
    // files have all gone costs one look per entry and gives nothing.
    if (m_bRandom && m_bNoRepeats) {
        if (m_pass.isEmpty()) StartPass();
        while (!m_pass.isEmpty()) {
            const QString next = m_pass.takeFirst();
            if (!WallPaperManager::HasPictureFile(next)) continue;
            m_lastShown = next;
            m_iCurrentIndex = int(m_arrFileList.indexOf(m_lastShown));
            return m_lastShown;
        }
        return {};
    }
    if (m_bRandom) {
        // Reseeded from the clock at every tick: two ticks in one second show the same entry.
        if (reseed) m_seed(static_cast<unsigned int>(m_clock()));
        const int r = m_draw();
        const int drawn = int(static_cast<unsigned int>(r) % static_cast<unsigned int>(n));
        for (int k = 0; k < n; ++k) {
            const int i = (drawn + k) % n;
            if (!WallPaperManager::HasPictureFile(m_arrFileList.at(i))) continue;
            m_iCurrentIndex = i;
            return m_arrFileList.at(i);
        }
        m_iCurrentIndex = drawn;
        return {};
    }
    for (int k = 0; k < n; ++k) {
        const QString path = m_arrFileList.at(m_iCurrentIndex);
        if (++m_iCurrentIndex >= n) m_iCurrentIndex = 0;
        if (WallPaperManager::HasPictureFile(path)) return path;
    }
    return {};
}

bool SlideShowManager::Apply(const Shown& shown)
{
    WallPaperManager* manager = WallPaperManager::GetInstance();
    return shown.monitors.isEmpty() ? manager->StartWallPaperChange(shown.path, shown.style)
                                    : manager->StartMonitorsChange(shown.monitors, shown.style);
}

bool SlideShowManager::Show(const Shown& shown)
{
    if (!Apply(shown)) return false;
    Remember(shown);
    return true;
}

QStringList SlideShowManager::TakeDistinct(int wanted)
{
    QStringList pictures;
    wanted = std::min(wanted, GetFileListCount());
    // Random draws may repeat: a bounded number of tries, then fewer pictures.
    for (int tries = 0; pictures.size() < wanted && tries < 4 * wanted + 16; ++tries) {
        const QString path = TakeNext(tries == 0);
        if (path.isEmpty()) break;
        if (!pictures.contains(path)) pictures << path;
    }
    return pictures;
}

void SlideShowManager::Remember(const Shown& shown)
{
    if (m_history.isEmpty() || m_history.last().path != shown.path || m_history.last().monitors != shown.monitors)
        m_history.append(shown);
    while (m_history.size() > kHistory) m_history.removeFirst();
}

QStringList SlideShowManager::GetHistory() const
{
    QStringList paths;
    for (const Shown& shown : m_history) paths << shown.path;
    return paths;
}

namespace {

// Collages are set stretched: they are made at the desktop's size.
constexpr int kComposedStyle = int(kestrune::desktop::WallpaperStyle::Stretch);

} // namespace

bool SlideShowManager::StepForward()
{
    // After a step back, the way forward is retraced first.
    if (!m_forward.isEmpty()) {
        if (!Show(m_forward.last())) return false;
        m_forward.removeLast();
        return true;
    }
    if (m_composer && !m_arrFileList.isEmpty() && m_iCurrentIndex < GetFileListCount()) {
        std::optional<WallpaperComposer::Job> job = m_composer->NextJob();
        if (job && job->pictures > 0 && job->make) {
            // Each picture at most once per wallpaper; a short list gives fewer.
            const QStringList pictures = TakeDistinct(job->pictures);
            if (pictures.isEmpty()) return false;
            auto make = [make = std::move(job->make), pictures](QString& why) { return make(pictures, why); };
            if (!WallPaperManager::GetInstance()->StartComposedChange(std::move(make), job->output, kComposedStyle)) return false;
            Remember({job->output, kComposedStyle, {}});
            return true;
        }
    }
    if (m_perChange > 1 && WallPaperManager::GetInstance()->SupportsPerMonitor()) {
        const QStringList pictures = TakeDistinct(m_perChange);
        if (pictures.isEmpty()) return false;
        return Show({pictures.first(), m_iStyle, pictures});
    }
    const QString path = TakeNext();
    return !path.isEmpty() && Show({path, m_iStyle, {}});
}

void SlideShowManager::OnChangeWallpaper()
{
    if (m_arrFileList.isEmpty()) return;
    // The last change still runs (a slow or hung desktop): this tick is skipped,
    // and the entry it would have shown comes at the next one.
    if (WallPaperManager::GetInstance()->IsChanging()) return;
    StepForward();
}

bool SlideShowManager::OnNextWallpaper()
{
    if (WallPaperManager::GetInstance()->IsChanging()) return false;
    return StepForward();
}

bool SlideShowManager::HasPrevious() const
{
    for (int i = int(m_history.size()) - 2; i >= 0; --i) {
        if (WallPaperManager::HasPictureFile(m_history.at(i).path)) return true;
    }
    return false;
}

bool SlideShowManager::OnPreviousWallpaper()
{
    if (WallPaperManager::GetInstance()->IsChanging()) return false;
    int back = int(m_history.size()) - 2;
    while (back >= 0 && !WallPaperManager::HasPictureFile(m_history.at(back).path)) --back;
    if (back < 0) return false;
    const Shown current = m_history.last();
    const Shown target = m_history.at(back);
    if (!Apply(target)) return false;
    m_forward.append(current);
    m_history.resize(back + 1);  // the gone files between are forgotten
    return true;
}

WallpaperComposer::~WallpaperComposer() = default;
