// The template library: a walk over the program folder's "templates", reading each
// document's page and photo slots straight from its XML.
#include "kestrune/documents/templatelibrary.h"

#include "base/fileops.h"
#include "documents/xmlfields.h"

#include "kestrune/base/utility.h"
#include "kestrune/decoration/resourcecategories.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/scene/background.h"

namespace kestrune {

namespace {

using namespace kestrune::documents;

// A resource folder holds previews and notes beside the documents: only a file that
// opens like XML (after a byte-order mark and white space) is worth reading whole.
bool LooksLikeXml(const QString& path)
{
    // Only the first 256 bytes are read. A file that is missing or can't be read counts as not
    // XML, so the walk passes over it without listing it as skipped.
    QByteArray start;
    platform::SystemError error;
    if (platform::ReadFileStart(path, 256, start, error, nullptr) != platform::ReadOutcome::Read) return false;
    // These three bytes are the UTF-8 byte-order mark. After it and any leading white space, for
    // example "  <SceneGraph", the first character must be '<'.
    if (start.startsWith("\xEF\xBB\xBF")) start.remove(0, 3);
    return start.trimmed().startsWith('<');
}

// The photo slots of a root's objects, walked as the readers walk them: from the first
// element of that name through every following sibling.
bool ReadSlots(const tinyxml2::XMLElement* root, const char* firstName, TemplateInfo& info, QString& why)
{
    // Siblings after the first match are taken whatever their element name. Only those whose Type
    // attribute is 0 become slots.
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(firstName); e; e = e->NextSiblingElement()) {
        Attributes o(e);
        // Has comes first so that an object without Type is passed over. Reading Int directly
        // would record Type as missing and fail the whole file.
        if (!o.Has("Type") || o.Int("Type") != 0) continue;
        const SRect box = o.Box();
        if (!o.Complete()) {
            why = o.Fault();
            return false;
        }
        // The check comes before appending, so the list stops at kMaxObjects and the next type-0
        // object fails the file.
        if (info.photoSlots.size() >= XMLLoader::kMaxObjects) {
            why = QStringLiteral("more than %1 objects").arg(XMLLoader::kMaxObjects);
            return false;
        }
        info.photoSlots.append(box);
    }
    return true;
}

bool ReadScenePage(const tinyxml2::XMLElement* root, TemplateInfo& info, QString& why)
{
    Attributes a(root);
    SCollagePageSize page;
    page.m_Size = {a.Real("ImageSizeX"), a.Real("ImageSizeY")};
    page.m_iDPI = a.Int("BackDPI");
    page.m_iUnitType = a.Int("BackUnitType");
    if (!a.Complete()) {
        why = a.Fault();
        return false;
    }
    // The sizes the scene file's reader derives, from nothing left over.
    page.m_ActualSize = SSizeF();
    page.RefreshActualSize();
    // The reported page size is the refreshed actual size passed through ToInt, not the raw
    // ImageSizeX and ImageSizeY.
    info.pageSize = QSize(ToInt(page.m_ActualSize.cx), ToInt(page.m_ActualSize.cy));
    return ReadSlots(root, "SceneObject", info, why);
}

bool ReadTemplatePage(const tinyxml2::XMLElement* root, TemplateInfo& info, QString& why)
{
    Attributes a(root);
    // Negative sizes clamp to zero: ImageSizeX="-40" gives a width of 0.
    info.pageSize = QSize(std::max(a.Int("ImageSizeX"), 0), std::max(a.Int("ImageSizeY"), 0));
    if (!a.Complete()) {
        why = a.Fault();
        return false;
    }
    return ReadSlots(root, "TemplateSceneObject", info, why);
}

} // namespace

bool ReadTemplateInfo(const QString& path, TemplateInfo& info, QString* error)
{
    QString ignored;
    // Helpers write their reason through this reference, so a null error still lets them run and
    // the reason is simply dropped.
    QString& why = error ? *error : ignored;
    why.clear();
    // The reset keeps slots and size from an earlier call out of a reused info. The name is the
    // complete base name, so "frame.v2.xml" gives "frame.v2".
    info = TemplateInfo();
    info.path = path;
    info.name = QFileInfo(path).completeBaseName();
    tinyxml2::XMLDocument doc;
    if (!ReadDocument(path, XMLLoader::kMaxFileSize, doc, why)) return false;
    // The root element is matched by name, scene file first. A document whose top-level element is
    // neither gets its own reason.
    if (const tinyxml2::XMLElement* scene = doc.FirstChildElement("SceneGraph")) {
        info.format = TemplateInfo::Format::SceneFile;
        return ReadScenePage(scene, info, why);
    }
    if (const tinyxml2::XMLElement* page = doc.FirstChildElement("TemplateSceneGraph")) {
        info.format = TemplateInfo::Format::TemplateFile;
        return ReadTemplatePage(page, info, why);
    }
    why = QStringLiteral("neither a scene file nor a template file");
    return false;
}

QString TemplateLibrary::DefaultFolder()
{
    return ModulePathStrcat(QStringLiteral("templates"));
}

void TemplateLibrary::Load(const QString& folder)
{
    m_templates.clear();
    m_skipped.clear();
    WalkResourceFolder(folder, QStringLiteral("other"), [this](const QFileInfo&, const QString& path, const QString& category) {
        // Files that don't open like XML are dropped silently. Only XML files that fail to read
        // land in m_skipped, as "path: reason".
        if (!LooksLikeXml(path)) return;
        TemplateInfo info;
        QString why;
        if (!ReadTemplateInfo(path, info, &why)) {
            m_skipped << path + QStringLiteral(": ") + why;
            return;
        }
        info.category = category;
        m_templates.append(std::move(info));
    });
}

const TemplateInfo* TemplateLibrary::At(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return &m_templates[index];
}

const TemplateInfo* TemplateLibrary::Find(const QString& name, const QString& category) const
{
    // An empty category or "all" matches any category. Otherwise both name and category must match
    // under SameResourceName, and the first hit in load order wins.
    const bool any = category.isEmpty() || SameResourceName(category, QStringLiteral("all"));
    for (const TemplateInfo& t : m_templates)
        if (SameResourceName(t.name, name) && (any || SameResourceName(t.category, category))) return &t;
    return nullptr;
}

QStringList TemplateLibrary::Categories() const
{
    // "all" always leads. Each further category appears once, in load order, so a template whose
    // category matches "all" adds nothing.
    QStringList names{QStringLiteral("all")};
    for (const TemplateInfo& t : m_templates) {
        bool known = false;
        for (const QString& n : names) known = known || SameResourceName(n, t.category);
        if (!known) names << t.category;
    }
    return names;
}

} // namespace kestrune
