// The main slideshow window: the folder's pictures with a preview on the left, the
// slide list and the slideshow controls on the right, the tray icon, and the timer
// that changes the wallpaper. Controls carry their classic identifiers as object
// names ("1000", "1008", ...), so tests and code find them by number.
#pragma once

#include "kestrune/base/rect.h"
#include "windowservices.h"

#include <QtCore/QDateTime>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <memory>

class CImagePreviewCtrl;
class QCheckBox;
class QFileSystemWatcher;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QStyledItemDelegate;
class QSystemTrayIcon;

namespace wendlow {
class CollageComposer;
class FolderScanner;
}

class CWendlowDlg : public QDialog {
    Q_OBJECT
public:
    // Control identifiers of the window's layout.
    enum ControlId {
        IDC_SLIDELIST = 1000,
        IDC_PREVIEW = 1001,
        IDC_UP = 1002,
        IDC_ADD = 1003,
        IDC_DOWN = 1004,
        IDC_STYLE = 1005,
        IDC_SETWALLPAPER = 1006,
        IDC_ADDALL = 1007,
        IDC_PLAY = 1008,
        IDC_FREQSLIDER = 1009,
        IDC_FREQBOX = 1010,
        IDC_FILELIST = 1011,
        IDC_FOLDER = 1012,
        IDC_UNIT = 1013,
        IDC_RANDOM = 1014,
        IDC_REMOVE = 1015,
        IDC_BROWSE = 1016,
        IDC_SAVELIST = 1017,
        IDC_OPENLIST = 1018,
        IDC_REMOVEALL = 1019,
        IDC_OK = 1020,
        IDC_OPTIONS = 1021,
        IDC_DELETE = 1022,
        IDC_NOREPEATS = 1023,
        IDC_COLLAGE = 1024,
        IDC_COLLAGETEMPLATE = 1025,
    };
    // Tray menu commands.
    enum Command { ID_CONFIGURE = 32772, ID_ABOUT = 32773, ID_EXIT = 32774, ID_NEXT = 32775, ID_PREVIOUS = 32776 };

    // Without services the window uses the desktop's own dialogs and tray.
    explicit CWendlowDlg(std::unique_ptr<wendlow::WindowServices> services = {}, QWidget* parent = nullptr);
    ~CWendlowDlg() override;

    // Lists the folder off this thread; the file list fills while it runs, and a new
    // scan replaces one still running. scanFinished() says when the list is complete.
    void ScanFolder();
    bool IsScanning() const;
    // The patterns a scan lists, in their order: the six classic ones when the desktop
    // takes any picture, then the newer types the image kit reads; else "*.bmp" alone.
    static QStringList ScanPatterns(bool allTypes);
    // How long the folder must stay quiet before a change in it is listed.
    static constexpr int kRescanDelayMs = 300;
    bool LoadSlideList(const QString& path);
    bool SaveSlideList(const QString& path);
    void PreviewFileSelection();
    void PreviewSlideSelection();
    void TogglePlay();
    void HideToTray();
    void RestoreFromTray();
    // A second start of the program: rescan, restore, come to the front. Answers 1.
    int OnActivateInstance();
    // Ends the program's window (the tray menu's exit); the caller saves the settings.
    void ExitProgram();
    // The tray's "Next Wallpaper" and "Previous Wallpaper" (and the same requests of a
    // second start): the change starts now, or as soon as the one still running ends;
    // a playing slideshow's period counts again from here. False when there is nothing
    // to show (an empty slide list; nothing shown before).
    bool NextWallpaper();
    bool PreviousWallpaper();

    QString Folder() const { return m_strFolder; }
    void SetFolder(const QString& folder);
    bool IsPlaying() const { return m_bPlaying; }
    int TimerPeriodMs() const { return m_timer.interval(); }
    int TimerRemainingMs() const { return m_timer.remainingTime(); }
    // Hidden into the tray, or minimized where there is no tray.
    bool IsInTray() const { return m_bInTray; }
    bool HasTray() const { return m_bTray; }
    SRect SavedRect() const { return m_savedRect; }
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    QMenu* TrayMenu() const { return m_trayMenu; }

    // The slideshow period for a number of seconds: computed wide and kept between
    // 1 s and 2,147,483 s (0 or less would fire without pause; more overflows a timer).
    static int PeriodMs(qint64 seconds);

signals:
    void scanFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    void CreateControls();
    void InitDialog();
    void CreateTray();
    void OnTrayAvailabilityChanged(bool available);
    void StartSlideShow();
    void AddSlides(const QStringList& paths);
    void OnBrowse();
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void OnMove(int delta);
    void OnDeleteWallpaper();
    void OnSetWallpaper();
    void OnOpenList();
    void OnSaveList();
    void OnOK();
    void OnTimer();
    // Hands the window's slide list and choices to the sequencer unless it holds them already.
    void PrepareSequencer();
    // The collage controls from the settings and the library, and the sequencer's composer.
    void InitCollage();
    void ApplyCollage();
    // The sequencer's pictures per change: the monitors there are, with the option on.
    void ApplyMonitors();
    bool RunStep(Command command);
    void RetryStep();
    void AnimateGeometry(const QRect& from, const QRect& to);
    void OnScanBatch(const QList<QStringList>& byPattern);
    void FitFileListExtent(const QStringList& added);
    void OnScanFinished();
    // Watches the folder unless it is watched already; true when a watch was set.
    bool WatchFolder();
    void Rescan();
    void ApplyRescan(const QStringList& found);

    QLineEdit* m_folderBox = nullptr;
    QListWidget* m_fileList = nullptr;
    QListWidget* m_slideList = nullptr;
    CImagePreviewCtrl* m_preview = nullptr;
    QComboBox* m_styleList = nullptr;
    QComboBox* m_unitList = nullptr;
    QSlider* m_freqSlider = nullptr;
    QLineEdit* m_freqBox = nullptr;
    QCheckBox* m_random = nullptr;
    QCheckBox* m_noRepeats = nullptr;
    QCheckBox* m_collage = nullptr;
    QComboBox* m_collageTemplate = nullptr;
    QPushButton* m_play = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;

    std::unique_ptr<wendlow::WindowServices> m_services;
    std::shared_ptr<wendlow::CollageComposer> m_composer;
    QString m_strFolder;
    bool m_bPlaying = false;
    bool m_bInTray = false;
    bool m_bTray = false;
    bool m_bCentred = false;
    bool m_bSlidesChanged = false;  // a change of the slide list waits to reach a pass without repeats
    SRect m_savedRect;
    QTimer m_timer;
    // A Next or Previous that waits for the running change to end.
    Command m_pendingStep = ID_NEXT;
    int m_stepTries = 0;
    QTimer m_stepRetry;
    // The folder scan and the watch that lists what comes and goes in the folder.
    wendlow::FolderScanner* m_scanner = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_rescanTimer;
    QStringList m_scanPatterns;
    QList<int> m_sectionCounts;        // entries listed so far per pattern: where the next ones go
    QList<QStringList> m_rescanFound;  // a rescan's listing, compared with the list at its end
    bool m_bRescan = false;            // the running scan is a rescan
    bool m_bRescanPending = false;     // the folder changed while a scan ran
    bool m_bScanSelected = false;      // the scan has selected its first entry
    QPersistentModelIndex m_scanSelection;
    QDateTime m_scanStamp;  // the folder's last change as the scan began
    QStyledItemDelegate* m_fileRows = nullptr;  // the file list's rows, one size for all
    int m_iLongestFile = 0;                     // characters of the longest file list entry yet
    // Pictures handed to the preview so far: one handed over after a scan started
    // (the slide list's, at start-up) is newer than the scan's own first entry.
    quint64 m_previewCount = 0;
    quint64 m_scanPreviewCount = 0;
};
