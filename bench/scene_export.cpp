// Exports a 300-dpi A4 page (2480 x 3507) holding twelve photos, six masked and six
// framed, as a JPEG: what compare-export.sh times and measures beside ImageMagick.
//   scene_export <data folder> <output.jpg> [lazy]
// The data folder holds photo-01.jpg .. photo-12.jpg, oval.jpg (mask) and frame.png
// with its margins in frame.frm. With "lazy" the photos decode on the loader's pool.
#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/background.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: scene_export <data folder> <output.jpg> [lazy]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir data(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool lazy = argc > 3 && qstrcmp(argv[3], "lazy") == 0;
    QElapsedTimer timer;
    timer.start();

    Preferences::m_bDefaultEnableShadow = false;
    Preferences::m_bDefaultEnableBoarder = false;
    // Decoded no larger than they are drawn (746 x 497 on the page).
    Preferences::m_bAutoResizeLargePhoto = true;
    Preferences::m_iAutoResizeLargePhoto_Width = 746;
    Preferences::m_iAutoResizeLargePhoto_Height = 497;
    kestrune::SetProgramFolder(data.absolutePath() + QLatin1Char('/'));
    BoarderManager::GetInstance()->AddComplexBoarder(QStringLiteral("frame"), data.filePath(QStringLiteral("frame.png")),
                                                     QString(), data.filePath(QStringLiteral("frame.frm")),
                                                     QStringLiteral("other"));
    AlphaMaskManager::GetInstance()->AddMask(QStringLiteral("oval"), data.filePath(QStringLiteral("oval.jpg")),
                                             QStringLiteral("other"));

    SceneGraph graph;
    SCollagePageSize a4;
    a4.m_iDPI = 300;
    a4.m_iUnitType = SCollagePageSize::Millimetre;
    a4.SetSize(210, 297);
    graph.GetBackground().SetPredefinedPage(a4);
    graph.GetBackground().SetType(Background::ColorFill);
    graph.SetLazyLoad(lazy);

    // Three columns, four rows of 746 x 497 photos, 60 pixels apart.
    std::vector<SPhotoObject*> photos;
    for (int i = 0; i < 12; ++i) {
        const int col = i % 3, row = i / 3;
        const int left = 60 + col * (746 + 60), top = 60 + row * 801 + 152;
        SRect box(left, top, left + 746, top + 497);
        const QString path = data.filePath(QStringLiteral("photo-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        SSceneObject* object = graph.CreateSceneObject(path, box, 0);
        SPhotoObject* photo = object ? object->CheckPhotoType() : nullptr;
        if (!photo) return 1;
        photos.push_back(photo);
    }
    // A loaded photo takes its mask or frame (a lazy load ends by setting the mask it
    // was given, none here).
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SPhotoObject* photo = photos[i];
        photo->TerminateThread();
        if (photo->IsNullPhoto()) return 1;
        if (i % 2 == 0) photo->EnalbeAlphaMask(true, QStringLiteral("oval"));
        else photo->ApplyBoarder(QStringLiteral("frame"));
    }
    if (graph.GetSceneGraphWidth() != 2480 || graph.GetSceneGraphHeight() != 3507) return 1;
    const bool ok = graph.FastSaveToJPG(nullptr, out);
    std::fprintf(stderr, "scene_export: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return ok ? 0 : 1;
}
