// SlideShowManager: the snapshot of the slide list and the choice of the next entry.
#include "kestrune/wallpaper/slideshowmanager.h"

#include "kestrune/wallpaper/wallpapermanager.h"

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
}

void SlideShowManager::OnStartTimer(const QStringList* list, bool random, int style)
{
    FillFileList(list);
    m_iCurrentIndex = 0;
    m_bRandom = random;
    m_iStyle = style;
}

void SlideShowManager::OnEndTimer()
{
    m_iCurrentIndex = 0;
}

void SlideShowManager::OnChangeWallpaper()
{
    if (m_arrFileList.isEmpty()) return;
    // The last change still runs (a slow or hung desktop): this tick is skipped,
    // and the entry it would have shown comes at the next one.
    if (WallPaperManager::GetInstance()->IsChanging()) return;
    const int n = GetFileListCount();
    if (m_iCurrentIndex >= n) return;
    if (m_bRandom) {
        // Reseeded from the clock at every tick: two ticks in one second show the same entry.
        m_seed(static_cast<unsigned int>(m_clock()));
        const int r = m_draw();
        m_iCurrentIndex = int(static_cast<unsigned int>(r) % static_cast<unsigned int>(n));
        WallPaperManager::GetInstance()->StartWallPaperChange(m_arrFileList.at(m_iCurrentIndex), m_iStyle);
        return;
    }
    WallPaperManager::GetInstance()->StartWallPaperChange(m_arrFileList.at(m_iCurrentIndex), m_iStyle);
    if (++m_iCurrentIndex >= GetFileListCount()) m_iCurrentIndex = 0;
}
