// The template file: a page's pixel size, its photo slots and its text boxes, to be
// filled again later. The document is read whole into records before any object is
// made, so a fault found late never leaves half a template behind.
#include "kestrune/documents/xmlloader.h"

#include "documents/xmlfields.h"

#include "kestrune/documents/preferences.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"

#include <algorithm>
#include <vector>

namespace {

using namespace kestrune::documents;

struct SlotRecord {
    int kind = 0;
    SRect box;
    // photo slot
    QString image;
    QString maskName;
    // text box
    tagCxTextInfo text;
};

struct TemplateRecord {
    QString image;
    int width = 0, height = 0;
    bool matchDesktop = false;
    std::vector<SlotRecord> objects;
};

bool ParseTemplate(const tinyxml2::XMLDocument& doc, TemplateRecord& page, QString& why)
{
    const tinyxml2::XMLElement* root = doc.FirstChildElement("TemplateSceneGraph");
    if (!root) {
        why = QStringLiteral("no \"TemplateSceneGraph\" root element");
        return false;
    }
    Attributes a(root);
    page.image = a.OptionalString("Image");
    page.width = a.Int("ImageSizeX");
    page.height = a.Int("ImageSizeY");
    page.matchDesktop = a.Bool("MatchDesktopSize");
    if (!a.Complete()) {
        why = a.Fault();
        return false;
    }
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("TemplateSceneObject"); e; e = e->NextSiblingElement()) {
        Attributes o(e);
        // An element that says nothing of its kind is what older writers made of an
        // object they could not describe: there is nothing in it to make.
        if (!o.Has("Type")) continue;
        o.Int("Version");
        SlotRecord record;
        record.kind = o.Int("Type");
        if (record.kind == 0) {
            record.image = o.OptionalString("Image");
            record.maskName = o.OptionalString("MaskName");
            record.box = o.Box();
        } else if (record.kind == 1) {
            record.box = o.Box();
            tagCxTextInfo& t = record.text;
            t = Preferences::m_DefaultFont;
            o.FontInto(t);
            t.opacity = float(o.Int("opacity")) / 100.0f;
            t.radius = o.Byte("r_radius");
        }
        if (!o.Complete()) {
            why = o.Fault();
            return false;
        }
        if (record.kind != 0 && record.kind != 1) continue;
        if (int(page.objects.size()) >= XMLLoader::kMaxObjects) {
            why = QStringLiteral("more than %1 objects").arg(XMLLoader::kMaxObjects);
            return false;
        }
        page.objects.push_back(std::move(record));
    }
    return true;
}

void ApplySlot(SceneGraph* graph, const SlotRecord& o)
{
    SRect box = o.box;
    if (o.kind == 0) {
        // The path as written: a slot names its picture only in hand-made files.
        SSceneObject* object = graph->CreateSceneObject(o.image.isNull() ? QStringLiteral("") : o.image, box, 0);
        SPhotoObject* photo = object ? object->CheckPhotoType() : nullptr;
        // Whatever the name: one the mask library lacks simply finds no mask.
        if (photo) photo->EnalbeAlphaMask(true, o.maskName);
        return;
    }
    SSceneObject* object = graph->CreateSceneObject(QStringLiteral("NULL"), box, 1);
    STextObject* text = object ? object->CheckTextType() : nullptr;
    if (!text) return;
    text->SetBoundingBox(o.box);
    text->SetTextFormat(o.text);
}

void WriteSlot(Writer& w, SPhotoObject* photo)
{
    w.Int("Type", 0);
    w.String("MaskName", photo->GetMaskName());
    w.Box(photo->GetBoundingBox());
}

void WriteTextBox(Writer& w, STextObject* text)
{
    const tagCxTextInfo& t = text->GetTextFormat();
    w.Int("Type", 1);
    w.Box(text->GetBoundingBox());
    w.Font(t);
    // Whole percents, cut toward zero; the product is a 32-bit real as the field is.
    const float percent = t.opacity * 100.0f;
    w.Int("opacity", kestrune::ToInt(percent));
    w.Int("r_radius", t.radius);
}

} // namespace

QByteArray XMLLoader::TemplateToXml(SceneGraph* scene)
{
    if (!scene) return {};
    tinyxml2::XMLDocument doc;
    StartDocument(doc);
    tinyxml2::XMLElement* root = doc.NewElement("TemplateSceneGraph");
    Writer page(root);
    // The background's path exactly as held: template files are not moved with the
    // program's folder.
    page.String("Image", scene->GetBackground().GetImagePath());
    page.Int("ImageSizeX", scene->GetSceneGraphWidth());
    page.Int("ImageSizeY", scene->GetSceneGraphHeight());
    page.Bool("MatchDesktopSize", scene->IsMatchDesktopSize());
    for (int i = 0; i < scene->GetSceneObjectCount(); ++i) {
        SSceneObject* object = scene->GetSceneObject(i);
        if (!object) continue;
        SPhotoObject* photo = object->CheckPhotoType();
        STextObject* text = photo ? nullptr : object->CheckTextType();
        // Clipart has no layout in this format; an element without a kind would make
        // the file unreadable to a strict reader.
        if (!photo && !text) continue;
        tinyxml2::XMLElement* element = doc.NewElement("TemplateSceneObject");
        Writer w(element);
        w.Int("Version", 1);
        if (photo) WriteSlot(w, photo);
        else WriteTextBox(w, text);
        root->InsertEndChild(element);
    }
    doc.InsertEndChild(root);
    return PrintDocument(doc);
}

bool XMLLoader::LoadTemplate(SceneGraph* scene, const QString& path)
{
    QString why;
    return ShownToUser(LoadTemplate(scene, path, &why), why, LoadFailure(path));
}

bool XMLLoader::LoadTemplate(SceneGraph* scene, const QString& path, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    if (!scene || path.isEmpty()) return false;
    scene->ClearAllPhotos();

    tinyxml2::XMLDocument doc;
    TemplateRecord record;
    QString reason;
    if (ReadDocument(path, kMaxFileSize, doc, reason)) ParseTemplate(doc, record, reason);
    if (!reason.isEmpty()) {
        why = LoadFailure(path) + QStringLiteral(": ") + reason;
        return false;
    }
    // A path without a picture type leaves the background as it was.
    scene->ChangeBackImage(record.image);
    scene->SetWallPaperSize(quint32(std::max(record.width, 0)), quint32(std::max(record.height, 0)));
    scene->SetMatchDesktopSize(record.matchDesktop);
    for (const SlotRecord& object : record.objects) ApplySlot(scene, object);
    return true;
}

bool XMLLoader::SaveTemplate(SceneGraph* scene, const QString& path)
{
    QString why;
    return ShownToUser(SaveTemplate(scene, path, &why), why, SaveFailure(path));
}

bool XMLLoader::SaveTemplate(SceneGraph* scene, const QString& path, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    if (!scene || path.isEmpty()) return false;
    QString reason;
    if (!WriteAtomically(path, TemplateToXml(scene), reason)) {
        why = SaveFailure(path) + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

XMLLoader::FileKind XMLLoader::ProbeFile(const QString& path, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    tinyxml2::XMLDocument doc;
    if (!ReadDocument(path, kMaxFileSize, doc, why)) return FileKind::Unreadable;
    if (doc.FirstChildElement("SceneGraph")) return FileKind::Scene;
    if (doc.FirstChildElement("TemplateSceneGraph")) return FileKind::Template;
    return FileKind::Other;
}
