// The main slideshow window.
#include "wendlowdlg.h"

#include "appicon.h"
#include "collage.h"
#include "dialoglayout.h"
#include "folderscanner.h"
#include "slidelistfile.h"
#include "windowservices.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/base/numeric.h"
#include "kestrune/base/trace.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/base/utility.h"
#include "kestrune/wallpaper/wallpapermanager.h"
#include "pellmark/imagepreviewctrl.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QSet>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QSystemTrayIcon>

namespace {

const QString kProgramName = QStringLiteral("Wendlow");
const QStringList kStyleNames{QStringLiteral("CENTER"), QStringLiteral("TILE"), QStringLiteral("STRETCH"), QStringLiteral("FILL"),
                              QStringLiteral("FIT")};
// The system's border width, as the list extents count it.
constexpr int kBorderWidth = 1;
// How long the window takes to shrink into the tray and grow back.
constexpr int kAnimationMs = 180;
// A Next or Previous asked while a change runs waits for it, at most as long as a
// desktop tool may take (15 s), checking every 100 ms.
constexpr int kStepRetryMs = 100;
constexpr int kStepTries = 150;

template <typename T>
T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QString SelectedText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

bool HasSelection(const QListWidget* list)
{
    return list->currentItem() && list->currentItem()->isSelected();
}

// Selecting from code says nothing to the selection handlers: each caller previews
// once itself where it should, so one change of selection decodes one picture.
void SelectRow(QListWidget* list, int row, bool focus = true)
{
    const QSignalBlocker block(list);
    if (focus) list->setFocus();
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// A tool window (no taskbar button) lives in the tray. Without a tray it keeps a
// taskbar button, or hiding it would leave no way back.
Qt::WindowFlags WindowFlagsFor(bool tray)
{
    return Qt::CustomizeWindowHint | Qt::WindowTitleHint | (tray ? Qt::Tool : Qt::Window);
}

// Every entry of the file list takes one row of the list's own height and the width
// that fits the longest entry (as the list's horizontal extent is fitted): the view
// lays out a folder of a hundred thousand pictures without measuring each name.
class UniformRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void SetWidth(int width) { m_width = width; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(size.width(), m_width), size.height()};
    }

private:
    int m_width = 0;
};

QStringList Texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

} // namespace

CWendlowDlg::CWendlowDlg(std::unique_ptr<wendlow::WindowServices> services, QWidget* parent)
    : QDialog(parent)
    , m_services(services ? std::move(services) : std::make_unique<wendlow::DesktopServices>())
    , m_bTray(m_services->TrayAvailable())
{
    setObjectName(QStringLiteral("104"));
    setWindowTitle(kProgramName);
    setWindowIcon(wendlow::AppIcon());
    setWindowFlags(WindowFlagsFor(m_bTray));
    CreateControls();
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CWendlowDlg::OnTimer);
    m_stepRetry.setSingleShot(true);
    m_stepRetry.setInterval(kStepRetryMs);
    connect(&m_stepRetry, &QTimer::timeout, this, &CWendlowDlg::RetryStep);
    m_scanner = new wendlow::FolderScanner(this);
    connect(m_scanner, &wendlow::FolderScanner::batch, this, &CWendlowDlg::OnScanBatch);
    connect(m_scanner, &wendlow::FolderScanner::finished, this, &CWendlowDlg::OnScanFinished);
    // A copy into the folder is many changes in a row: one listing once it is quiet.
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(kRescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &CWendlowDlg::Rescan);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_rescanTimer.start(); });
    InitDialog();
}

CWendlowDlg::~CWendlowDlg()
{
    // The program may have taken the sequencer down first.
    if (SlideShowManager::m_pInstance) SlideShowManager::m_pInstance->SetComposer(nullptr);
    kestrune::SetTrayRectProvider({});
    if (m_tray) m_tray->hide();
    m_scanner->Stop();
}

void CWendlowDlg::CreateControls()
{
    const wendlow::DialogLayout dl(this);
    // The controls sit where the layout puts them: the window does not resize.
    setFixedSize(dl.Pixels(0, 0, 515, 307).size());

    dl.Place(new QGroupBox(QStringLiteral("Select File"), this), 17, 14, 178, 139);
    m_folderBox = dl.Place(Named(new QLineEdit(this), IDC_FOLDER), 28, 26, 127, 14);
    m_folderBox->setEnabled(false);
    auto* browse = dl.Place(Named(new QPushButton(QStringLiteral("..."), this), IDC_BROWSE), 163, 25, 23, 14);
    m_fileList = dl.Place(Named(new QListWidget(this), IDC_FILELIST), 27, 46, 160, 79);
    auto* del = dl.Place(Named(new QPushButton(QStringLiteral("Delete Wallpaper"), this), IDC_DELETE), 28, 132, 67, 14);
    dl.Place(new QGroupBox(QStringLiteral("Preview"), this), 17, 160, 177, 140);
    m_preview = dl.Place(Named(new CImagePreviewCtrl(this), IDC_PREVIEW), 25, 173, 161, 119);
    auto* add = dl.Place(Named(new QPushButton(QStringLiteral("Add"), this), IDC_ADD), 199, 66, 32, 22);
    auto* addAll = dl.Place(Named(new QPushButton(QStringLiteral("Add All"), this), IDC_ADDALL), 199, 93, 32, 22);
    m_slideList = dl.Place(Named(new QListWidget(this), IDC_SLIDELIST), 237, 23, 231, 109);
    auto* up = dl.Place(Named(new QPushButton(QStringLiteral("Up"), this), IDC_UP), 473, 33, 26, 22);
    auto* down = dl.Place(Named(new QPushButton(QStringLiteral("Down"), this), IDC_DOWN), 472, 66, 26, 22);
    dl.Place(new QLabel(QStringLiteral("Wallpaper Type"), this), 247, 143, 51, 8);
    m_styleList = dl.Place(Named(new QComboBox(this), IDC_STYLE), 321, 142, 72, 14);
    auto* setWallpaper = dl.Place(Named(new QPushButton(QStringLiteral("Set Wallpaper"), this), IDC_SETWALLPAPER), 241, 162, 67, 14);
    auto* remove = dl.Place(Named(new QPushButton(QStringLiteral("Remove"), this), IDC_REMOVE), 322, 162, 67, 14);
    auto* removeAll = dl.Place(Named(new QPushButton(QStringLiteral("Remove All"), this), IDC_REMOVEALL), 401, 162, 67, 14);
    auto* saveList = dl.Place(Named(new QPushButton(QStringLiteral("Save List"), this), IDC_SAVELIST), 322, 181, 67, 14);
    auto* openList = dl.Place(Named(new QPushButton(QStringLiteral("Open List"), this), IDC_OPENLIST), 401, 181, 67, 14);
    dl.Place(new QGroupBox(QStringLiteral("Set As Wendlow"), this), 203, 201, 265, 60);
    dl.Place(new QLabel(QStringLiteral("Slide Frequency"), this), 218, 220, 52, 8);
    m_freqSlider = dl.Place(Named(new QSlider(Qt::Horizontal, this), IDC_FREQSLIDER), 272, 219, 99, 12);
    m_freqSlider->setTickPosition(QSlider::NoTicks);
    m_freqBox = dl.Place(Named(new QLineEdit(this), IDC_FREQBOX), 372, 218, 21, 14);
    m_unitList = dl.Place(Named(new QComboBox(this), IDC_UNIT), 400, 218, 50, 14);
    m_random = dl.Place(Named(new QCheckBox(QStringLiteral("Random"), this), IDC_RANDOM), 219, 241, 42, 10);
    // In the free space between "Random" and "Play".
    m_noRepeats = dl.Place(Named(new QCheckBox(QStringLiteral("No repeats"), this), IDC_NOREPEATS), 266, 241, 60, 10);
    m_play = dl.Place(Named(new QPushButton(QStringLiteral("Play"), this), IDC_PLAY), 381, 241, 42, 14);
    // Collages: the box after "No repeats", the template under the group, where the
    // classic layout leaves room.
    m_collage = dl.Place(Named(new QCheckBox(QStringLiteral("Collage"), this), IDC_COLLAGE), 329, 241, 46, 10);
    m_collage->setToolTip(QStringLiteral("Each change fills a page template with the next pictures of the list"));
    m_collageTemplate = dl.Place(Named(new QComboBox(this), IDC_COLLAGETEMPLATE), 219, 270, 138, 14);
    m_collageTemplate->setToolTip(QStringLiteral("The page template of the collages"));
    auto* options = dl.Place(Named(new QPushButton(QStringLiteral("Options"), this), IDC_OPTIONS), 368, 270, 47, 15);
    auto* ok = dl.Place(Named(new QPushButton(QStringLiteral("OK"), this), IDC_OK), 429, 271, 47, 15);

    for (QListWidget* list : {m_fileList, m_slideList}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    m_fileRows = new UniformRowDelegate(m_fileList);
    m_fileList->setItemDelegate(m_fileRows);
    m_fileList->setUniformItemSizes(true);
    // No default button: Enter belongs to the window (it ends the program).
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(browse, &QPushButton::clicked, this, &CWendlowDlg::OnBrowse);
    connect(m_fileList, &QListWidget::itemSelectionChanged, this, &CWendlowDlg::PreviewFileSelection);
    connect(add, &QPushButton::clicked, this, &CWendlowDlg::OnAdd);
    connect(m_slideList, &QListWidget::itemSelectionChanged, this, &CWendlowDlg::PreviewSlideSelection);
    connect(setWallpaper, &QPushButton::clicked, this, &CWendlowDlg::OnSetWallpaper);
    connect(m_freqSlider, &QSlider::valueChanged, this,
            [this](int v) { m_freqBox->setText(kestrune::FormatInt(v)); });
    // Every change by the mouse ends with the button's release (a drag of the handle,
    // a click or a held press in the groove); the keyboard's changes are not stored.
    m_freqSlider->installEventFilter(this);
    connect(m_play, &QPushButton::clicked, this, &CWendlowDlg::TogglePlay);
    connect(remove, &QPushButton::clicked, this, &CWendlowDlg::OnRemove);
    connect(openList, &QPushButton::clicked, this, &CWendlowDlg::OnOpenList);
    connect(saveList, &QPushButton::clicked, this, &CWendlowDlg::OnSaveList);
    connect(removeAll, &QPushButton::clicked, this, &CWendlowDlg::OnRemoveAll);
    connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(+1); });
    connect(ok, &QPushButton::clicked, this, &CWendlowDlg::OnOK);
    connect(options, &QPushButton::clicked, this, [this] {
        m_services->RunOptions(this);
        ApplyMonitors();
    });
    // Monitors come and go: a change per monitor follows them.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &CWendlowDlg::ApplyMonitors);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &CWendlowDlg::ApplyMonitors);
    connect(addAll, &QPushButton::clicked, this, &CWendlowDlg::OnAddAll);
    connect(m_random, &QCheckBox::toggled, this, [this](bool on) {
        RegConfig::GetInstance()->m_iRandomSlide = on ? 1 : 0;
        m_noRepeats->setEnabled(on);
    });
    connect(m_noRepeats, &QCheckBox::toggled, this, [](bool on) { RegConfig::GetInstance()->m_iNoRepeatSlide = on ? 1 : 0; });
    // A pass without repeats follows the slide list while it plays. One change may be
    // several steps (a move is a removal and an insertion): the pass sees the end result.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(m_slideList->model(), signal, this, [this] {
            if (m_bSlidesChanged) return;
            m_bSlidesChanged = true;
            QTimer::singleShot(0, this, [this] {
                m_bSlidesChanged = false;
                if (!m_bPlaying) return;
                const QStringList slides = Texts(m_slideList);
                SlideShowManager::GetInstance()->UpdateFileList(&slides);
            });
        });
    }
    connect(m_collage, &QCheckBox::toggled, this, [this](bool on) {
        RegConfig::GetInstance()->m_iCollageSlide = on ? 1 : 0;
        ApplyCollage();
    });
    connect(m_collageTemplate, &QComboBox::currentIndexChanged, this, [this] {
        RegConfig::GetInstance()->m_strCollageTemplate = m_collageTemplate->currentData().toString();
        ApplyCollage();
    });
    connect(m_styleList, &QComboBox::currentIndexChanged, this,
            [](int index) { RegConfig::GetInstance()->m_iSetWallpaperType = index; });
    connect(del, &QPushButton::clicked, this, &CWendlowDlg::OnDeleteWallpaper);
}

void CWendlowDlg::InitDialog()
{
    RegConfig* config = RegConfig::GetInstance();
    SetFolder(ModulePathStrcat(QStringLiteral("Wallpaper/")));
    ScanFolder();
    LoadSlideList(wendlow::WorkingSlideListPath());
    {
        const QSignalBlocker block(m_styleList);
        m_styleList->addItems(kStyleNames);
        m_styleList->setCurrentIndex(-1);
    }
    m_freqSlider->setRange(1, 60);
    m_freqBox->setText(kestrune::FormatInt(m_freqSlider->value()));
    m_unitList->addItem(QStringLiteral("Seconds"));
    m_unitList->setCurrentIndex(0);
    {
        const QSignalBlocker block(m_random);
        const QSignalBlocker blockNoRepeats(m_noRepeats);
        m_random->setChecked(config->m_iRandomSlide != 0);
        m_noRepeats->setChecked(config->m_iNoRepeatSlide != 0);
        m_noRepeats->setEnabled(m_random->isChecked());
    }
    {
        const QSignalBlocker block(m_freqSlider);
        m_freqSlider->setValue(config->m_iSlideFreq);
    }
    m_freqBox->setText(kestrune::FormatInt(config->m_iSlideFreq));
    {
        const QSignalBlocker block(m_styleList);
        const int style = config->m_iSetWallpaperType;
        m_styleList->setCurrentIndex(style >= 0 && style < int(kStyleNames.size()) ? style : -1);
    }
    InitCollage();
    ApplyMonitors();
    CreateTray();
    // Auto-play starts like the Play button but leaves the window shown.
    if (config->m_iAutoSlide != 0) StartSlideShow();
}

void CWendlowDlg::InitCollage()
{
    m_composer = std::make_shared<wendlow::CollageComposer>();
    const RegConfig* config = RegConfig::GetInstance();
    const QSignalBlocker blockBox(m_collage);
    const QSignalBlocker blockList(m_collageTemplate);
    m_collageTemplate->addItem(QStringLiteral("Any template, at random"), QString());
    for (const kestrune::TemplateInfo* info : m_composer->Usable()) {
        m_collageTemplate->addItem(QStringLiteral("%1 (%2, %3 photos)").arg(info->name, info->category).arg(info->photoSlots.size()),
                                   wendlow::CollageComposer::Key(*info));
    }
    // A stored template that is no longer in the library: any, at random.
    m_collageTemplate->setCurrentIndex(std::max(0, m_collageTemplate->findData(config->m_strCollageTemplate)));
    m_collage->setChecked(config->m_iCollageSlide != 0);
    // Without templates there is nothing to make collages of.
    m_collage->setEnabled(m_collageTemplate->count() > 1);
    ApplyCollage();
}

void CWendlowDlg::ApplyMonitors()
{
    const bool perMonitor = RegConfig::GetInstance()->m_iPerMonitorSlide != 0;
    SlideShowManager::GetInstance()->SetPicturesPerChange(perMonitor ? int(QGuiApplication::screens().size()) : 0);
}

void CWendlowDlg::ApplyCollage()
{
    if (!m_composer) return;
    const bool on = m_collage->isChecked() && m_collage->isEnabled();
    m_collageTemplate->setEnabled(on);
    m_composer->SetTemplate(m_collageTemplate->currentData().toString());
    SlideShowManager::GetInstance()->SetComposer(on ? m_composer : nullptr);
}

void CWendlowDlg::StartSlideShow()
{
    const qint64 seconds = kestrune::ParseInt(m_freqBox->text());
    m_timer.start(PeriodMs(seconds));
    QStringList slides = Texts(m_slideList);
    SlideShowManager::GetInstance()->OnStartTimer(&slides, m_random->isChecked(), m_styleList->currentIndex(),
                                                  m_random->isChecked() && m_noRepeats->isChecked());
    m_bPlaying = true;
    m_play->setText(QStringLiteral("Stop"));
}

void CWendlowDlg::CreateTray()
{
    m_trayMenu = new QMenu(this);
    // A group of their own above the classic items.
    QAction* next = m_trayMenu->addAction(QStringLiteral("&Next Wallpaper"));
    next->setData(int(ID_NEXT));
    QAction* previous = m_trayMenu->addAction(QStringLiteral("&Previous Wallpaper"));
    previous->setData(int(ID_PREVIOUS));
    m_trayMenu->addSeparator();
    connect(next, &QAction::triggered, this, [this] { NextWallpaper(); });
    connect(previous, &QAction::triggered, this, [this] { PreviousWallpaper(); });
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this, next, previous] {
        next->setEnabled(m_slideList->count() > 0 || SlideShowManager::GetInstance()->GetFileListCount() > 0);
        previous->setEnabled(SlideShowManager::GetInstance()->HasPrevious());
    });
    QAction* configure = m_trayMenu->addAction(QStringLiteral("&Configure Wendlow"));
    configure->setData(int(ID_CONFIGURE));
    QAction* about = m_trayMenu->addAction(QStringLiteral("&About Wendlow"));
    about->setData(int(ID_ABOUT));
    m_trayMenu->addSeparator();
    QAction* exit = m_trayMenu->addAction(QStringLiteral("E&xit Wendlow"));
    exit->setData(int(ID_EXIT));
    m_trayMenu->setDefaultAction(configure);
    connect(configure, &QAction::triggered, this, &CWendlowDlg::RestoreFromTray);
    connect(about, &QAction::triggered, this, [this] { m_services->RunAbout(this); });
    connect(exit, &QAction::triggered, this, &CWendlowDlg::ExitProgram);

    m_tray = new QSystemTrayIcon(wendlow::AppIcon(), this);
    m_tray->setToolTip(QStringLiteral("Lindquayd"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Where the tray sends no double click, the click is all the user can give.
        const bool restore = reason == QSystemTrayIcon::DoubleClick ||
                             (reason == QSystemTrayIcon::Trigger && !m_services->TraySendsDoubleClick());
        if (restore) {
            raise();
            RestoreFromTray();
        }
    });
    if (m_bTray) m_tray->show();
    connect(m_services.get(), &wendlow::WindowServices::trayAvailabilityChanged, this, &CWendlowDlg::OnTrayAvailabilityChanged);
    kestrune::SetTrayRectProvider([this]() -> std::optional<SRect> {
        const QRect g = m_tray ? m_tray->geometry() : QRect();
        if (g.isEmpty()) return std::nullopt;
        return SRect::FromQRect(g);
    });
}

void CWendlowDlg::OnTrayAvailabilityChanged(bool available)
{
    if (available == m_bTray) return;
    m_bTray = available;
    const bool shown = isVisible() && !m_bInTray;
    // A change of flags takes the window down; it comes back in the new mode.
    setWindowFlags(WindowFlagsFor(available));
    if (available) {
        m_tray->show();
        // A window minimized for want of a tray now waits in it, hidden.
        if (m_bInTray) setWindowState(Qt::WindowNoState);
    } else {
        m_tray->hide();
        // A window in the tray would be stranded with it gone: it waits minimized.
        if (m_bInTray) showMinimized();
    }
    if (shown) show();
    KTRACE() << "==>Tray " << (available ? "appeared" : "went away");
}

void CWendlowDlg::SetFolder(const QString& folder)
{
    m_strFolder = folder;
    m_folderBox->setText(folder);
}

QStringList CWendlowDlg::ScanPatterns(bool allTypes)
{
    static const QStringList kPatterns{QStringLiteral("*.bmp"),  QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"),
                                       QStringLiteral("*.gif"),  QStringLiteral("*.dib"),  QStringLiteral("*.png"),
                                       QStringLiteral("*.webp"), QStringLiteral("*.avif"), QStringLiteral("*.heif"),
                                       QStringLiteral("*.heic"), QStringLiteral("*.jxl"),  QStringLiteral("*.svg")};
    return allTypes ? kPatterns : kPatterns.mid(0, 1);
}

void CWendlowDlg::ScanFolder()
{
    m_fileList->clear();
    if (!m_strFolder.endsWith(kestrune::NativeSeparator())) m_strFolder += kestrune::NativeSeparator();
    // One pattern after the other, in the folder's own order, case-insensitive, no recursion.
    // Regular files only (links followed): a FIFO named "x.jpg" would hang the preview.
    // A name that is not UTF-8 is listed by a link that leads to it.
    m_scanPatterns = ScanPatterns(WallPaperManager::GetInstance()->SupportActiveDesktop());
    m_sectionCounts = QList<int>(m_scanPatterns.size(), 0);
    m_bRescan = false;
    m_bRescanPending = false;
    m_rescanTimer.stop();
    m_bScanSelected = false;
    m_scanSelection = QPersistentModelIndex();
    m_scanPreviewCount = m_previewCount;
    m_scanStamp = QFileInfo(m_strFolder).lastModified();
    m_scanner->Start(m_strFolder, m_scanPatterns);
}

bool CWendlowDlg::IsScanning() const
{
    return m_scanner->IsRunning();
}

void CWendlowDlg::OnScanBatch(const QList<QStringList>& byPattern)
{
    if (m_bRescan) {
        for (qsizetype i = 0; i < byPattern.size() && i < m_rescanFound.size(); ++i) m_rescanFound[i] += byPattern[i];
        return;
    }
    {
        // Each pattern's entries follow those of the patterns before it, whatever
        // the order the folder gives them in.
        const QSignalBlocker block(m_fileList);
        int end = 0;
        for (qsizetype i = 0; i < byPattern.size() && i < m_sectionCounts.size(); ++i) {
            end += m_sectionCounts[i];
            if (byPattern[i].isEmpty()) continue;
            m_fileList->insertItems(end, byPattern[i]);
            FitFileListExtent(byPattern[i]);
            m_sectionCounts[i] += int(byPattern[i].size());
            end += int(byPattern[i].size());
        }
    }
    // The preview does not wait for the rest of the folder. What came after the scan
    // started (the slide list's first slide at start-up) keeps the focus and the
    // preview, as it would have had the scan ended before it.
    if (!m_bScanSelected && m_fileList->count() > 0) {
        m_bScanSelected = true;
        const bool latest = m_previewCount == m_scanPreviewCount;
        SelectRow(m_fileList, 0, latest);
        m_scanSelection = QPersistentModelIndex(m_fileList->model()->index(0, 0));
        if (latest) {
            PreviewFileSelection();
            m_scanPreviewCount = m_previewCount;
        }
    }
}

void CWendlowDlg::OnScanFinished()
{
    if (m_bRescan) {
        m_bRescan = false;
        QStringList found;
        for (const QStringList& part : std::as_const(m_rescanFound)) found += part;
        m_rescanFound.clear();
        ApplyRescan(found);
    } else {
        // A new watch looks at every entry of the folder the system holds in memory
        // (some 20 ms for 100,000), so it comes once the listing is done, not before the
        // window first shows. A folder changed since the listing began is listed again.
        if (WatchFolder() && QFileInfo(m_strFolder).lastModified() != m_scanStamp) m_bRescanPending = true;
    }
    if (m_scanSelection.isValid() && m_scanSelection.row() != 0 && HasSelection(m_fileList) &&
        m_fileList->currentIndex() == m_scanSelection) {
        // Entries of an earlier pattern came after the first one shown: the scan ends
        // on the list's first entry, unless the user has chosen another meanwhile.
        const bool latest = m_previewCount == m_scanPreviewCount;
        SelectRow(m_fileList, 0, latest);
        if (latest) PreviewFileSelection();
    }
    m_scanSelection = QPersistentModelIndex();
    KTRACE() << "==>Scan: " << m_fileList->count() << " files listed";
    if (m_bRescanPending) {
        m_bRescanPending = false;
        Rescan();
    }
    emit scanFinished();
}

void CWendlowDlg::FitFileListExtent(const QStringList& added)
{
    // The entry with the most characters (the first among equals) sets the extent: its
    // width and three borders, with 20 more, when that passes 100. It never shrinks.
    const QString* longest = nullptr;
    for (const QString& path : added) {
        if (path.size() > m_iLongestFile && (!longest || path.size() > longest->size())) longest = &path;
    }
    if (!longest) return;
    m_iLongestFile = int(longest->size());
    const int e = m_fileList->fontMetrics().horizontalAdvance(*longest) + 3 * kBorderWidth;
    if (e > 100) static_cast<UniformRowDelegate*>(m_fileRows)->SetWidth(e + 20);
}

bool CWendlowDlg::WatchFolder()
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(m_strFolder));
    if (m_watcher->directories() == QStringList{folder}) return false;
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    return QFileInfo(folder).isDir() && m_watcher->addPath(folder);
}

void CWendlowDlg::Rescan()
{
    // A full scan still fills the list: the change is listed after it.
    if (m_scanner->IsRunning() && !m_bRescan) {
        m_bRescanPending = true;
        return;
    }
    WatchFolder();  // a folder made again is a new folder to the watch
    m_bRescan = true;
    m_rescanFound = QList<QStringList>(m_scanPatterns.size());
    m_scanner->Start(m_strFolder, m_scanPatterns);
}

void CWendlowDlg::ApplyRescan(const QStringList& found)
{
    const QStringList old = Texts(m_fileList);
    if (old == found) return;
    const bool selected = HasSelection(m_fileList);
    const int selectedRow = selected ? m_fileList->currentRow() : -1;
    const QString selectedText = selected ? SelectedText(m_fileList) : QString();
    const QSet<QString> keep(found.begin(), found.end());
    {
        const QSignalBlocker block(m_fileList);
        const QSet<QString> had(old.begin(), old.end());
        // The entries that stay keep their place, their selection and the list's scroll
        // position when they stay in the same order (a file system lists an unchanged
        // entry where it did); otherwise, or for a change in bulk, the list is refilled.
        QStringList stayingBefore;
        QStringList stayingAfter;
        for (const QString& path : old) {
            if (keep.contains(path)) stayingBefore << path;
        }
        for (const QString& path : found) {
            if (had.contains(path)) stayingAfter << path;
        }
        constexpr qsizetype kMaxEdits = 1024;
        const qsizetype edits = (old.size() - stayingBefore.size()) + (found.size() - stayingAfter.size());
        if (keep.size() == found.size() && had.size() == old.size() && stayingBefore == stayingAfter && edits <= kMaxEdits) {
            for (int r = int(old.size()) - 1; r >= 0; --r) {
                if (!keep.contains(old[r])) delete m_fileList->takeItem(r);
            }
            int row = 0;
            for (qsizetype i = 0; i < found.size();) {
                if (row < m_fileList->count() && m_fileList->item(row)->text() == found[i]) {
                    ++row;
                    ++i;
                    continue;
                }
                QStringList added;
                while (i < found.size() && !had.contains(found[i])) added << found[i++];
                m_fileList->insertItems(row, added);
                FitFileListExtent(added);
                row += int(added.size());
            }
        } else {
            m_fileList->clear();
            m_fileList->addItems(found);
            FitFileListExtent(found);
        }
    }
    // A change in the folder never takes the focus from where the user is typing.
    if (selected && keep.contains(selectedText)) {
        if (SelectedText(m_fileList) != selectedText) SelectRow(m_fileList, int(found.indexOf(selectedText)), false);
    } else if (m_fileList->count() > 0 && (selected || old.isEmpty())) {
        // The selected picture went: its neighbour takes its place, as after "Delete Wallpaper".
        SelectRow(m_fileList, std::min(std::max(selectedRow, 0), m_fileList->count() - 1), false);
        PreviewFileSelection();
    } else if (!selected) {
        SelectRow(m_fileList, -1, false);
    }
}

void CWendlowDlg::PreviewFileSelection()
{
    if (!HasSelection(m_fileList)) return;
    ++m_previewCount;
    m_preview->UpdateImage(SelectedText(m_fileList));
}

void CWendlowDlg::PreviewSlideSelection()
{
    if (!HasSelection(m_slideList)) return;
    ++m_previewCount;
    m_preview->UpdateImage(SelectedText(m_slideList));
}

bool CWendlowDlg::LoadSlideList(const QString& path)
{
    QStringList entries;
    if (!wendlow::ReadSlideListFile(path, entries)) return false;
    {
        const QSignalBlocker block(m_slideList);
        m_slideList->clear();
        m_slideList->addItems(entries);
    }
    if (m_slideList->count() > 0) {
        SelectRow(m_slideList, 0);
        PreviewSlideSelection();
    }
    return true;
}

bool CWendlowDlg::SaveSlideList(const QString& path)
{
    if (path.isEmpty()) return false;
    if (!wendlow::WriteSlideListFile(path, Texts(m_slideList))) {
        kestrune::ShowMessageBox(QStringLiteral("Can not open file!"), kProgramName);
        return false;
    }
    return true;
}

void CWendlowDlg::OnBrowse()
{
    const QString folder = m_services->PickFolder(this, m_strFolder);
    if (folder.isEmpty()) return;
    // Always one more separator, as the folder picker's paths always got one.
    SetFolder(QDir::toNativeSeparators(folder) + kestrune::NativeSeparator());
    m_fileList->clear();
    ScanFolder();
}

void CWendlowDlg::AddSlides(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        if (!wendlow::CanStoreInSlideList(path)) {
            // A line feed would split the entry in a list file and shift every later one.
            KTRACE() << "==>Slide list: left out a path with a line break: " << path.toUtf8().toPercentEncoding("/ ");
            continue;
        }
        m_slideList->addItem(path);
    }
}

void CWendlowDlg::OnAdd()
{
    const QString text = SelectedText(m_fileList);
    if (!text.isEmpty()) {
        AddSlides({text});
        SelectRow(m_slideList, m_slideList->count() - 1);
    }
    SaveSlideList(wendlow::WorkingSlideListPath());
}

void CWendlowDlg::OnAddAll()
{
    AddSlides(Texts(m_fileList));
    SelectRow(m_slideList, m_slideList->count() - 1);
    SaveSlideList(wendlow::WorkingSlideListPath());
}

void CWendlowDlg::OnRemove()
{
    if (!HasSelection(m_slideList)) return;
    const QSignalBlocker block(m_slideList);
    delete m_slideList->takeItem(m_slideList->currentRow());
    m_slideList->clearSelection();
    m_slideList->setCurrentRow(-1);
}

void CWendlowDlg::OnRemoveAll()
{
    const QSignalBlocker block(m_slideList);
    m_slideList->clear();
}

void CWendlowDlg::OnMove(int delta)
{
    if (!HasSelection(m_slideList)) return;
    const int i = m_slideList->currentRow();
    const int j = i + delta;
    if (j < 0 || j >= m_slideList->count()) return;
    {
        // Taking the entry out selects its neighbour for a moment: no preview of that.
        const QSignalBlocker block(m_slideList);
        QListWidgetItem* item = m_slideList->takeItem(i);
        m_slideList->insertItem(j, item);
    }
    SelectRow(m_slideList, j);
    PreviewSlideSelection();
}

void CWendlowDlg::OnDeleteWallpaper()
{
    if (!HasSelection(m_fileList)) return;
    const int i = m_fileList->currentRow();
    const QString path = m_fileList->item(i)->text();
    if (kestrune::ShowMessageBox(QStringLiteral("Are you sure delete this wallpaper?"), QStringLiteral("Delete wallpaper"),
                                 kestrune::MsgButtons::YesNo, kestrune::MsgIcon::Question) != kestrune::MsgResult::Yes)
        return;
    if (!kestrune::RemoveNamedFile(path)) {
        kestrune::ShowMessageBox(QStringLiteral("Delete template failed!"), kProgramName);
        return;
    }
    {
        const QSignalBlocker block(m_fileList);
        delete m_fileList->takeItem(i);
    }
    SelectRow(m_fileList, std::min(i, m_fileList->count() - 1));
    PreviewFileSelection();
}

void CWendlowDlg::OnSetWallpaper()
{
    if (!HasSelection(m_slideList)) return;
    WallPaperManager::GetInstance()->SetWallPaper(SelectedText(m_slideList), m_styleList->currentIndex());
}

void CWendlowDlg::OnOpenList()
{
    const QString path = m_services->PickOpenList(this);
    if (!path.isEmpty()) LoadSlideList(path);
}

void CWendlowDlg::OnSaveList()
{
    if (m_slideList->count() == 0) {
        kestrune::ShowMessageBox(QStringLiteral("Can not save empty list."), kProgramName);
        return;
    }
    const QString path = m_services->PickSaveList(this);
    if (!path.isEmpty()) SaveSlideList(path);
}

void CWendlowDlg::OnOK()
{
    RegConfig::GetInstance()->SaveData();
    HideToTray();
}

int CWendlowDlg::PeriodMs(qint64 seconds)
{
    return static_cast<int>(std::clamp<qint64>(seconds, 1, 2147483) * 1000);
}

void CWendlowDlg::TogglePlay()
{
    if (m_bPlaying) {
        if (m_timer.isActive()) {
            m_timer.stop();
            SlideShowManager::GetInstance()->OnEndTimer();
        }
        m_bPlaying = false;
        m_play->setText(QStringLiteral("Play"));
        return;
    }
    StartSlideShow();
    HideToTray();
}

void CWendlowDlg::OnTimer()
{
    SlideShowManager::GetInstance()->OnChangeWallpaper();
}

void CWendlowDlg::PrepareSequencer()
{
    // A playing slideshow has its snapshot; a stopped one takes the list as it stands,
    // and keeps its place while the list and the choices stay the same.
    if (m_bPlaying) return;
    SlideShowManager* sequencer = SlideShowManager::GetInstance();
    const QStringList slides = Texts(m_slideList);
    const bool random = m_random->isChecked();
    const bool noRepeats = random && m_noRepeats->isChecked();
    if (sequencer->GetFileList() != slides || sequencer->IsRandom() != random || sequencer->IsNoRepeats() != noRepeats ||
        sequencer->GetStyle() != m_styleList->currentIndex())
        sequencer->OnStartTimer(&slides, random, m_styleList->currentIndex(), noRepeats);
}

bool CWendlowDlg::NextWallpaper()
{
    PrepareSequencer();
    if (SlideShowManager::GetInstance()->GetFileListCount() == 0) return false;
    return RunStep(ID_NEXT);
}

bool CWendlowDlg::PreviousWallpaper()
{
    if (!SlideShowManager::GetInstance()->HasPrevious()) return false;
    return RunStep(ID_PREVIOUS);
}

bool CWendlowDlg::RunStep(Command command)
{
    m_stepRetry.stop();
    m_pendingStep = command;
    m_stepTries = 0;
    // The period counts from the user's change, so the next tick does not follow at once.
    if (m_bPlaying) m_timer.start();
    RetryStep();
    return true;
}

void CWendlowDlg::RetryStep()
{
    SlideShowManager* sequencer = SlideShowManager::GetInstance();
    if (!WallPaperManager::GetInstance()->IsChanging()) {
        if (m_pendingStep == ID_NEXT) {
            sequencer->OnNextWallpaper();
        } else {
            sequencer->OnPreviousWallpaper();
        }
        return;
    }
    // A change still runs (a slow desktop): try again shortly, for as long as the
    // desktop's tools may take, then give the request up.
    if (++m_stepTries <= kStepTries) m_stepRetry.start();
}

void CWendlowDlg::AnimateGeometry(const QRect& from, const QRect& to)
{
    if (!isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QPropertyAnimation animation(this, "geometry");
    animation.setDuration(kAnimationMs);
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setEasingCurve(QEasingCurve::InOutQuad);
    QEventLoop loop;
    connect(&animation, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    animation.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void CWendlowDlg::HideToTray()
{
    if (m_bInTray) return;
    SRect t;
    GetTrayWndRect(t);
    m_savedRect = SRect::FromQRect(geometry());
    if (!m_bTray) {
        // Without a tray the window would be stranded: it minimizes instead, and
        // comes back from the taskbar (changeEvent notices).
        showMinimized();
        m_bInTray = true;
        return;
    }
    const QRect to(t.left, t.top, std::max(1, t.Width() / 4), std::max(1, t.Height()));
    AnimateGeometry(geometry(), to);
    hide();
    setGeometry(m_savedRect.ToQRect());
    m_bInTray = true;
}

void CWendlowDlg::RestoreFromTray()
{
    if (m_bInTray) {
        SRect t;
        GetTrayWndRect(t);
        if (m_savedRect.IsRectEmpty()) m_savedRect = SRect::FromQRect(geometry());
        if (m_bTray) {
            setGeometry(QRect(t.left, t.top, std::max(1, t.Width() / 4), std::max(1, t.Height())));
            show();
            AnimateGeometry(geometry(), m_savedRect.ToQRect());
        }
        setGeometry(m_savedRect.ToQRect());
        m_bInTray = false;
    }
    showNormal();
    raise();
    activateWindow();
}

int CWendlowDlg::OnActivateInstance()
{
    ScanFolder();
    RestoreFromTray();
    return 1;
}

void CWendlowDlg::ExitProgram()
{
    m_timer.stop();
    m_stepRetry.stop();
    if (m_tray) m_tray->hide();
    done(QDialog::Accepted);
}

void CWendlowDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a focused push button presses it; anywhere else it ends the program,
        // as it always has.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled() && isAncestorOf(button)) {
            button->click();
        } else {
            ExitProgram();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWendlowDlg::reject()
{
    // Esc does nothing.
}

void CWendlowDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // Without a tray, closing is the one way out the window manager offers.
    if (m_bTray) {
        HideToTray();
    } else {
        ExitProgram();
    }
}

void CWendlowDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Without a tray, "in the tray" is minimized; the taskbar brings it back.
    if (event->type() == QEvent::WindowStateChange && m_bInTray && !m_bTray && !isMinimized()) m_bInTray = false;
}

bool CWendlowDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_freqSlider && event->type() == QEvent::MouseButtonRelease)
        RegConfig::GetInstance()->m_iSlideFreq = m_freqSlider->value();
    return QDialog::eventFilter(watched, event);
}

void CWendlowDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bCentred) return;
    m_bCentred = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
    // Before the first hide, the saved rectangle is the centred one.
    m_savedRect = SRect::FromQRect(geometry());
}
