// "kestrune render": loads a scene file with the engine's reader, draws the page in
// release mode (at its own size, or fitted into --size) and writes the picture in the
// type OUT's extension names.
#include "kestrune_render.h"

#include "kestrune/documents/albumpage.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtGui/QPainter>

namespace {

QTextStream& RenderErr()
{
    static QTextStream s(stderr);
    return s;
}

int Usage(const QString& problem)
{
    RenderErr() << "kestrune render: " << problem << "\n"
                << "usage: kestrune render SCENE OUT [--size WxH] [--quality Q] [--template]\n";
    RenderErr().flush();
    return 2;
}

int Failure(const QString& problem)
{
    RenderErr() << "kestrune render: " << problem << "\n";
    RenderErr().flush();
    return 1;
}

} // namespace

int KestruneRenderCommand(const QStringList& args)
{
    QStringList positional;
    QSize fit;
    int quality = 90;
    bool asTemplate = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--size")) {
            if (i + 1 >= args.size() || !ParseSizeArgument(args[++i], fit))
                return Usage(QStringLiteral("--size takes WxH, 1 to 99999 each, for example 1920x1080"));
        } else if (a == QLatin1String("--quality")) {
            bool ok = false;
            quality = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || quality < 1 || quality > 100) return Usage(QStringLiteral("--quality takes 1 to 100"));
        } else if (a == QLatin1String("--template")) {
            asTemplate = true;
        } else if (a == QLatin1String("--")) {
            positional << args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option ") + a);
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2) return Usage(QStringLiteral("give SCENE and OUT"));
    const QString& scenePath = positional[0];
    const QString& out = positional[1];
    const kestrune::ImageType outType = kestrune::ImageTypeFromExtension(QFileInfo(out).suffix());
    if (!kestrune::CanWriteImageType(outType))
        return Usage(QStringLiteral("cannot write .%1 files").arg(QFileInfo(out).suffix()));

    // The reader's reasons are more use on a terminal than its message box.
    SceneGraph graph;
    graph.SetRenderMode(SceneGraph::RenderRelease);
    // A picture for people to look at: edges and scaled pictures drawn smooth.
    SceneGraph::EnableSmoothMode(true);
    QString error;
    if (!XMLLoader::LoadScene(&graph, scenePath, asTemplate, &error)) return Failure(error);

    const int pageWidth = graph.GetSceneGraphWidth(), pageHeight = graph.GetSceneGraphHeight();
    if (pageWidth <= 0 || pageHeight <= 0)
        return Failure(QStringLiteral("%1: the page is %2 x %3 pixels: nothing to draw")
                           .arg(scenePath).arg(pageWidth).arg(pageHeight));
    // The zoom that fits the page into --size; the picture is the page at that zoom
    // exactly as the renderer lays it out, so no edge of it is left blank.
    float zoom = 1.0f;
    if (fit.isValid()) ZoomRect(SRect(0, 0, pageWidth, pageHeight), SRect(0, 0, fit.width(), fit.height()), &zoom);
    const int width = kestrune::ToInt(double(pageWidth) * double(zoom));
    const int height = kestrune::ToInt(double(pageHeight) * double(zoom));
    if (!RenderSceneToFile(graph, zoom, width, height, out, outType, quality, &error))
        return Failure(scenePath + QStringLiteral(": ") + error);
    return 0;
}

bool ParseSizeArgument(const QString& text, QSize& size)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0) return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return true;
}

bool RenderSceneToFile(SceneGraph& graph, float zoom, int width, int height, const QString& out, kestrune::ImageType type,
                       int quality, QString* error)
{
    if (width <= 0 || height <= 0 || qint64(width) * height > kestrune::PixelLimit()) {
        *error = QStringLiteral("a picture of %1 x %2 pixels is too large to make (use --size)").arg(width).arg(height);
        return false;
    }
    return kestrune::RenderSceneToImageFile(graph, zoom, width, height, out, type, quality, error);
}
