// The scene file. Loading is two steps: the whole document is read into plain records
// (nothing of the open scene is touched, and any fault ends there), then the records
// replace the scene's content. Numbers are written and read in the C locale whatever
// the process runs in; the XML parser never resolves a DTD or an external entity.
#include "kestrune/documents/xmlloader.h"

#include "documents/xmlfields.h"

#include "kestrune/base/utility.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"

#include <optional>
#include <vector>

namespace {

using kestrune::ColorRef;
using namespace kestrune::documents;

// ---- what a file holds -------------------------------------------------------------

struct ShadowRecord {
    bool enabled = false;
    int precision = 2;
    ColorRef colour = 0;
    int alpha = 0, smooth = 0, offsetX = 0, offsetY = 0;
};

struct ObjectRecord {
    int kind = 0;
    QString image;
    int angle = 0;
    SRect box;
    // photo
    bool enableMask = false, enableFrame = false;
    QString maskName, frameName;
    std::optional<SRect> crop;
    // text
    tagCxTextInfo text;
    std::optional<std::pair<float, float>> textScale;
    std::optional<ShadowRecord> shadow;
};

struct SceneRecord {
    QString image;
    int type = 0, imageType = 0, fillType = 0;
    float zoom = 1.0f;
    float sizeX = 0.0f, sizeY = 0.0f;
    bool landscape = false;
    int dpi = 0, unit = 0;
    QString description;
    ColorRef fill = 0, fill2 = 0;
    std::vector<ObjectRecord> objects;
};

// ---- reading -------------------------------------------------------------------------

void ReadShadow(Attributes& a, ObjectRecord& o)
{
    if (!a.Has("EnableShadow")) return;
    ShadowRecord s;
    s.enabled = a.Bool("EnableShadow");
    s.precision = a.Int("ShadowPrecise");
    s.colour = a.Colour("ShadowColorR", "ShadowColorG", "ShadowColorB");
    s.alpha = a.Int("ShadowAlpha");
    s.smooth = a.Int("ShadowSmooth");
    s.offsetX = a.Int("ShadowOffsetX");
    s.offsetY = a.Int("ShadowOffsetY");
    o.shadow = s;
}

void ReadPhoto(Attributes& a, bool asTemplate, ObjectRecord& o)
{
    // A template's photos are empty slots whatever the file names.
    if (!asTemplate) o.image = a.OptionalString("Image");
    o.angle = a.Int("Angle");
    o.enableMask = a.Bool("EnableMask");
    o.maskName = a.OptionalString("MaskName");
    o.enableFrame = a.Bool("EnableFrame");
    o.frameName = a.OptionalString("FrameName");
    o.box = a.Box();
    if (a.Has("CropLeft")) o.crop = a.Rect("CropLeft", "CropTop", "CropRight", "CropBottom");
    ReadShadow(a, o);
}

void ReadClipart(Attributes& a, ObjectRecord& o)
{
    o.image = a.OptionalString("Image");
    o.angle = a.Int("Angle");
    o.box = a.Box();
}

void ReadText(Attributes& a, ObjectRecord& o)
{
    o.angle = a.Int("Angle");
    o.box = a.Box();
    if (a.Has("TextScaleX")) {
        const float x = a.Real("TextScaleX");
        o.textScale = std::make_pair(x, a.Real("TextScaleY"));
    }
    // The members the file does not hold come from the default text format.
    tagCxTextInfo& t = o.text;
    t = Preferences::m_DefaultFont;
    a.FontInto(t);
    t.opacity = a.Real("opacity");
    t.radius = a.Byte("r_radius");
    if (a.Has("opaque")) {
        t.opaque = a.Byte("opaque");
        t.align = a.Int("align");
        t.b_outline = a.Byte("b_outline");
    }
    ReadShadow(a, o);
}

// The whole document into records; false with the reason when anything is missing.
bool ParseScene(const tinyxml2::XMLDocument& doc, bool asTemplate, SceneRecord& scene, QString& why)
{
    const tinyxml2::XMLElement* root = doc.FirstChildElement("SceneGraph");
    if (!root) {
        why = QStringLiteral("no \"SceneGraph\" root element");
        return false;
    }
    Attributes a(root);
    scene.image = a.OptionalString("Image");
    scene.type = a.Int("Type");
    scene.imageType = a.Int("ImageType");
    scene.fillType = a.Int("ColorFillType");
    scene.zoom = a.Real("BackTextureBrushZoomFactor");
    scene.sizeX = a.Real("ImageSizeX");
    scene.sizeY = a.Real("ImageSizeY");
    scene.landscape = a.Bool("Landscape");
    scene.dpi = a.Int("BackDPI");
    scene.unit = a.Int("BackUnitType");
    scene.description = a.OptionalString("BackDescription");
    scene.fill = a.Colour("FillColorR", "FillColorG", "FillColorB");
    scene.fill2 = a.Colour("FillColor2R", "FillColor2G", "FillColor2B");
    if (!a.Complete()) {
        why = a.Fault();
        return false;
    }

    // From the first "SceneObject" on, every following element is an object, whatever
    // its name, as files have always been read.
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("SceneObject"); e; e = e->NextSiblingElement()) {
        Attributes o(e);
        o.Int("Version");
        ObjectRecord record;
        record.kind = o.Int("Type");
        switch (record.kind) {
        case 0: ReadPhoto(o, asTemplate, record); break;
        case 1: ReadText(o, record); break;
        case 2: ReadClipart(o, record); break;
        default: break;  // another kind: skipped once its header is known to be whole
        }
        if (!o.Complete()) {
            why = o.Fault();
            return false;
        }
        if (record.kind < 0 || record.kind > 2) continue;
        if (int(scene.objects.size()) >= XMLLoader::kMaxObjects) {
            why = QStringLiteral("more than %1 objects").arg(XMLLoader::kMaxObjects);
            return false;
        }
        scene.objects.push_back(std::move(record));
    }
    return true;
}

// ---- replacing the scene ----------------------------------------------------------

void ApplyShadow(SSceneObject* object, const std::optional<ShadowRecord>& shadow)
{
    if (!shadow) return;
    object->EnableShadow(shadow->enabled);
    // The shadow is made at 1/precision of the object's size: never 1/0.
    object->SetShadowPrecision(std::max(shadow->precision, 1));
    object->ApplyShadowData(shadow->offsetX, shadow->offsetY, shadow->alpha, shadow->smooth, shadow->colour);
}

void ApplyBackground(SceneGraph* graph, const SceneRecord& s)
{
    // Fields the file does not hold (the edit size) stay; kinds outside their ranges
    // take a new background's, never the previous scene's.
    Background background = graph->GetBackground();
    const Background fresh;
    background.SetType(fresh.GetType());
    background.SetImageType(fresh.GetImageType());
    background.SetColorFillType(fresh.GetColorFillType());
    background.SetType(s.type);
    background.SetImageType(s.imageType);
    background.SetColorFillType(s.fillType);
    background.SetTextureBrushZoomFactor(s.zoom);
    SCollagePageSize& page = background.GetPageSize();
    page.m_Size = {s.sizeX, s.sizeY};
    // A flag only: width and height are stored as they are.
    page.m_bLandscape = s.landscape;
    page.m_iDPI = s.dpi;
    page.m_iUnitType = s.unit;
    page.m_strDescription = s.description;
    // A page whose sizes can't be derived (no resolution for a length) has none,
    // rather than the sizes of the scene open before.
    page.m_ActualSize = page.m_MMSize = page.m_InchSize = SSizeF();
    page.RefreshActualSize();
    background.SetSolidColor(s.fill);
    background.SetSolidColor2(s.fill2);
    background.SetBitmap(CheckRelativePath(s.image));
    graph->GetBackground() = background;
}

// A stored path for the factory, which takes a null path for "no object": an absent
// or empty "Image" is an empty slot (or the placeholder), not a skipped element.
QString StoredPath(const QString& image)
{
    QString path = CheckRelativePath(image);
    if (path.isNull()) path = QStringLiteral("");
    return path;
}

void ApplyObject(SceneGraph* graph, const ObjectRecord& o)
{
    SRect box = o.box;
    switch (o.kind) {
    case 0: {
        SSceneObject* object = graph->CreateSceneObject(StoredPath(o.image), box, 0);
        SPhotoObject* photo = object ? object->CheckPhotoType() : nullptr;
        if (!photo) return;
        photo->SetAngle(o.angle);
        ApplyShadow(photo, o.shadow);
        photo->SetStoredDecoration(o.enableMask, o.maskName, o.enableFrame, o.frameName);
        // A mask switches the frame off: a file with both on gives a masked photo.
        if (o.enableMask) photo->EnalbeAlphaMask(true, o.maskName);
        else if (o.enableFrame) photo->ApplyBoarder(o.frameName);
        // Last, so that nothing switched on above replaces the stored crop.
        if (o.crop && !photo->IsNullPhoto()) {
            photo->SetCropRect(*o.crop);
            // A lazy load ends after this: it must not replace the crop.
            photo->KeepCropOnLoad();
        }
        break;
    }
    case 1: {
        SSceneObject* object = graph->CreateSceneObject(QStringLiteral("NULL"), box, 1);
        STextObject* text = object ? object->CheckTextType() : nullptr;
        if (!text) return;
        text->SetAngle(o.angle);
        if (o.textScale) text->SetTextScale(o.textScale->first, o.textScale->second);
        ApplyShadow(text, o.shadow);
        text->SetBoundingBox(o.box);
        // The text is measured with the fonts of this system: the box keeps its
        // top-left corner and takes the measured size times the stored scales.
        text->SetTextFormat(o.text);
        break;
    }
    case 2: {
        SSceneObject* object = graph->CreateSceneObject(StoredPath(o.image), box, 2);
        SClipartObject* clipart = object ? object->CheckClipartType() : nullptr;
        if (!clipart) return;
        clipart->SetAngle(o.angle);
        clipart->SetBoundingBox(o.box);
        break;
    }
    default: break;
    }
}

// ---- writing -------------------------------------------------------------------------

void WriteBackground(Writer& w, const Background& b)
{
    const SCollagePageSize& page = b.GetPageSize();
    w.String("Image", CheckSaveRelativePath(b.GetImagePath()));
    w.Int("Type", b.GetType());
    w.Int("ImageType", b.GetImageType());
    w.Int("ColorFillType", b.GetColorFillType());
    w.Real("BackTextureBrushZoomFactor", b.GetTextureBrushZoomFactor());
    w.Real("ImageSizeX", page.m_Size.cx);
    w.Real("ImageSizeY", page.m_Size.cy);
    w.Bool("Landscape", page.m_bLandscape);
    w.Int("BackDPI", page.m_iDPI);
    w.Int("BackUnitType", page.m_iUnitType);
    w.String("BackDescription", page.m_strDescription);
    const ColorRef fill = b.GetSolidColor(), fill2 = b.GetSolidColor2();
    w.Int("FillColorR", kestrune::ColorRefRed(fill));
    w.Int("FillColorG", kestrune::ColorRefGreen(fill));
    w.Int("FillColorB", kestrune::ColorRefBlue(fill));
    w.Int("FillColor2R", kestrune::ColorRefRed(fill2));
    w.Int("FillColor2G", kestrune::ColorRefGreen(fill2));
    w.Int("FillColor2B", kestrune::ColorRefBlue(fill2));
}

void WritePhoto(Writer& w, SPhotoObject* photo, bool asTemplate)
{
    w.Int("Type", 0);
    w.String("Image", asTemplate ? QString() : CheckSaveRelativePath(photo->GetImagePath()));
    w.Int("Angle", photo->GetAngle());
    w.Bool("EnableMask", photo->AlphaMaskEnabled());
    w.String("MaskName", photo->GetMaskName());
    w.Bool("EnableFrame", photo->BoarderEnabled());
    w.String("FrameName", photo->GetFrameName());
    w.Box(photo->GetBoundingBox());
    if (!asTemplate) {
        const SRect& crop = photo->GetCropRect();
        w.Int("CropLeft", crop.left);
        w.Int("CropTop", crop.top);
        w.Int("CropRight", crop.right);
        w.Int("CropBottom", crop.bottom);
    }
    w.Shadow(photo);
}

void WriteClipart(Writer& w, SClipartObject* clipart)
{
    w.Int("Type", 2);
    w.String("Image", CheckSaveRelativePath(clipart->GetImagePath()));
    w.Int("Angle", clipart->GetAngle());
    w.Box(clipart->GetBoundingBox());
}

void WriteText(Writer& w, STextObject* text)
{
    const tagCxTextInfo& t = text->GetTextFormat();
    w.Int("Type", 1);
    w.Int("Angle", text->GetAngle());
    w.Box(text->GetBoundingBox());
    w.Real("TextScaleX", text->GetTextScaleX());
    w.Real("TextScaleY", text->GetTextScaleY());
    w.Font(t);
    w.Real("opacity", t.opacity);
    w.Int("r_radius", t.radius);
    w.Int("opaque", t.opaque);
    w.Int("align", t.align);
    w.Int("b_outline", t.b_outline);
    w.Shadow(text);
}

} // namespace

QByteArray XMLLoader::SceneToXml(SceneGraph* scene, bool asTemplate)
{
    if (!scene) return {};
    tinyxml2::XMLDocument doc;
    StartDocument(doc);
    tinyxml2::XMLElement* root = doc.NewElement("SceneGraph");
    Writer rootWriter(root);
    WriteBackground(rootWriter, scene->GetBackground());
    for (int i = 0; i < scene->GetSceneObjectCount(); ++i) {
        SSceneObject* object = scene->GetSceneObject(i);
        if (!object) continue;
        tinyxml2::XMLElement* element = doc.NewElement("SceneObject");
        Writer w(element);
        w.Int("Version", 1);
        if (SPhotoObject* photo = object->CheckPhotoType()) WritePhoto(w, photo, asTemplate);
        else if (SClipartObject* clipart = object->CheckClipartType()) WriteClipart(w, clipart);
        else if (STextObject* text = object->CheckTextType()) WriteText(w, text);
        root->InsertEndChild(element);
    }
    doc.InsertEndChild(root);
    return PrintDocument(doc);
}

bool XMLLoader::LoadScene(SceneGraph* scene, const QString& path, bool asTemplate)
{
    QString why;
    return ShownToUser(LoadScene(scene, path, asTemplate, &why), why, LoadFailure(path));
}

bool XMLLoader::LoadScene(SceneGraph* scene, const QString& path, bool asTemplate, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    if (!scene || path.isEmpty()) return false;

    tinyxml2::XMLDocument doc;
    SceneRecord record;
    QString reason;
    if (ReadDocument(path, kMaxFileSize, doc, reason)) ParseScene(doc, asTemplate, record, reason);
    if (!reason.isEmpty()) {
        why = LoadFailure(path) + QStringLiteral(": ") + reason;
        return false;
    }

    // Everything was read: only now does the open scene give way.
    scene->ClearAllPhotos();
    ApplyBackground(scene, record);
    for (const ObjectRecord& object : record.objects) ApplyObject(scene, object);
    return true;
}

bool XMLLoader::SaveScene(SceneGraph* scene, const QString& path, bool asTemplate)
{
    QString why;
    return ShownToUser(SaveScene(scene, path, asTemplate, &why), why, SaveFailure(path));
}

bool XMLLoader::SaveScene(SceneGraph* scene, const QString& path, bool asTemplate, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    if (!scene || path.isEmpty()) return false;
    QString reason;
    if (!WriteAtomically(path, SceneToXml(scene, asTemplate), reason)) {
        why = SaveFailure(path) + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}
