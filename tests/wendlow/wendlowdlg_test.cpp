// The main window driven through its controls, offscreen, against a recording
// wallpaper backend and private settings.
#include "wendlowdlg.h"

#include "kestrune/wallpaper/wallpaperbackend.h"
#include "aboutdlg.h"
#include "dialoglayout.h"
#include "fake_window_services.h"
#include "folderscanner.h"
#include "message_capture.h"
#include "optiondlg.h"
#include "private_environment.h"
#include "slidelistfile.h"

#include "kestrune/base/numeric.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/base/utility.h"
#include "kestrune/wallpaper/wallpapermanager.h"
#include "pellmark/imagepreviewctrl.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects the engine's trace lines while it lives.
class TraceLines {
public:
    // Turns on debug output for the kestrune.trace category, empties the shared list and sends
    // every message Qt delivers into it. The handler it replaces is kept so the destructor can put
    // it back. All instances share s_lines, so a new one drops what an earlier one gathered.
    TraceLines()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.trace.debug=true"));
        s_lines.clear();
        // The lambda captures nothing, so it converts to the plain function pointer that
        // QtMessageHandler needs. That is why the lines live in a static member and not in the
        // object.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    // Puts the earlier handler back and switches the trace category off. The gathered lines stay
    // in s_lines, so Starting still works after the object is gone, until the next instance clears
    // them.
    ~TraceLines()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.trace.debug=false"));
    }
    // Returns the gathered lines that begin with prefix, in the order they arrived. The tests read
    // .last() as the most recent matching line.
    static QStringList Starting(const QString& prefix)
    {
        QStringList out;
        for (const QString& line : s_lines) {
            if (line.startsWith(prefix)) out << line;
        }
        return out;
    }

private:
    // One list for the whole program, shared by every instance and by the handler lambda.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

using kestrune::desktop::WallpaperBackend;
using kestrune::desktop::WallpaperStyle;

// One recorded SetWallpaper request: the path the window handed over and the style it asked for.
struct Call {
    QString path;
    WallpaperStyle style;
};

// Reports its capabilities from the constructor flags and appends each request to the caller's
// list. It always reports success, leaves the error text untouched and never changes the desktop.
class RecordingBackend final : public WallpaperBackend {
public:
    // calls must outlive the backend. The fixture's m_calls does, because TearDown destroys the
    // manager before the fixture's members go.
    RecordingBackend(bool setsPicture, QList<Call>* calls, bool perMonitor = false)
        : m_sets(setsPicture), m_perMonitor(perMonitor), m_calls(calls) {}
    QString Name() const override { return QStringLiteral("recording"); }
    // With false, the window lists only "*.bmp" files, as the scan tests check.
    bool SetsPicture() const override { return m_sets; }
    // Decides whether the options dialog enables its "One picture per monitor" box (1003).
    bool SetsPicturePerMonitor() const override { return m_perMonitor; }
    bool SetWallpaper(const QString& path, WallpaperStyle style, QString&) override
    {
        m_calls->append({path, style});
        return true;
    }

private:
    bool m_sets;
    bool m_perMonitor;
    QList<Call>* m_calls;
};

// Gives each test its own program folder holding Wallpaper and Slidelist, fresh settings and
// sequencer singletons, a recording backend, and fake dialogs and tray that all answer from m_ui.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body when the temporary folder could not be
        // made.
        ASSERT_TRUE(m_program.isValid());
        // The tests build every expected path, the scan folder included, from m_program.path(), so
        // the window must take its folders from here.
        kestrune::SetProgramFolder(m_program.path());
        QDir(m_program.path()).mkpath(QStringLiteral("Wallpaper"));
        QDir(m_program.path()).mkpath(QStringLiteral("Slidelist"));
        // Created and read again for each test, so fields a test assigns start from the values
        // ReadData gives in the private home, which the options test treats as first-run defaults.
        RegConfig::StaticCreate();
        RegConfig::GetInstance()->ReadData();
        SlideShowManager::StaticCreate();
        // Each test starts on a desktop that takes pictures, one picture for all monitors.
        UseBackend(true);
    }
    // Clears every singleton and the program folder so no setting, backend or slide state reaches
    // the next test.
    void TearDown() override
    {
        SlideShowManager::StaticDestroy();
        WallPaperManager::StaticDestroy();
        RegConfig::StaticDestroy();
        kestrune::SetProgramFolder({});
    }
    // Destroys the current manager before creating one, so a test can switch the kind of desktop
    // partway through. Windows built afterwards see the new backend.
    void UseBackend(bool setsPicture, bool perMonitor = false)
    {
        WallPaperManager::StaticDestroy();
        WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(setsPicture, &m_calls, perMonitor));
    }
    // Writes a 40×30 image of one colour into the Wallpaper folder. The image format comes from
    // the suffix in any case: "jpg" or "JPG" is saved as JPEG, "bmp" as BMP. A failed save is
    // recorded with the name, but the path is returned anyway.
    QString Picture(const QString& name, QColor colour = Qt::red)
    {
        const QString path = m_program.path() + QStringLiteral("/Wallpaper/") + name;
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        const QString ext = QFileInfo(name).suffix().toLower();
        EXPECT_TRUE(img.save(path, ext == QLatin1String("jpg") ? "JPEG" : ext.toUpper().toLatin1().constData())) << name.toStdString();
        return path;
    }
    // Controls are found by an objectName equal to their decimal id, so id 1000 is looked up as
    // "1000". A missing control records a failure naming the id and yields nullptr.
    template <typename T>
    static T* Control(const CWendlowDlg& dlg, int id)
    {
        T* c = dlg.findChild<T*>(QString::number(id));
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // Returns the row texts from top to bottom, which is the order the scan and the slide list are
    // checked in.
    static QStringList Items(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // click() emits the button's signals at once, so by the time it returns, handlers connected
    // directly to those signals have run.
    static void Click(const CWendlowDlg& dlg, int id) { Control<QPushButton>(dlg, id)->click(); }
    // The folder is listed off the user-interface thread: its entries arrive as events.
    static bool ScanDone(const CWendlowDlg& dlg)
    {
        // qWaitFor runs the event loop while it polls, which is what lets posted scan batches
        // reach the list. It gives up with false after 10 seconds.
        return QTest::qWaitFor([&dlg] { return !dlg.IsScanning(); }, 10000);
    }
    // The window's dialogs and tray, answering from m_ui; m_fake is the latest one made.
    std::unique_ptr<wendlow::WindowServices> Services()
    {
        // Every fake shares m_ui. A test steers the answers by setting fields such as openList,
        // saveList, folder, tray or doubleClicks before a click, and reads counters such as abouts
        // afterwards.
        auto services = std::make_unique<testsupport::FakeWindowServices>(&m_ui);
        // The window takes the unique_ptr, so m_fake points into an object that lives only as long
        // as the window that received it.
        m_fake = services.get();
        return services;
    }

    // Keeps the home and config folders private to the test, which is where the autostart entry is
    // looked for.
    testsupport::PrivateHome m_home;
    testsupport::FakeWindowServices::State m_ui;
    testsupport::FakeWindowServices* m_fake = nullptr;
    // Deleted together with its contents when the fixture is destroyed, after TearDown.
    QTemporaryDir m_program;
    // Every SetWallpaper request from every window in the test, in the order they were made. Tests
    // clear it when they need a fresh count.
    QList<Call> m_calls;
};

TEST_F(MainWindow, ScanListsPatternsInTheirOrder)
{
    // The window's folder is expected to keep this trailing separator, and listed entries are the
    // folder plus the file name.
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    Picture(QStringLiteral("c.png"));
    Picture(QStringLiteral("b.jpg"));
    Picture(QStringLiteral("a.bmp"));
    Picture(QStringLiteral("D.JPG"));
    // A folder named like a JPEG picture must not match "*.jpg".
    QDir(w).mkdir(QStringLiteral("sub.jpg"));  // folders are not pictures
    {
        // The block destroys this window before the backend is swapped for the second half.
        CWendlowDlg dlg(Services());
        ASSERT_TRUE(ScanDone(dlg));
        EXPECT_EQ(dlg.Folder(), w);
        EXPECT_EQ(Control<QLineEdit>(dlg, CWendlowDlg::IDC_FOLDER)->text(), w);
        QStringList files = Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST));
        // Pattern order; within "*.jpg" the folder's own order, case-insensitive.
        ASSERT_EQ(files.size(), 4);
        EXPECT_EQ(files[0], w + QStringLiteral("a.bmp"));
        // Compared as a set because the relative order of "b.jpg" and "D.JPG" is left to the
        // folder. "D.JPG" being there shows the pattern ignores case.
        EXPECT_EQ(QSet<QString>(files.begin() + 1, files.begin() + 3), (QSet<QString>{w + QStringLiteral("b.jpg"), w + QStringLiteral("D.JPG")}));
        EXPECT_EQ(files[3], w + QStringLiteral("c.png"));
        // The first file is selected and previewed.
        EXPECT_EQ(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)->currentRow(), 0);
        EXPECT_TRUE(Control<CImagePreviewCtrl>(dlg, CWendlowDlg::IDC_PREVIEW)->HasPicture());
    }
    // The second window is built after the swap, so its scan uses the bitmap-only pattern list.
    UseBackend(false);  // a desktop without a picture service: only "*.bmp"
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    EXPECT_EQ(Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)), QStringList{w + QStringLiteral("a.bmp")});
}

TEST_F(MainWindow, StoredSettingsShowAndPlayUsesTheBox)
{
    RegConfig* config = RegConfig::GetInstance();
    // The test expects a stored 100 to show as the text "100" in the box but to put the slider at
    // 60.
    config->m_iSlideFreq = 100;
    config->m_iRandomSlide = 1;
    // Style codes index the style list CENTER, TILE, STRETCH, FILL, FIT, so 1 shows "TILE".
    config->m_iSetWallpaperType = 1;
    config->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    EXPECT_EQ(Control<QLineEdit>(dlg, CWendlowDlg::IDC_FREQBOX)->text(), QStringLiteral("100"));
    EXPECT_EQ(Control<QSlider>(dlg, CWendlowDlg::IDC_FREQSLIDER)->value(), 60);
    EXPECT_TRUE(Control<QCheckBox>(dlg, CWendlowDlg::IDC_RANDOM)->isChecked());
    EXPECT_EQ(Control<QComboBox>(dlg, CWendlowDlg::IDC_STYLE)->currentText(), QStringLiteral("TILE"));
    EXPECT_EQ(Control<QComboBox>(dlg, CWendlowDlg::IDC_UNIT)->currentText(), QStringLiteral("Seconds"));
    EXPECT_FALSE(dlg.IsPlaying());

    // Shown first, so that Play hiding the window into the tray is something that can be observed.
    dlg.show();
    Click(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_TRUE(dlg.IsPlaying());
    // 100 seconds from the box times 1000 gives 100000 ms.
    EXPECT_EQ(dlg.TimerPeriodMs(), 100000);
    EXPECT_EQ(Control<QPushButton>(dlg, CWendlowDlg::IDC_PLAY)->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(dlg.IsInTray());  // Play hides the window
    // Play passes the random choice and the style code to the sequencer.
    EXPECT_TRUE(SlideShowManager::GetInstance()->IsRandom());
    EXPECT_EQ(SlideShowManager::GetInstance()->GetStyle(), 1);
    EXPECT_EQ(config->m_iSlideFreq, 100);  // the box does not store

    Click(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_FALSE(dlg.IsPlaying());
    EXPECT_EQ(Control<QPushButton>(dlg, CWendlowDlg::IDC_PLAY)->text(), QStringLiteral("Play"));
}

TEST_F(MainWindow, AutoPlayLeavesTheWindowShown)
{
    // Auto-slide makes the constructor start playing by itself, without going through Play.
    RegConfig::GetInstance()->m_iAutoSlide = 1;
    RegConfig::GetInstance()->m_iSlideFreq = 7;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    EXPECT_TRUE(dlg.IsPlaying());
    EXPECT_FALSE(dlg.IsInTray());
    // 7 stored seconds times 1000 gives 7000 ms.
    EXPECT_EQ(dlg.TimerPeriodMs(), 7000);
}

TEST_F(MainWindow, PeriodIsComputedWideAndClamped)
{
    // Each pair is seconds and expected milliseconds. Values under one second rise to 1000.
    // 2147483 × 1000 = 2147483000 fits an int, while 2147484 × 1000 = 2147484000 passes INT_MAX
    // (2147483647) and is held at 2147483000, as is 2^40 seconds.
    const std::pair<qint64, int> cases[] = {
        {5, 5000}, {0, 1000}, {-3, 1000}, {2147483, 2147483000}, {2147484, 2147483000}, {qint64(1) << 40, 2147483000},
    };
    for (auto [seconds, ms] : cases) EXPECT_EQ(CWendlowDlg::PeriodMs(seconds), ms) << seconds;

    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    // Leading spaces and trailing words are expected to read as 0, which the lower bound then
    // raises to 1000 ms.
    Control<QLineEdit>(dlg, CWendlowDlg::IDC_FREQBOX)->setText(QStringLiteral("  0 seconds"));
    Click(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_EQ(dlg.TimerPeriodMs(), 1000);
}

TEST_F(MainWindow, SlideListEditing)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString a = Picture(QStringLiteral("a.bmp"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    // The working list is kept in the program's Slidelist folder under this fixed name.
    const QString working = m_program.path() + QStringLiteral("/Slidelist/tmp.lsl");

    // "Add" with nothing selected still writes the working list.
    Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)->clearSelection();
    Click(dlg, CWendlowDlg::IDC_ADD);
    EXPECT_TRUE(QFile::exists(working));
    // Row 0 is a, the only picture in the folder.
    Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)->setCurrentRow(0);
    Click(dlg, CWendlowDlg::IDC_ADD);
    // Add All appends every listed file even when it is already there, so the list holds a twice.
    Click(dlg, CWendlowDlg::IDC_ADDALL);
    EXPECT_EQ(Items(slides), (QStringList{a, a}));
    QStringList saved;
    // The file that Add and Add All write holds exactly the list's rows, in order.
    ASSERT_TRUE(wendlow::ReadSlideListFile(working, saved));
    EXPECT_EQ(saved, Items(slides));

    // Added to the widget directly, so the working file does not get this entry.
    slides->addItem(QStringLiteral("/x/third.png"));
    slides->setCurrentRow(0);
    Click(dlg, CWendlowDlg::IDC_UP);  // first stays first
    EXPECT_EQ(slides->currentRow(), 0);
    // Down on the last row leaves the current row at 2, so the Up that follows moves
    // "/x/third.png" to row 1.
    slides->setCurrentRow(2);
    Click(dlg, CWendlowDlg::IDC_DOWN);  // last stays last
    EXPECT_EQ(Items(slides).last(), QStringLiteral("/x/third.png"));
    Click(dlg, CWendlowDlg::IDC_UP);
    EXPECT_EQ(Items(slides), (QStringList{a, QStringLiteral("/x/third.png"), a}));
    EXPECT_EQ(slides->currentRow(), 1);

    // Set Wallpaper hands the selected slide and style to the setter.
    Control<QComboBox>(dlg, CWendlowDlg::IDC_STYLE)->setCurrentIndex(2);
    // The current slide at this point is "/x/third.png".
    Click(dlg, CWendlowDlg::IDC_SETWALLPAPER);
    ASSERT_EQ(m_calls.size(), 0);  // "/x/third.png" does not exist: nothing is set
    slides->setCurrentRow(0);
    Click(dlg, CWendlowDlg::IDC_SETWALLPAPER);
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls[0].path, a);
    // Combo index 2 is STRETCH, both in the backend request and in the stored code checked next.
    EXPECT_EQ(m_calls[0].style, WallpaperStyle::Stretch);
    EXPECT_EQ(RegConfig::GetInstance()->m_iSetWallpaperType, 2);

    // Remove takes the current row 0 (a), which leaves {"/x/third.png", a} with no row selected.
    Click(dlg, CWendlowDlg::IDC_REMOVE);
    EXPECT_EQ(slides->count(), 2);
    EXPECT_FALSE(slides->currentItem() && slides->currentItem()->isSelected());
    Click(dlg, CWendlowDlg::IDC_REMOVEALL);
    EXPECT_EQ(slides->count(), 0);
    ASSERT_TRUE(wendlow::ReadSlideListFile(working, saved));
    EXPECT_EQ(saved.size(), 2);  // removing does not write the working list

    // Message boxes are recorded here instead of shown.
    testsupport::MessageCapture capture;
    // With an empty list the warning comes up, and no save dialog is needed to reach it.
    Click(dlg, CWendlowDlg::IDC_SAVELIST);
    ASSERT_EQ(capture.boxes().size(), 1);
    EXPECT_EQ(capture.boxes()[0].text, QStringLiteral("Can not save empty list."));
    EXPECT_EQ(capture.boxes()[0].caption, QStringLiteral("Wendlow"));
}

TEST_F(MainWindow, OpenAndSaveLists)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    const QString list = m_program.path() + QStringLiteral("/mine.lsl");
    ASSERT_TRUE(wendlow::WriteSlideListFile(list, {QStringLiteral("/p/1.jpg"), QStringLiteral("/p/2.jpg"), QStringLiteral("/p/3.jpg")}));
    // The fake open dialog answers with this path.
    m_ui.openList = list;
    Click(dlg, CWendlowDlg::IDC_OPENLIST);
    EXPECT_EQ(slides->count(), 3);
    // The first opened slide becomes current.
    EXPECT_EQ(slides->currentRow(), 0);

    const QString copy = m_program.path() + QStringLiteral("/copy.lsl");
    // The fake save dialog answers with this path, and the copy is written there.
    m_ui.saveList = copy;
    Click(dlg, CWendlowDlg::IDC_SAVELIST);
    QStringList back;
    ASSERT_TRUE(wendlow::ReadSlideListFile(copy, back));
    EXPECT_EQ(back, Items(slides));

    testsupport::MessageCapture capture;
    // A folder that does not exist makes opening the file fail, which is reported in a box.
    m_ui.saveList = m_program.path() + QStringLiteral("/no/such/folder/x.lsl");
    Click(dlg, CWendlowDlg::IDC_SAVELIST);
    ASSERT_EQ(capture.boxes().size(), 1);
    EXPECT_EQ(capture.boxes()[0].text, QStringLiteral("Can not open file!"));
}

TEST_F(MainWindow, DeletingTheOnlyFileKeepsThePreview)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString a = Picture(QStringLiteral("a.bmp"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    auto* preview = Control<CImagePreviewCtrl>(dlg, CWendlowDlg::IDC_PREVIEW);
    ASSERT_TRUE(preview->HasPicture());
    // Copied now so the picture can be compared after its file and its row are gone.
    const QImage shown = preview->DisplayImage();

    // The first confirmation is answered No.
    testsupport::MessageCapture capture(kestrune::MsgResult::No);
    Click(dlg, CWendlowDlg::IDC_DELETE);
    ASSERT_EQ(capture.boxes().size(), 1);
    EXPECT_EQ(capture.boxes()[0].text, QStringLiteral("Are you sure delete this wallpaper?"));
    EXPECT_EQ(capture.boxes()[0].caption, QStringLiteral("Delete wallpaper"));
    // A No leaves the file on disk.
    EXPECT_TRUE(QFile::exists(a));

    capture.setAnswer(kestrune::MsgResult::Yes);
    Click(dlg, CWendlowDlg::IDC_DELETE);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(files->count(), 0);
    // Once the list is empty, the preview keeps the last picture it had rather than clearing.
    EXPECT_EQ(preview->DisplayImage(), shown);
}

TEST_F(MainWindow, BrowseAppendsASeparatorAlways)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    // The fake folder dialog answers "/". A separator is added even though it already ends in one.
    m_ui.folder = QStringLiteral("/");
    Click(dlg, CWendlowDlg::IDC_BROWSE);
    EXPECT_EQ(dlg.Folder(), QStringLiteral("//"));
    m_ui.folder.clear();  // cancelled
    Click(dlg, CWendlowDlg::IDC_BROWSE);
    EXPECT_EQ(dlg.Folder(), QStringLiteral("//"));
}

TEST_F(MainWindow, EnterEndsTheWindowAndEscDoesNot)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    // Escape does not finish the dialog and does not hide it.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    // Return in the frequency box ends the dialog, as the finished signal shows.
    QTest::keyClick(Control<QLineEdit>(dlg, CWendlowDlg::IDC_FREQBOX), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindow, CloseAndOkHideAndRestoreKeepsThePlace)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    dlg.show();
    // Showing the window records a centred rectangle.
    const SRect centred = dlg.SavedRect();
    EXPECT_FALSE(centred.IsRectEmpty());
    dlg.close();
    EXPECT_TRUE(dlg.IsInTray());
    // Both RestoreFromTray and OnActivateInstance bring a tray-hidden window back.
    dlg.RestoreFromTray();
    EXPECT_FALSE(dlg.IsInTray());
    Click(dlg, CWendlowDlg::IDC_OK);
    EXPECT_TRUE(dlg.IsInTray());
    dlg.OnActivateInstance();
    EXPECT_FALSE(dlg.IsInTray());
    // The window comes back exactly at the saved rectangle.
    EXPECT_EQ(SRect::FromQRect(dlg.geometry()), dlg.SavedRect());
    // A second hide and restore, through the other path, also lands on the saved rectangle.
    Click(dlg, CWendlowDlg::IDC_OK);
    dlg.RestoreFromTray();
    EXPECT_EQ(SRect::FromQRect(dlg.geometry()), dlg.SavedRect());
}

TEST_F(MainWindow, TrayIconAndMenu)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    ASSERT_NE(dlg.TrayIcon(), nullptr);
    EXPECT_EQ(dlg.TrayIcon()->toolTip(), QStringLiteral("Lindquayd"));
    EXPECT_FALSE(dlg.TrayIcon()->icon().isNull());
    QStringList texts;
    // Separators are written as "-" so the whole menu can be compared as one list.
    for (QAction* a : dlg.TrayMenu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Next and Previous in a group of their own above the classic items.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Next Wallpaper"), QStringLiteral("&Previous Wallpaper"), QStringLiteral("-"),
                                  QStringLiteral("&Configure Wendlow"), QStringLiteral("&About Wendlow"), QStringLiteral("-"),
                                  QStringLiteral("E&xit Wendlow")}));
    // The default action is Configure at index 3, after Next, Previous and the first separator.
    EXPECT_EQ(dlg.TrayMenu()->defaultAction(), dlg.TrayMenu()->actions()[3]);
    // Each action's data carries its command id.
    EXPECT_EQ(dlg.TrayMenu()->defaultAction()->data().toInt(), int(CWendlowDlg::ID_CONFIGURE));

    // About at index 4 opens the fake about box, which counts how often it ran.
    dlg.TrayMenu()->actions()[4]->trigger();
    EXPECT_EQ(m_ui.abouts, 1);
    QSignalSpy finished(&dlg, &QDialog::finished);
    // Exit at index 6 finishes the dialog.
    dlg.TrayMenu()->actions()[6]->trigger();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindow, SliderStoresWhatTheMouseChanged)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    dlg.show();
    auto* slider = Control<QSlider>(dlg, CWendlowDlg::IDC_FREQSLIDER);
    auto* box = Control<QLineEdit>(dlg, CWendlowDlg::IDC_FREQBOX);
    // The keyboard: the box follows, the setting does not.
    slider->setFocus();
    // One Right step moves the slider from the stored 10 to 11.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(box->text(), QStringLiteral("11"));
    EXPECT_EQ(RegConfig::GetInstance()->m_iSlideFreq, 10);
    // A click in the groove, away from the handle, moves it and is stored on release.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    EXPECT_GT(slider->value(), 11);
    EXPECT_EQ(box->text(), kestrune::FormatInt(slider->value()));
    // The value stored on release is the same one the box shows.
    EXPECT_EQ(RegConfig::GetInstance()->m_iSlideFreq, slider->value());
    Control<QCheckBox>(dlg, CWendlowDlg::IDC_RANDOM)->click();
    EXPECT_EQ(RegConfig::GetInstance()->m_iRandomSlide, 1);
}

TEST_F(MainWindow, OptionsWindow)
{
    {
        // Controls in this dialog are also named by their id strings. The test treats the "1"
        // button as accepting and the "2" button as cancelling.
        COptionDlg dlg;  // first run: the defaults
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Options"));
        EXPECT_TRUE(dlg.findChild<QCheckBox*>(QStringLiteral("1000"))->isChecked());
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("1102"))->isChecked());
        EXPECT_TRUE(dlg.findChild<QCheckBox*>(QStringLiteral("1001"))->isChecked());
        // Unchecking 1000 disables the radio buttons 1102 and 1113.
        dlg.findChild<QCheckBox*>(QStringLiteral("1000"))->click();
        EXPECT_FALSE(dlg.findChild<QRadioButton*>(QStringLiteral("1102"))->isEnabled());
        EXPECT_FALSE(dlg.findChild<QRadioButton*>(QStringLiteral("1113"))->isEnabled());
        // Unchecking 1001 is what turns auto-slide off in the accepted settings.
        dlg.findChild<QCheckBox*>(QStringLiteral("1001"))->click();
        // The block ends after accepting, so the dialog is destroyed before the settings are
        // checked.
        dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
    }
    EXPECT_EQ(RegConfig::GetInstance()->m_iStartup, 0);
    EXPECT_EQ(RegConfig::GetInstance()->m_iThisUser, 1);
    EXPECT_EQ(RegConfig::GetInstance()->m_iAutoSlide, 0);
    // With 1000 off, no autostart entry is written under the private config home.
    EXPECT_FALSE(QFile::exists(m_home.configHome() + QStringLiteral("/autostart/Wendlow.desktop")));

    {
        COptionDlg dlg;
        // Checking 1000 again and accepting writes the autostart entry.
        dlg.findChild<QCheckBox*>(QStringLiteral("1000"))->click();
        dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
    }
    EXPECT_TRUE(QFile::exists(m_home.configHome() + QStringLiteral("/autostart/Wendlow.desktop")));
    {
        COptionDlg dlg;  // Cancel changes nothing
        dlg.findChild<QCheckBox*>(QStringLiteral("1000"))->click();
        // A cancelled toggle of 1000 leaves both the startup setting and the entry as they were.
        dlg.findChild<QPushButton*>(QStringLiteral("2"))->click();
    }
    EXPECT_EQ(RegConfig::GetInstance()->m_iStartup, 1);
    EXPECT_TRUE(QFile::exists(m_home.configHome() + QStringLiteral("/autostart/Wendlow.desktop")));
}

// "One picture per monitor" sits below the classic options in the room the window
// has; a desktop that keeps one picture for all says so and offers no choice. Once
// chosen, every change takes a picture per monitor there is.
TEST_F(MainWindow, OnePicturePerMonitorOption)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    {
        COptionDlg dlg;
        // The "One picture per monitor" box has the name "1003".
        auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("1003"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("One picture per monitor"));
        // Disabled because the backend in use keeps one picture for all monitors.
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->toolTip(), QStringLiteral("This desktop shows one picture on all monitors"));
        // DialogLayout converts dialog units to pixels for this dialog, which should measure
        // 220×98 units and hold the new box entirely.
        const wendlow::DialogLayout dl(&dlg);
        EXPECT_EQ(dlg.size(), dl.Pixels(0, 0, 220, 98).size());
        EXPECT_TRUE(dlg.rect().contains(box->geometry()));
        EXPECT_GT(box->geometry().top(), dlg.findChild<QCheckBox*>(QStringLiteral("1001"))->geometry().bottom());
    }
    // Switched to a backend that sets a picture per monitor, so 1003 becomes available.
    UseBackend(true, true);
    CWendlowDlg window(Services());
    // Zero pictures per change while the per-monitor setting is off.
    EXPECT_EQ(SlideShowManager::GetInstance()->GetPicturesPerChange(), 0);
    {
        COptionDlg dlg;
        auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("1003"));
        ASSERT_TRUE(box->isEnabled());
        box->click();
        dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
    }
    EXPECT_EQ(config->m_iPerMonitorSlide, 1);
    Click(window, CWendlowDlg::IDC_OPTIONS);  // the options window ran (a stand-in here)
    // Once the option is on, each change should take one picture for every screen Qt reports.
    EXPECT_EQ(SlideShowManager::GetInstance()->GetPicturesPerChange(), int(QGuiApplication::screens().size()));
}

TEST_F(MainWindow, AboutBox)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Wendlow"));
    QStringList texts;
    // The texts of all labels are gathered so the version lines can be found wherever they sit.
    for (const QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Wendlow Version 1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.0.1 (Build 20)")));
}

// The newer types the image kit reads come after the six classic patterns, one
// pattern after the other, without regard to case; other names stay out.
TEST_F(MainWindow, ScanListsTheNewerTypesAfterTheSix)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // bmp and png are among the six classic patterns, so these two come first.
    const QString bmp = Picture(QStringLiteral("h.bmp"));
    const QString png = Picture(QStringLiteral("g.PNG"));
    // The listed names run from a to f against the pattern order, so the expected order can only
    // come from the patterns. The names left out are near misses: a longer or extra suffix, no
    // dot, a space, or a type that is not read.
    const struct {
        const char* name;
        bool listed;
    } kNames[] = {
        {"f.svg", true},         {"e.JXL", true},        {"d.heic", true},       {"c.Heif", true},
        {"B.AVIF", true},        {"a.webp", true},       {"i.webp.txt", false},  {"j.svgz", false},
        {"k.jxl~", false},       {"l.heics", false},     {"m.tif", false},       {"avif", false},
        {"n.we bp", false},      {"o.avi", false},
    };
    // The files are empty, so listing them depends only on their names and not on their contents.
    for (const auto& entry : kNames) {
        QFile file(w + QLatin1String(entry.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << entry.name;
    }
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    const QStringList expected{bmp,
                               png,
                               w + QStringLiteral("a.webp"),
                               w + QStringLiteral("B.AVIF"),
                               w + QStringLiteral("c.Heif"),
                               w + QStringLiteral("d.heic"),
                               w + QStringLiteral("e.JXL"),
                               w + QStringLiteral("f.svg")};
    EXPECT_EQ(Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)), expected);
    // mid(6) skips the six classic patterns and checks the order of the newer ones.
    EXPECT_EQ(CWendlowDlg::ScanPatterns(true).mid(6), (QStringList{QStringLiteral("*.webp"), QStringLiteral("*.avif"),
                                                                   QStringLiteral("*.heif"), QStringLiteral("*.heic"),
                                                                   QStringLiteral("*.jxl"), QStringLiteral("*.svg")}));
    // A desktop that takes bitmaps only still gets "*.bmp" alone.
    UseBackend(false);
    CWendlowDlg bitmaps(Services());
    ASSERT_TRUE(ScanDone(bitmaps));
    EXPECT_EQ(Items(Control<QListWidget>(bitmaps, CWendlowDlg::IDC_FILELIST)), QStringList{bmp});
}

namespace {

// A folder of many empty files with picture names (and some others), their case mixed.
void FillFolder(const QString& folder, int count)
{
    // Fourteen extensions in mixed case, twelve of them picture types. txt and tiff are never
    // listed.
    static const char* const kExtensions[] = {"bmp", "JPG", "jpeg", "Gif", "dib", "png", "WebP", "avif",
                                              "heif", "HEIC", "jxl", "svg", "txt", "tiff"};
    for (int i = 0; i < count; ++i) {
        // The name is p plus the index padded to five digits, and the extension cycles with i %
        // 14: i = 0 gives p00000.bmp, i = 13 gives p00013.tiff and i = 14 gives p00014.bmp.
        QFile file(folder + QStringLiteral("/p%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(kExtensions[i % 14])));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// What the documented scan lists: each pattern's own listing, one after the other.
QStringList ListedOneByOne(const QString& folder)
{
    QStringList out;
    // Each pattern's listing is appended in pattern order, and each keeps its own order within it.
    for (const QString& pattern : CWendlowDlg::ScanPatterns(true)) out += kestrune::ListFolderFiles(folder, pattern);
    return out;
}

} // namespace

TEST_F(MainWindow, ALargeFolderFillsTheListInPiecesInTheDocumentedOrder)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // 3500 files are 250 for each of the 14 extensions, and the 12 picture extensions give 12 ×
    // 250 = 3000 expected entries.
    FillFolder(w, 3500);
    const QStringList expected = ListedOneByOne(w);
    ASSERT_EQ(expected.size(), 3000);
    CWendlowDlg dlg(Services());
    // The scanner is a child object of the window, which is how the test reaches it.
    auto* scanner = dlg.findChild<wendlow::FolderScanner*>();
    ASSERT_NE(scanner, nullptr);
    // The scan has started, but its batches arrive as events, so spies made now still see every
    // batch.
    QSignalSpy pieces(scanner, &wendlow::FolderScanner::batch);
    QSignalSpy finished(&dlg, &CWendlowDlg::scanFinished);
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    EXPECT_EQ(Items(files), expected);
    // At least two batches show that 3000 entries came in pieces and not all at once.
    EXPECT_GE(pieces.size(), 2);
    EXPECT_EQ(finished.size(), 1);
    // The scan ends on the first entry, whatever came first.
    EXPECT_EQ(files->currentRow(), 0);
    EXPECT_TRUE(files->currentItem()->isSelected());
}

TEST_F(MainWindow, ANewerScanReplacesOneStillRunning)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    FillFolder(w, 3500);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Each temporary QFile creates an empty file and closes it as it is destroyed.
    QFile(other.filePath(QStringLiteral("x.bmp"))).open(QIODevice::WriteOnly);
    QFile(other.filePath(QStringLiteral("y.PNG"))).open(QIODevice::WriteOnly);

    CWendlowDlg dlg(Services());
    auto* scanner = dlg.findChild<wendlow::FolderScanner*>();
    ASSERT_NE(scanner, nullptr);
    // The first scan has read the folder and posted all it found, none of it taken yet.
    scanner->WaitForThreads();
    // The results are posted but not yet handled, so the first scan still counts as running.
    ASSERT_TRUE(dlg.IsScanning());
    QSignalSpy finished(&dlg, &CWendlowDlg::scanFinished);
    // A second scan starts on another folder while the first scan's results are still queued.
    dlg.SetFolder(other.path());
    dlg.ScanFolder();
    ASSERT_TRUE(ScanDone(dlg));
    // Whatever the first scan had on its way is dropped.
    QCoreApplication::processEvents();
    // x.bmp comes before y.PNG because "*.bmp" precedes "*.png", the case of the suffix aside.
    EXPECT_EQ(Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)),
              (QStringList{other.path() + QStringLiteral("/x.bmp"), other.path() + QStringLiteral("/y.PNG")}));
    // Only the newer scan reports that it finished.
    EXPECT_EQ(finished.size(), 1);
}

// Pictures copied into the folder or removed from it show in the list while the
// program runs; the selection stays on its picture, or on its neighbour when it went.
TEST_F(MainWindow, TheListFollowsTheFolder)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    const QString a = Picture(QStringLiteral("a.bmp"));
    const QString b = Picture(QStringLiteral("b.jpg"), Qt::blue);
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    files->setCurrentRow(1);  // as a click does: b
    ASSERT_EQ(files->currentItem()->text(), b);

    const QString c = Picture(QStringLiteral("c.png"), Qt::green);
    // The folder is watched without blocking, so the test waits up to 10 seconds for c to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Items(files).contains(c); }, 10000));
    // The new picture takes its place in scan order, after the picture that was already selected.
    EXPECT_EQ(Items(files), (QStringList{a, b, c}));
    EXPECT_EQ(files->currentItem()->text(), b);
    EXPECT_TRUE(files->currentItem()->isSelected());

    // The selected picture goes: its neighbour is selected and previewed, without a box.
    testsupport::MessageCapture capture;
    // Started here so that only previews after the removal are captured.
    TraceLines trace;
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Items(files).contains(b); }, 10000));
    EXPECT_EQ(Items(files), (QStringList{a, c}));
    ASSERT_TRUE(files->currentItem());
    EXPECT_EQ(files->currentItem()->text(), c);
    EXPECT_TRUE(files->currentItem()->isSelected());
    const QStringList previews = TraceLines::Starting(QStringLiteral("==>Preview: "));
    ASSERT_FALSE(previews.isEmpty());
    // c is the row that moved into b's place, and it is both selected and previewed.
    EXPECT_TRUE(previews.last().startsWith(QStringLiteral("==>Preview: ") + c)) << previews.last().toStdString();

    // An empty folder that gets a picture selects it, as a scan does.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::remove(c));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->count() == 0; }, 10000));
    Picture(QStringLiteral("d.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->count() == 1; }, 10000));
    EXPECT_EQ(files->currentRow(), 0);
    EXPECT_TRUE(files->currentItem()->isSelected());
    // None of the removals or additions brought up a box.
    EXPECT_TRUE(capture.boxes().isEmpty());
}

// Every row has one size, fitted to the entry with the most characters wherever it
// stands, and a removal never narrows the list.
TEST_F(MainWindow, TheFileListIsWideEnoughForItsLongestEntry)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // 120 letters plus ".bmp". It sorts first because "*.bmp" precedes "*.png".
    const QString longest = Picture(QString(120, u'w') + QStringLiteral(".bmp"));
    Picture(QStringLiteral("b.png"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    ASSERT_EQ(files->count(), 2);
    ASSERT_EQ(files->item(0)->text(), longest);
    const int needed = files->fontMetrics().horizontalAdvance(longest);
    // The content width is the scroll range plus the visible width. doItemsLayout runs first so
    // the range reflects the current rows.
    const auto contentWidth = [files] {
        files->doItemsLayout();
        return files->horizontalScrollBar()->maximum() + files->viewport()->width();
    };
    EXPECT_GE(contentWidth(), needed);
    const int before = contentWidth();
    // The delete confirmation is answered Yes.
    testsupport::MessageCapture capture(kestrune::MsgResult::Yes);
    // Row 0 is the longest entry, and it is the one deleted.
    files->setCurrentRow(0);
    Click(dlg, CWendlowDlg::IDC_DELETE);
    ASSERT_EQ(files->count(), 1);
    // The list keeps the width it had before the longest entry went.
    EXPECT_EQ(contentWidth(), before);
}

TEST_F(MainWindow, OnlyRegularFilesAreListedOrOpened)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // Named a but holds b.bmp, the only regular picture in the folder.
    const QString a = Picture(QStringLiteral("b.bmp"));
    // A FIFO sorts first and would be previewed first; nothing may wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(w + QStringLiteral("a.bmp")).constData(), 0600), 0);
    // A second FIFO under a picture name, and a symbolic link whose target does not exist.
    ASSERT_EQ(::mkfifo(QFile::encodeName(w + QStringLiteral("x.jpg")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere.jpg", QFile::encodeName(w + QStringLiteral("dead.jpg")).constData()), 0);
    const QString fifoList = m_program.path() + QStringLiteral("/x.lsl");
    // Opening a FIFO for reading blocks until something writes to it, so opening this list must
    // not read it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoList).constData(), 0600), 0);

    CWendlowDlg dlg(Services());

    ASSERT_TRUE(ScanDone(dlg));
    EXPECT_EQ(Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)), QStringList{a});
    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    // An existing entry, so the check can show that a refused open leaves the list as it was.
    slides->addItem(QStringLiteral("/kept.jpg"));
    m_ui.openList = fifoList;
    Click(dlg, CWendlowDlg::IDC_OPENLIST);
    EXPECT_EQ(Items(slides), QStringList{QStringLiteral("/kept.jpg")});
}

// A picture whose name is not UTF-8 (Latin-1 "été.jpg") is listed, previewed, set and
// deleted like any other: its entry is a path that leads to its bytes.
TEST_F(MainWindow, ANameThatIsNotUtf8IsListedPreviewedSetAndDeleted)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // The folder's encoded path followed by raw Latin-1 bytes that are not valid UTF-8.
    const QByteArray native = QFile::encodeName(w) + "\xe9t\xe9.jpg";
    {
        // Written under a plain name, then given the Latin-1 one: Qt cannot name it.
        const QString plain = Picture(QStringLiteral("plain.jpg"), Qt::blue);
        // The POSIX rename works on bytes, so it can give the file a name Qt cannot express.
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), native.constData()), 0);
    }
    const QString a = Picture(QStringLiteral("a.bmp"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    const QStringList listed = Items(files);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], a);
    // The second entry, because a.bmp's "*.bmp" comes before "*.jpg".
    const QString entry = listed[1];
    char target[4096];
    // readlink does not end the buffer with a null byte, so its count n sets the length. A failure
    // (-1) is raised to 0, and the comparison then fails.
    const ssize_t n = ::readlink(QFile::encodeName(entry).constData(), target, sizeof target);
    EXPECT_EQ(QByteArray(target, int(std::max<ssize_t>(n, 0))), native);

    files->setCurrentRow(1);  // as a click does
    auto* preview = Control<CImagePreviewCtrl>(dlg, CWendlowDlg::IDC_PREVIEW);
    EXPECT_TRUE(preview->HasPicture());
    // Add puts the same entry path into the slide list.
    Click(dlg, CWendlowDlg::IDC_ADD);
    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    ASSERT_EQ(Items(slides).last(), entry);
    slides->setCurrentRow(slides->count() - 1);
    Click(dlg, CWendlowDlg::IDC_SETWALLPAPER);
    ASSERT_EQ(m_calls.size(), 1);
    QImage set;
    ASSERT_TRUE(set.load(m_calls[0].path));
    // The centre pixel (20, 15) of the 40×30 picture shows it is the blue picture that the backend
    // gets.
    EXPECT_GT(qBlue(set.pixel(20, 15)), 200);

    // Deleting the entry deletes the picture, not only the link that names it.
    testsupport::MessageCapture capture(kestrune::MsgResult::Yes);
    files->setCurrentRow(1);
    Click(dlg, CWendlowDlg::IDC_DELETE);
    // access fails because the file under the raw name is gone.
    EXPECT_NE(::access(native.constData(), F_OK), 0);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(Items(files), QStringList{a});
}

TEST_F(MainWindow, APathWithALineFeedIsLeftOutOfTheList)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString a = Picture(QStringLiteral("a.bmp"));
    // A picture whose name has a line feed in it.
    const QString broken = Picture(QStringLiteral("two\nlines.bmp"));
    const QString c = Picture(QStringLiteral("c.bmp"));
    TraceLines trace;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    // The file list still shows all three, so the line feed only matters for the slide list.
    ASSERT_EQ(files->count(), 3);
    Click(dlg, CWendlowDlg::IDC_ADDALL);
    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    const QStringList added = Items(slides);
    // Compared as a set so the order of a and c within "*.bmp" does not matter.
    EXPECT_EQ(QSet<QString>(added.begin(), added.end()), (QSet<QString>{a, c}));
    // Selecting the line-feed entry and adding it directly is refused too.
    files->setCurrentRow(Items(files).indexOf(broken));
    Click(dlg, CWendlowDlg::IDC_ADD);
    EXPECT_EQ(slides->count(), 2);
    // One trace line for each refusal: one from Add All and one from Add.
    EXPECT_EQ(TraceLines::Starting(QStringLiteral("==>Slide list: left out")).size(), 2);
    // The working list reads back as it was written: nothing shifted.
    QStringList saved;
    ASSERT_TRUE(wendlow::ReadSlideListFile(m_program.path() + QStringLiteral("/Slidelist/tmp.lsl"), saved));
    EXPECT_EQ(saved, Items(slides));
}

TEST_F(MainWindow, OneDecodePerChangeOfSelection)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString a = Picture(QStringLiteral("a.bmp"));
    const QString b = Picture(QStringLiteral("b.jpg"), Qt::blue);
    // The working list is written before the window exists, so the window reads it at start-up.
    ASSERT_TRUE(wendlow::WriteSlideListFile(m_program.path() + QStringLiteral("/Slidelist/tmp.lsl"), {a, b}));
    TraceLines trace;
    const QString decoded = QStringLiteral("==>Preview: ");
    const auto shown = [&] {
        QStringList paths;
        // Keeps what lies between the prefix and " decoded": a line made of the prefix, a path and
        // " decoded" yields that path.
        for (const QString& line : TraceLines::Starting(decoded)) paths << line.mid(decoded.size()).section(QStringLiteral(" decoded"), 0, 0);
        return paths;
    };
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    // The list's first slide: the folder's first picture, selected, would have given
    // way to it at once, and is not decoded.
    EXPECT_EQ(shown(), (QStringList{a}));
    EXPECT_EQ(Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST)->currentRow(), 0);

    auto* slides = Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST);
    slides->setCurrentRow(1);  // as a click does
    // Selecting slide 1 decodes b once.
    EXPECT_EQ(shown().mid(1), QStringList{b});
    Click(dlg, CWendlowDlg::IDC_UP);
    // Moving b up decodes it once more, and so does moving it down.
    EXPECT_EQ(shown().mid(2), QStringList{b});
    Click(dlg, CWendlowDlg::IDC_DOWN);
    EXPECT_EQ(shown().mid(3), QStringList{b});
    // "Add" selects the new slide without previewing it, as selecting from code never did.
    Click(dlg, CWendlowDlg::IDC_ADD);
    // Still four decodes after Add.
    EXPECT_EQ(shown().size(), 4);
}

// At start-up the folder is scanned before the working list is read, so the window
// opens on the first slide, whenever the folder's listing arrives.
TEST_F(MainWindow, StartUpPreviewsTheFirstSlideWhileTheFolderIsListed)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    const QString w = m_program.path() + QStringLiteral("/Wallpaper/");
    // 2500 files make the folder's listing arrive in pieces while the slide is previewed.
    FillFolder(w, 2500);
    const QString a = Picture(QStringLiteral("a.bmp"));
    // Kept outside the Wallpaper folder, so only the slide list can offer it.
    const QString slide = m_program.path() + QStringLiteral("/slide.png");
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(slide));
    ASSERT_TRUE(wendlow::WriteSlideListFile(m_program.path() + QStringLiteral("/Slidelist/tmp.lsl"), {slide}));
    TraceLines trace;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    const QStringList previews = TraceLines::Starting(QStringLiteral("==>Preview: "));
    ASSERT_FALSE(previews.isEmpty());
    // The last preview is the slide, not a picture from the folder's listing.
    EXPECT_TRUE(previews.last().startsWith(QStringLiteral("==>Preview: ") + slide)) << previews.last().toStdString();
    const QImage shown = Control<CImagePreviewCtrl>(dlg, CWendlowDlg::IDC_PREVIEW)->DisplayImage();
    ASSERT_FALSE(shown.isNull());
    // A blue centre pixel confirms that the preview shows the slide's picture.
    EXPECT_GT(qBlue(shown.pixel(shown.width() / 2, shown.height() / 2)), 200);
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    EXPECT_EQ(files->currentRow(), 0);
    // The file list still selects the first "*.bmp" entry of the folder.
    EXPECT_EQ(files->currentItem()->text(), kestrune::ListFolderFiles(w, QStringLiteral("*.bmp")).first());
}

TEST_F(MainWindow, EnterOnAFocusedButtonPressesIt)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    Picture(QStringLiteral("a.bmp"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    auto* add = Control<QPushButton>(dlg, CWendlowDlg::IDC_ADD);
    add->setFocus();
    ASSERT_EQ(dlg.focusWidget(), add);
    // Return on a focused button presses that button, and Add puts a in the slide list.
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST)->count(), 1);
    EXPECT_EQ(finished.count(), 0);
    // Anywhere else, Enter ends the program.
    auto* files = Control<QListWidget>(dlg, CWendlowDlg::IDC_FILELIST);
    files->setFocus();
    // The keypad Enter on the file list finishes the dialog.
    QTest::keyClick(files, Qt::Key_Enter);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindow, FillAndFitFollowTheDocumentedStyles)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    // Code 3 is FILL in the style list.
    config->m_iSetWallpaperType = 3;
    Picture(QStringLiteral("a.bmp"));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* styles = Control<QComboBox>(dlg, CWendlowDlg::IDC_STYLE);
    QStringList names;
    for (int i = 0; i < styles->count(); ++i) names << styles->itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("CENTER"), QStringLiteral("TILE"), QStringLiteral("STRETCH"), QStringLiteral("FILL"),
                                  QStringLiteral("FIT")}));
    EXPECT_EQ(styles->currentText(), QStringLiteral("FILL"));  // the stored choice shows
    styles->setCurrentIndex(4);
    // Choosing an entry in the combo stores its index right away.
    EXPECT_EQ(config->m_iSetWallpaperType, 4);
    // Add takes the current row 0, and Set Wallpaper then passes FIT to the backend.
    Click(dlg, CWendlowDlg::IDC_ADD);
    Click(dlg, CWendlowDlg::IDC_SETWALLPAPER);
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls[0].style, WallpaperStyle::Fit);
    // A code past the known ones selects nothing, as before.
    config->m_iSetWallpaperType = 5;
    CWendlowDlg other(Services());
    ASSERT_TRUE(ScanDone(other));
    // An index of -1 means no entry is selected.
    EXPECT_EQ(Control<QComboBox>(other, CWendlowDlg::IDC_STYLE)->currentIndex(), -1);
}

TEST_F(MainWindow, NoRepeatsBoxBesideRandom)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    auto* random = Control<QCheckBox>(dlg, CWendlowDlg::IDC_RANDOM);
    auto* noRepeats = Control<QCheckBox>(dlg, CWendlowDlg::IDC_NOREPEATS);
    auto* play = Control<QPushButton>(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_EQ(noRepeats->text(), QStringLiteral("No repeats"));
    // On the row of "Random", in the free space before "Play", inside the group box.
    const wendlow::DialogLayout dl(&dlg);
    // The positions are given in dialog units. Random and Play share the row that starts at y 241.
    EXPECT_EQ(random->geometry(), dl.Pixels(219, 241, 42, 10));
    EXPECT_EQ(play->geometry(), dl.Pixels(381, 241, 42, 14));
    EXPECT_EQ(noRepeats->geometry().top(), random->geometry().top());
    EXPECT_GT(noRepeats->geometry().left(), random->geometry().right());
    EXPECT_LT(noRepeats->geometry().right(), play->geometry().left());
    // The group box's rectangle, in dialog units.
    EXPECT_TRUE(dl.Pixels(203, 201, 265, 60).contains(noRepeats->geometry()));
    // Off at first run, and only to be chosen with random order.
    EXPECT_FALSE(noRepeats->isChecked());
    EXPECT_FALSE(noRepeats->isEnabled());
    random->click();
    EXPECT_TRUE(noRepeats->isEnabled());
    noRepeats->click();
    EXPECT_EQ(config->m_iNoRepeatSlide, 1);
    // Play passes the no-repeats choice to the sequencer.
    Click(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_TRUE(SlideShowManager::GetInstance()->IsNoRepeats());
    Click(dlg, CWendlowDlg::IDC_PLAY);
    // Without random order the box has no say.
    random->click();
    EXPECT_FALSE(noRepeats->isEnabled());
    EXPECT_EQ(config->m_iNoRepeatSlide, 1);
    // With Random off, Play does not pass no-repeats on, even though 1 is stored.
    Click(dlg, CWendlowDlg::IDC_PLAY);
    EXPECT_FALSE(SlideShowManager::GetInstance()->IsNoRepeats());
    Click(dlg, CWendlowDlg::IDC_PLAY);
    // Enabled by hand only so that unchecking it can be shown to store 0.
    noRepeats->setEnabled(true);
    noRepeats->click();
    EXPECT_EQ(config->m_iNoRepeatSlide, 0);
    // The stored choice shows at the next start.
    config->m_iRandomSlide = 1;
    config->m_iNoRepeatSlide = 1;
    CWendlowDlg next(Services());
    ASSERT_TRUE(ScanDone(next));
    EXPECT_TRUE(Control<QCheckBox>(next, CWendlowDlg::IDC_NOREPEATS)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(next, CWendlowDlg::IDC_NOREPEATS)->isEnabled());
}

// The collage controls sit where the classic layout has room (the box on the row of
// "Random" before "Play", the template under the group), touch no other control, and
// drive the sequencer's composer and the settings; without templates they are off.
TEST_F(MainWindow, CollageBoxAndTemplatePicker)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    {
        // No templates folder exists under the program folder yet.
        CWendlowDlg bare(Services());
        EXPECT_FALSE(Control<QCheckBox>(bare, CWendlowDlg::IDC_COLLAGE)->isEnabled());
        // Only the entry for any template, and no composer in the sequencer.
        EXPECT_EQ(Control<QComboBox>(bare, CWendlowDlg::IDC_COLLAGETEMPLATE)->count(), 1);
        EXPECT_EQ(SlideShowManager::GetInstance()->GetComposer(), nullptr);
    }
    // WENDLOW_PROGRAM_DIR is a compile-time definition naming where the template library comes
    // from.
    const QString library = QStringLiteral(WENDLOW_PROGRAM_DIR "/templates");
    QDirIterator it(library, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // Each file keeps its path relative to the library, subfolders included, under the
        // program's templates folder.
        const QString to = m_program.filePath(QStringLiteral("templates/") + QDir(library).relativeFilePath(from));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to));
    }
    CWendlowDlg dlg(Services());
    auto* box = Control<QCheckBox>(dlg, CWendlowDlg::IDC_COLLAGE);
    auto* picker = Control<QComboBox>(dlg, CWendlowDlg::IDC_COLLAGETEMPLATE);
    const wendlow::DialogLayout dl(&dlg);
    EXPECT_TRUE(dl.Pixels(203, 201, 265, 60).contains(box->geometry()));
    EXPECT_GT(box->geometry().left(), Control<QCheckBox>(dlg, CWendlowDlg::IDC_NOREPEATS)->geometry().right());
    EXPECT_LT(box->geometry().right(), Control<QPushButton>(dlg, CWendlowDlg::IDC_PLAY)->geometry().left());
    EXPECT_GT(picker->geometry().top(), dl.Pixels(203, 201, 265, 60).bottom());
    // Checks every visible direct child except group boxes, which frame other controls.
    for (QWidget* other : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == box || other == picker || other->inherits("QGroupBox") || !other->isVisibleTo(&dlg)) continue;
        EXPECT_FALSE(box->geometry().intersects(other->geometry())) << other->objectName().toStdString();
        EXPECT_FALSE(picker->geometry().intersects(other->geometry())) << other->objectName().toStdString();
    }
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_GT(picker->count(), 1);
    EXPECT_EQ(picker->itemData(0).toString(), QString());  // any, at random

    box->click();
    EXPECT_EQ(config->m_iCollageSlide, 1);
    EXPECT_TRUE(picker->isEnabled());
    ASSERT_NE(SlideShowManager::GetInstance()->GetComposer(), nullptr);
    // The template's key is its subfolder and name. Index 0 is the entry for any template, so a
    // real one is above 0.
    const int duo = picker->findData(QStringLiteral("landscape/Duo"));
    ASSERT_GT(duo, 0);
    picker->setCurrentIndex(duo);
    EXPECT_EQ(config->m_strCollageTemplate, QStringLiteral("landscape/Duo"));
    // The composer's next job takes two pictures for "landscape/Duo".
    EXPECT_EQ(SlideShowManager::GetInstance()->GetComposer()->NextJob()->pictures, 2);
    // Turning the box off drops the composer. Turning it on again leaves 1 stored for the next
    // start.
    box->click();
    EXPECT_EQ(SlideShowManager::GetInstance()->GetComposer(), nullptr);
    box->click();

    // The next start shows the stored choice; a template gone since reads as any.
    CWendlowDlg next(Services());
    EXPECT_TRUE(Control<QCheckBox>(next, CWendlowDlg::IDC_COLLAGE)->isChecked());
    EXPECT_EQ(Control<QComboBox>(next, CWendlowDlg::IDC_COLLAGETEMPLATE)->currentData().toString(), QStringLiteral("landscape/Duo"));
    // A stored template that no longer exists falls back to index 0.
    config->m_strCollageTemplate = QStringLiteral("landscape/Gone");
    CWendlowDlg third(Services());
    EXPECT_EQ(Control<QComboBox>(third, CWendlowDlg::IDC_COLLAGETEMPLATE)->currentIndex(), 0);
}

// Without repeats the running pass follows the slide list; otherwise the snapshot
// taken at Play stays.
TEST_F(MainWindow, SlideListChangesReachOnlyAPassWithoutRepeats)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    config->m_iRandomSlide = 1;
    Picture(QStringLiteral("a.bmp"));
    // Run once with no-repeats off and once with it on. Each round builds a new window.
    for (int noRepeats : {0, 1}) {
        config->m_iNoRepeatSlide = noRepeats;
        CWendlowDlg dlg(Services());
        ASSERT_TRUE(ScanDone(dlg));
        Click(dlg, CWendlowDlg::IDC_REMOVEALL);  // the working list of the round before
        Click(dlg, CWendlowDlg::IDC_ADD);
        Click(dlg, CWendlowDlg::IDC_PLAY);
        ASSERT_EQ(SlideShowManager::GetInstance()->GetFileListCount(), 1);
        SlideShowManager::GetInstance()->OnChangeWallpaper();  // a pass begins
        // Waits for the backend request so that the pass has really begun.
        WallPaperManager::GetInstance()->WaitForChange();
        // Two more slides make three in the list while the show is playing.
        Click(dlg, CWendlowDlg::IDC_ADD);
        Click(dlg, CWendlowDlg::IDC_ADD);
        // Lets queued updates reach the sequencer.
        QCoreApplication::processEvents();
        // Only the no-repeats pass takes the new slides: 3 against the 1 in the snapshot taken at
        // Play.
        EXPECT_EQ(SlideShowManager::GetInstance()->GetFileListCount(), noRepeats ? 3 : 1) << noRepeats;
        // Stopped before the next round builds its window.
        Click(dlg, CWendlowDlg::IDC_PLAY);
    }
}

// The tray's Next and Previous: stopped, they take the slide list as it stands
// and keep their place; playing, they follow the running snapshot and the period
// starts again. The menu offers only what can be done.
TEST_F(MainWindow, NextAndPreviousFromTheTray)
{
    RegConfig* config = RegConfig::GetInstance();
    config->m_iAutoSlide = 0;
    config->m_iRandomSlide = 0;
    config->m_iSlideFreq = 10;
    // Code 3 is FILL, which every request is checked for.
    config->m_iSetWallpaperType = 3;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) Picture(QString::fromLatin1(name));
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    QAction* next = dlg.TrayMenu()->actions()[0];
    QAction* previous = dlg.TrayMenu()->actions()[1];
    // Emitting aboutToShow makes the menu update its enabled actions. The result holds N for Next
    // and P for Previous.
    auto offered = [&] {
        emit dlg.TrayMenu()->aboutToShow();
        return QString(next->isEnabled() ? QStringLiteral("N") : QString()) + (previous->isEnabled() ? QStringLiteral("P") : QString());
    };
    // Waits for the backend request so that m_calls already holds it.
    auto run = [&](QAction* action) {
        action->trigger();
        WallPaperManager::GetInstance()->WaitForChange();
    };
    Click(dlg, CWendlowDlg::IDC_REMOVEALL);
    EXPECT_EQ(offered(), QString());
    // With an empty list there is no next picture to set.
    EXPECT_FALSE(dlg.NextWallpaper());
    Click(dlg, CWendlowDlg::IDC_ADDALL);
    // In the slide list's order (the folder's own).
    const QStringList slides = Items(Control<QListWidget>(dlg, CWendlowDlg::IDC_SLIDELIST));
    ASSERT_EQ(slides.size(), 3);
    const QString a = slides[0], b = slides[1];
    // Before any step only Next is offered, because there is nothing to go back to.
    EXPECT_EQ(offered(), QStringLiteral("N"));
    // Next twice gives a, then b; Previous then gives a again.
    run(next);
    run(next);
    EXPECT_EQ(offered(), QStringLiteral("NP"));
    run(previous);
    QStringList paths;
    for (const Call& call : m_calls) {
        paths << call.path;
        EXPECT_EQ(call.style, WallpaperStyle::Fill);
    }
    EXPECT_EQ(paths, (QStringList{a, b, a})) << paths.join(u' ').toStdString();

    // Playing: the period counts again from the user's step.
    Click(dlg, CWendlowDlg::IDC_PLAY);
    ASSERT_TRUE(dlg.IsPlaying());
    ASSERT_EQ(dlg.TimerPeriodMs(), 10000);
    // One second passes, so the time left falls about 1000 ms below the 10000 ms period.
    QTest::qWait(1000);
    const int before = dlg.TimerRemainingMs();
    m_calls.clear();
    run(next);
    // More time left than before shows the period restarted at the user's step.
    EXPECT_GT(dlg.TimerRemainingMs(), before);
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls[0].path, a);  // Play started the list over
    Click(dlg, CWendlowDlg::IDC_PLAY);
}

TEST_F(MainWindow, HasAFixedSize)
{
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    // The window cannot be resized, because its minimum and maximum sizes both equal its size.
    EXPECT_EQ(dlg.minimumSize(), dlg.size());
    EXPECT_EQ(dlg.maximumSize(), dlg.size());
}

TEST_F(MainWindow, WithoutATrayTheWindowMinimizesAndClosingEnds)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    // The fakes report that no tray is available.
    m_ui.tray = false;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::Tool));  // a taskbar button to come back by
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    // OK and Play both hide the window, which here means minimizing it.
    for (int id : {int(CWendlowDlg::IDC_OK), int(CWendlowDlg::IDC_PLAY)}) {
        Click(dlg, id);
        EXPECT_TRUE(dlg.IsInTray()) << id;
        EXPECT_TRUE(dlg.isMinimized()) << id;
        dlg.showNormal();  // the taskbar button
        EXPECT_FALSE(dlg.IsInTray()) << id;
    }
    EXPECT_EQ(finished.count(), 0);
    // Without a tray, closing the window ends it instead of hiding it.
    dlg.close();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindow, FollowsTheTrayComingAndGoing)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    m_ui.tray = false;
    CWendlowDlg dlg(Services());
    ASSERT_TRUE(ScanDone(dlg));
    dlg.show();
    EXPECT_FALSE(dlg.TrayIcon()->isVisible());

    // The panel starts after the program (autostart at logon).
    m_fake->SetTray(true);
    EXPECT_TRUE(dlg.HasTray());
    EXPECT_TRUE(dlg.TrayIcon()->isVisible());
    // With a tray, the window takes the Qt::Tool flag.
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(dlg.isVisible());  // still shown where it was
    dlg.close();
    // Closing now hides the window in the tray.
    EXPECT_TRUE(dlg.IsInTray());
    EXPECT_FALSE(dlg.isVisible());

    // The panel goes away while the window waits in the tray: it waits minimized.
    m_fake->SetTray(false);
    EXPECT_FALSE(dlg.TrayIcon()->isVisible());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.isMinimized());
    EXPECT_TRUE(dlg.IsInTray());
    // Restoring from the minimized state counts as leaving the tray.
    dlg.showNormal();
    EXPECT_FALSE(dlg.IsInTray());

    // Back again while minimized for want of it: it waits hidden in the tray.
    Click(dlg, CWendlowDlg::IDC_OK);
    // The tray came back while the window was minimized, so the window moves into it hidden.
    m_fake->SetTray(true);
    EXPECT_TRUE(dlg.IsInTray());
    EXPECT_FALSE(dlg.isVisible());
    dlg.RestoreFromTray();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_EQ(SRect::FromQRect(dlg.geometry()), dlg.SavedRect());
}

TEST_F(MainWindow, TrayClicksRestoreWhereNoDoubleClickComes)
{
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    // Each round builds a window whose fakes either deliver double clicks or do not.
    for (const bool doubleClicks : {true, false}) {
        m_ui.doubleClicks = doubleClicks;
        CWendlowDlg dlg(Services());
        ASSERT_TRUE(ScanDone(dlg));
        dlg.show();
        Click(dlg, CWendlowDlg::IDC_OK);
        ASSERT_TRUE(dlg.IsInTray());
        // A single click restores the window only when double clicks never arrive.
        emit dlg.TrayIcon()->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(dlg.IsInTray(), doubleClicks) << doubleClicks;
        // A double click restores the window in both cases, and one already restored stays
        // visible.
        emit dlg.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(dlg.IsInTray()) << doubleClicks;
        EXPECT_TRUE(dlg.isVisible());
    }
}

} // namespace
