// One album page from a template and photos.
#include "kestrune/documents/albumpage.h"

#include "kestrune/documents/albumwizard.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/background.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace kestrune {
namespace {

// The template into graph, its page sized in pixels; false with the reason.
bool LoadTemplatePage(SceneGraph& graph, const QString& path, QString& why)
{
    const XMLLoader::FileKind kind = XMLLoader::ProbeFile(path, &why);
    if (kind == XMLLoader::FileKind::Unreadable) {
        why = path + QStringLiteral(": ") + why;
        return false;
    }
    if (kind == XMLLoader::FileKind::Other) {
        why = path + QStringLiteral(": neither a scene file nor a template file");
        return false;
    }
    if (kind == XMLLoader::FileKind::Scene) return XMLLoader::LoadScene(&graph, path, true, &why);
    if (!XMLLoader::LoadTemplate(&graph, path, &why)) return false;
    // A template file keeps its page's pixel size as the wallpaper size only.
    const SSize size = graph.GetWallPaperSize();
    graph.GetPageObject()->SetWallpaperSize(size.cx, size.cy);
    return true;
}

bool Fail(QString* why, AlbumPageError* kind, AlbumPageError what, const QString& reason)
{
    if (why) *why = reason;
    if (kind) *kind = what;
    return false;
}

} // namespace

bool RenderSceneToImageFile(SceneGraph& graph, float zoom, int width, int height, const QString& out, ImageType type,
                            int quality, QString* error)
{
    if (width <= 0 || height <= 0 || qint64(width) * height > PixelLimit()) {
        *error = QStringLiteral("a picture of %1 x %2 pixels is too large to make").arg(width).arg(height);
        return false;
    }
    // Opaque, on white, as the page export makes it.
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        *error = QStringLiteral("not enough memory for the picture");
        return false;
    }
    picture.fill(Qt::white);
    {
        const SRect view(0, 0, width, height);
        QPainter painter(&picture);
        graph.RenderGdiPlus(&painter, view, view, zoom, false);
    }
    EncodeOptions options;
    options.quality = quality;
    return EncodeImageFile(picture, out, type, options, error);
}

bool MakeAlbumPage(const AlbumPage& page, QString* why, AlbumPageError* kind)
{
    if (kind) *kind = AlbumPageError::None;
    const ImageType outType = ImageTypeFromExtension(QFileInfo(page.output).suffix());
    if (!CanWriteImageType(outType))
        return Fail(why, kind, AlbumPageError::Write, QStringLiteral("cannot write .%1 files").arg(QFileInfo(page.output).suffix()));
    SceneGraph graph;
    graph.SetRenderMode(SceneGraph::RenderRelease);
    SceneGraph::EnableSmoothMode(true);
    QString reason;
    if (!LoadTemplatePage(graph, page.templatePath, reason)) return Fail(why, kind, AlbumPageError::Template, reason);
    if (page.size.isValid() && QSize(graph.GetSceneGraphWidth(), graph.GetSceneGraphHeight()) != page.size) {
        // The slots keep their places on the page: everything is scaled with it. A page
        // without a resolution has pixels only when it is a pixel page.
        if (graph.GetPageObject()->m_iDPI <= 0) graph.GetPageObject()->m_iDPI = 96;
        graph.ZoomTemplateFitCurPage(page.size.width(), page.size.height(), SCollagePageSize::Pixel);
    }
    const int width = graph.GetSceneGraphWidth(), height = graph.GetSceneGraphHeight();
    if (width <= 0 || height <= 0)
        return Fail(why, kind, AlbumPageError::PageSize,
                    QStringLiteral("%1: the page is %2 x %3 pixels: nothing to draw").arg(page.templatePath).arg(width).arg(height));
    if (qint64(width) * height > PixelLimit())
        return Fail(why, kind, AlbumPageError::PageSize,
                    QStringLiteral("%1: a picture of %2 x %3 pixels is too large to make").arg(page.templatePath).arg(width).arg(height));
    AlbumWizard wizard;
    for (const QString& photo : page.photos) wizard.AddPhotoList(photo);
    wizard.Regenerate(graph);
    // Nothing is drawn before every picture is in: a photo still loading on a worker
    // (the wizard leaves the page in lazy mode) is waited for.
    for (int i = 0; i < graph.GetSceneObjectCount(); ++i)
        if (SPhotoObject* photo = graph.GetSceneObject(i)->CheckPhotoType()) photo->TerminateThread();
    if (!RenderSceneToImageFile(graph, 1.0f, width, height, page.output, outType, page.quality, &reason))
        return Fail(why, kind, AlbumPageError::Write, page.templatePath + QStringLiteral(": ") + reason);
    return true;
}

} // namespace kestrune
