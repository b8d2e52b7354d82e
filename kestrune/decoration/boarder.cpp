// Borders and frames: the three border kinds, the frame library and its description files.
#include "kestrune/decoration/boarder.h"

#include "base/fileops.h"
#include "kestrune/photo/photoobject.h"
#include "scene/softshadow.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/messagebox.h"
#include "kestrune/base/numeric.h"
#include "kestrune/base/stringconversion.h"
#include "kestrune/scene/textureobject.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSaveFile>
#include <QtGui/QPainter>

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

// Singleton pointer, allocated on first GetInstance and reset to null by StaticDestroy, after
// which a new manager rescans the frame folder.
BoarderManager* BoarderManager::m_pInstance = nullptr;

namespace {

// Sibling of a frame picture with another extension, or empty when there is no such
// regular file. Packs made where names ignore case pair "Foo.png" with "Foo.JPG", so the
// name is matched without regard to case when the exact one is missing.
QString Companion(const QString& picturePath, const QString& extension)
{
    // The picture's extension is swapped: "/f/Foo.png" with ".jpg" gives "/f/Foo.jpg", which is
    // returned at once when it is a regular file.
    const QString path = ExtractExtension(picturePath) + extension;
    if (QFileInfo(path).isFile()) return path;
    const QFileInfo wanted(path);
    const QDir folder = wanted.dir();
    // Hidden files count too; the list is sorted by name, so when several spellings match, the
    // first in name order is taken.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(wanted.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(name);
    }
    // Empty tells the caller that the frame has no sibling of that kind.
    return QString();
}

// ---- description files ------------------------------------------------------------

// Description files are a few hundred bytes; anything this large is not one.
constexpr qint64 kMaxXmlFileSize = 16 * 1024 * 1024;

void ReportLoadFailure(const QString& path)
{
    // The path is an argument of the message, never part of its format.
    kestrune::ShowMessageBox(QStringLiteral("Load XML file %1 failed").arg(path));
}

bool ParseXmlFile(const QString& path, tinyxml2::XMLDocument& doc)
{
    QByteArray data;
    kestrune::platform::SystemError error;
    // Any outcome but Read, including a file over the size limit, fails the parse; the error
    // detail is dropped here and the caller reports the path.
    if (kestrune::platform::ReadWholeFile(path, kMaxXmlFileSize, data, error) != kestrune::platform::ReadOutcome::Read) {
        return false;
    }
    // The length is passed, so the buffer needs no terminating zero.
    return doc.Parse(data.constData(), size_t(data.size())) == tinyxml2::XML_SUCCESS;
}

// An integer attribute read as the C library's atoi reads it; nullopt when it is absent.
std::optional<int> IntAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    if (!text) return std::nullopt;
    return kestrune::ParseInt(kestrune::FromAnsi(text));
}

QString StringAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? kestrune::FromAnsi(text) : QString();
}

QString StoredToLocal(QString name)
{
#ifndef Q_OS_WIN
    // Files written on Windows name their pictures "data\x.png".
    name.replace(u'\\', u'/');
#endif
    return name;
}

} // namespace

// ---- SBoarder, SColorBoarder ------------------------------------------------------

SBoarder::~SBoarder() = default;

void SBoarder::Apply(TextureObject*) {}

void SBoarder::Apply(SPhotoObject* photo)
{
    // The photo form forwards to the texture form, so a border kind overrides only that one; a
    // null photo is ignored.
    if (photo) Apply(&photo->GetTexture());
}

SColorBoarder::~SColorBoarder() = default;

void SColorBoarder::Render(QPainter* dc, const SRect& rect)
{
    // A shadow 10 pixels deep, from half darkness at the edge.
    kestrune::DrawSoftShadow(dc, rect, 10, QColor(0, 0, 0, 128));
}

void SColorBoarder::RenderGdiPlus(QPainter* graphics, const SRect& rect)
{
    if (!graphics || rect.IsRectEmpty()) return;
    // The whole rect is filled with the one colour, converted by ColorRefToArgb from the stored
    // value.
    graphics->fillRect(rect.ToQRect(), QColor::fromRgb(kestrune::ColorRefToArgb(m_crColor)));
}

// ---- SComplexBoarder --------------------------------------------------------------

SComplexBoarder::SComplexBoarder(const QString& name, const QString& imagePath, const QString& maskPath,
                                 const QString& descriptionPath)
    : SBoarder(name, 0), m_strMaskPath(maskPath), m_strImagePath(imagePath)
{
    // Without a description the margins keep their initial values; a description that fails to
    // load shows a message box and leaves them as they are.
    if (!descriptionPath.isEmpty()) kestrune::LoadComplexBoarder(this, descriptionPath);
}

SComplexBoarder::~SComplexBoarder() = default;

void SComplexBoarder::UpdateTexture()
{
    // Cleared first so a failed decode leaves a null texture, which RenderGdiPlus then skips.
    m_texture = QImage();
    const kestrune::DecodeResult decoded = kestrune::DecodeImageFile(m_strImagePath);
    if (!decoded.ok()) {
        KTRACE() << "==>Frame picture not loaded: " << decoded.error;
        return;
    }
    m_texture = TextureObject::ScaleBitmap(decoded.image, decoded.image.width(), decoded.image.height());
}

void SComplexBoarder::RenderGdiPlus(QPainter* graphics, const SRect& rect)
{
    if (!graphics || rect.IsRectEmpty()) return;
    // Decoded only when NeedUpdateTexture asks for it, so later draws reuse the texture.
    if (NeedUpdateTexture()) UpdateTexture();
    if (m_texture.isNull()) return;
    graphics->save();
    graphics->setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole frame picture is stretched to the rect with smooth scaling; save and restore keep
    // that hint from staying on the caller's painter.
    graphics->drawImage(rect.ToQRect(), m_texture);
    graphics->restore();
}

void SComplexBoarder::Render(QPainter*, const SRect&) {}

void SComplexBoarder::Apply(TextureObject* texture)
{
    if (!texture) return;
    // The mask is decoded once and cached; a failed decode leaves it null, so the next Apply tries
    // the file again.
    if (m_maskBitmap.isNull() && !m_strMaskPath.isEmpty()) {
        kestrune::DecodeResult decoded = kestrune::DecodeImageFile(m_strMaskPath);
        if (decoded.ok()) m_maskBitmap = std::move(decoded.image);
        else KTRACE() << "==>Frame mask not loaded: " << decoded.error;
    }
    if (!m_maskBitmap.isNull()) texture->SetAlphaFromBitmap(m_maskBitmap);
}

bool SComplexBoarder::GetPhotoWindow(const SRect& rect, SRect& window)
{
    // The picture must be decoded to know the size the margins are measured against.
    if (NeedUpdateTexture()) UpdateTexture();
    const int w = GetBoarderImageWidth();
    const int h = GetBoarderImageHeight();
    // A picture that could not be decoded has no size to scale the margins by.
    if (w <= 0 || h <= 0) return false;
    // Margins are in picture pixels and scale with the rect: a 400 x 300 picture drawn at 800 x
    // 600 gives sx = 2, so MarginLeft 40 insets the window by 80.
    const double sx = double(rect.Width()) / w;
    const double sy = double(rect.Height()) / h;
    using kestrune::ToInt;
    using kestrune::detail::SaturateToInt;
    // Sums are taken in 64 bits and saturated, so a rect near the int limits with large margins
    // cannot overflow.
    const SRect r(SaturateToInt(std::int64_t(rect.left) + ToInt(MarginLeft * sx)),
                  SaturateToInt(std::int64_t(rect.top) + ToInt(MarginTop * sy)),
                  SaturateToInt(std::int64_t(rect.right) - ToInt(MarginRight * sx)),
                  SaturateToInt(std::int64_t(rect.bottom) - ToInt(MarginBottom * sy)));
    // Margins that meet or cross leave an empty window; the function then fails and leaves window
    // unchanged.
    if (r.IsRectEmpty()) return false;
    window = r;
    return true;
}

// ---- SFrameBoarder ----------------------------------------------------------------

SFrameBoarder::SFrameBoarder(const QString& name, const QString&, const QString&) : SBoarder(name, 40) {}

SFrameBoarder::~SFrameBoarder() = default;

// Cells form a 3 x 3 grid in row order: corners 0, 2, 6, 8 take their picture's size, edges span
// between the neighbouring corners, and the centre 4 is inset by the four spaces instead. For rc
// 0,0,100,100 with pictures 0 and 2 ten and twelve wide, cell 1 runs from x 10 to 88.
SRect SFrameBoarder::GetCellRect(int index, const SRect& rc) const
{
    // The spaces come from description files as any int: the sums are taken in 64 bits
    // and brought back into range.
    auto w = [this](int i) { return qint64(m_images[size_t(i)].Width()); };
    auto h = [this](int i) { return qint64(m_images[size_t(i)].Height()); };
    const qint64 L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    auto cell = [](qint64 l, qint64 t, qint64 r, qint64 b) {
        // A sum that left int range lands on INT_MIN or INT_MAX rather than wrapping.
        auto fit = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
        return SRect(fit(l), fit(t), fit(r), fit(b));
    };
    switch (index) {
    case 0: return cell(L, T, L + w(0), T + h(0));
    case 1: return cell(L + w(0), T, R - w(2), T + h(1));
    case 2: return cell(R - w(2), T, R, T + h(2));
    case 3: return cell(L, T + h(0), L + w(3), B - h(6));
    case 4: return cell(L + Space2, T + Space0, R - Space3, B - Space1);
    case 5: return cell(R - w(5), T + h(2), R, B - h(8));
    case 6: return cell(L, B - h(6), L + w(6), B);
    case 7: return cell(L + w(6), B - h(7), R - w(8), B);
    case 8: return cell(R - w(8), B - h(8), R, B);
    // An index outside 0..8 gives an empty rect.
    default: return {};
    }
}

void SFrameBoarder::Render(QPainter* dc, const SRect& rect)
{
    if (!dc || rect.IsRectEmpty()) return;
    // Each of the kPieces pieces is drawn on every call, into the cell of its own index.
    for (int i = 0; i < kPieces; ++i) m_images[size_t(i)].Draw(dc, GetCellRect(i, rect));
}

void SFrameBoarder::RenderGdiPlus(QPainter*, const SRect&) {}

bool SFrameBoarder::LoadImages()
{
    // Every piece is tried even after one fails; the result is true only when each name was set
    // and loaded.
    bool all = true;
    for (int i = 0; i < kPieces; ++i) {
        kestrune::KImage& image = m_images[size_t(i)];
        // Destroyed first so a piece that fails to load is left empty rather than keeping the
        // previous picture.
        image.Destroy();
        const QString& name = m_strImageFiles[size_t(i)];
        // Names are resolved against the module folder.
        if (name.isEmpty() || !image.Load(ModulePathStrcat(StoredToLocal(name)))) all = false;
    }
    return all;
}

QString SFrameBoarder::GetImageFileName(int index) const
{
    // An index out of range gives an empty name, and SetImageFileName below ignores it.
    return index >= 0 && index < kPieces ? m_strImageFiles[size_t(index)] : QString();
}

void SFrameBoarder::SetImageFileName(int index, const QString& name)
{
    if (index >= 0 && index < kPieces) m_strImageFiles[size_t(index)] = name;
}

const kestrune::KImage* SFrameBoarder::GetImage(int index) const
{
    return index >= 0 && index < kPieces ? &m_images[size_t(index)] : nullptr;
}

// ---- description files ------------------------------------------------------------

namespace kestrune {

bool LoadComplexBoarder(SComplexBoarder* boarder, const QString& path)
{
    if (!boarder) return false;
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = nullptr;
    std::optional<int> m[4];
    // Only a root element named ComplexBoarder is read; a missing file, a file over the limit or
    // bad XML leaves root null.
    if (ParseXmlFile(path, doc)) root = doc.FirstChildElement("ComplexBoarder");
    if (root) {
        m[0] = IntAttribute(root, "MarginLeft");
        m[1] = IntAttribute(root, "MarginRight");
        m[2] = IntAttribute(root, "MarginTop");
        m[3] = IntAttribute(root, "MarginBottom");
    }
    // All four margins must be present; otherwise the box is shown and the border is left
    // unchanged.
    if (!root || !m[0] || !m[1] || !m[2] || !m[3]) {
        ReportLoadFailure(path);
        return false;
    }
    boarder->MarginLeft = *m[0];
    boarder->MarginRight = *m[1];
    boarder->MarginTop = *m[2];
    boarder->MarginBottom = *m[3];
    return true;
}

bool LoadFrameBoarder(SFrameBoarder* boarder, const QString& path)
{
    if (!boarder) return false;
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = nullptr;
    std::optional<int> space[4];
    if (ParseXmlFile(path, doc)) root = doc.FirstChildElement("FrameBoarder");
    if (root) {
        // Attribute names Space0 to Space3 are built from the index.
        for (int i = 0; i < 4; ++i) space[i] = IntAttribute(root, QByteArray("Space" + QByteArray::number(i)).constData());
    }
    if (!root || !space[0] || !space[1] || !space[2] || !space[3]) {
        ReportLoadFailure(path);
        return false;
    }
    // Image names are optional here: an absent attribute stores an empty name, which makes
    // LoadImages return false later.
    for (int i = 0; i < SFrameBoarder::kPieces; ++i)
        boarder->SetImageFileName(i, StringAttribute(root, QByteArray("Image" + QByteArray::number(i)).constData()));
    // Per GetCellRect, Space0 insets the centre from the top, Space1 from the bottom, Space2 from
    // the left and Space3 from the right.
    boarder->Space0 = *space[0];
    boarder->Space1 = *space[1];
    boarder->Space2 = *space[2];
    boarder->Space3 = *space[3];
    return true;
}

bool SaveFrameBoarder(const SFrameBoarder* boarder, const QString& path)
{
    if (!boarder || path.isEmpty()) return false;
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\""));
    tinyxml2::XMLElement* root = doc.NewElement("FrameBoarder");
    // Names are written through ToAnsi, the counterpart of the FromAnsi used when reading.
    root->SetAttribute("Name", ToAnsi(boarder->GetName()).constData());
    for (int i = 0; i < SFrameBoarder::kPieces; ++i) {
        root->SetAttribute(QByteArray("Image" + QByteArray::number(i)).constData(),
                           ToAnsi(boarder->GetImageFileName(i)).constData());
    }
    const int spaces[4] = {boarder->Space0, boarder->Space1, boarder->Space2, boarder->Space3};
    // Spaces are written as integers, so LoadFrameBoarder reads back the same values.
    for (int i = 0; i < 4; ++i) root->SetAttribute(QByteArray("Space" + QByteArray::number(i)).constData(), spaces[i]);
    doc.InsertEndChild(root);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the terminating zero.
    const QByteArray text(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    // QSaveFile writes to a temporary file and replaces the target only on commit; any failed step
    // returns before that, so the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
    return file.flush() && file.commit();
}

} // namespace kestrune

// ---- BoarderManager ---------------------------------------------------------------

void BoarderManager::StaticCreate()
{
    // Only the first call allocates; the constructor scans the frame folder.
    if (!m_pInstance) m_pInstance = new BoarderManager;
}

BoarderManager* BoarderManager::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void BoarderManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

BoarderManager::BoarderManager()
{
    Init();
}

BoarderManager::~BoarderManager()
{
    Teminate();
}

void BoarderManager::Init()
{
    // Cleared first so Init can run again; categories exist before the scan so each frame found
    // can be filed.
    Teminate();
    CreateAllCategory();
    SearchFile(ModulePathStrcat(QStringLiteral("frame")), QStringLiteral("other"));
    KTRACE() << "==>Frames found: " << GetComplexBoarderCount();
}

void BoarderManager::Teminate()
{
    // Categories go first: they hold raw pointers into the frames freed next.
    m_categories.Clear();
    m_complexBoarders.clear();
    m_colorBoarders.clear();
}

void BoarderManager::SearchFile(const QString& folder, const QString& category)
{
    kestrune::WalkResourceFolder(folder, category, [this](const QFileInfo& info, const QString& path, const QString& cat) {
        // Only files whose extension FindType maps to 4 are frame pictures; the mask and
        // description are looked up as .jpg and .frm siblings and may be empty.
        if (FindType(FindExtension(info.fileName()).toLower()) != 4) return;
        AddComplexBoarder(ExtractExtension(info.fileName()), path, Companion(path, QStringLiteral(".jpg")),
                          Companion(path, QStringLiteral(".frm")), cat);
    });
}

void BoarderManager::RefreshComplexBoarderList()
{
    // Only the top level of this folder is read, and only .png names.
    const QString folder = ModulePathStrcat(QStringLiteral("frames"));
    const QFileInfoList entries =
        QDir(folder, QStringLiteral("*.png"), QDir::Unsorted, QDir::Files | QDir::Hidden).entryInfoList();
    QStringList titles;
    QHash<QString, QStringList> paths;
    for (const QFileInfo& info : entries) {
        if (!info.isFile() || FindType(FindExtension(info.fileName()).toLower()) == 0) continue;
        const QString title = ExtractExtension(info.fileName());
        titles.append(title);
        // Paths are grouped by title, so two files with the same title keep both paths.
        paths[title].append(kestrune::JoinResourcePath(folder, info.fileName()));
    }
    QString scratch;
    // The listing is unsorted, so titles are sorted to add frames in title order; an empty list
    // passes the range 0 to -1.
    QuickSortString(titles, 0, int(titles.size()) - 1, scratch);
    for (const QString& title : titles) {
        QStringList& candidates = paths[title];
        if (candidates.isEmpty()) continue;
        // A title that occurs twice takes a different path each time, but AddComplexBoarder keeps
        // only the first under that name.
        const QString path = candidates.takeFirst();
        AddComplexBoarder(title, path, Companion(path, QStringLiteral(".jpg")), Companion(path, QStringLiteral(".frm")),
                          QStringLiteral("other"));
    }
}

bool BoarderManager::AddBoarder(const QString& name, const QString& path, int width)
{
    // The path is checked but not stored; colour borders are not filed into any category.
    if (name.isEmpty() || path.isEmpty() || GetBoarder(name)) return false;
    m_colorBoarders.push_back(std::make_unique<SColorBoarder>(name, width));
    return true;
}

bool BoarderManager::AddComplexBoarder(const QString& name, const QString& imagePath, const QString& maskPath,
                                       const QString& descriptionPath, const QString& category)
{
    if (name.isEmpty() || imagePath.isEmpty() || GetComplexBoarder(name)) return false;
    // Constructing the border loads its description at once.
    m_complexBoarders.push_back(std::make_unique<SComplexBoarder>(name, imagePath, maskPath, descriptionPath));
    AddCategory(m_complexBoarders.back().get(), category);
    return true;
}

void BoarderManager::AddCategory(SComplexBoarder* boarder, const QString& category)
{
    m_categories.File(boarder, category);
}

void BoarderManager::CreateAllCategory()
{
    m_categories.CreateAll();
}

SBoarder* BoarderManager::GetBoarder(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    // Only colour borders are searched; frames have their own lookup below.
    for (const auto& b : m_colorBoarders)
        if (kestrune::SameResourceName(b->GetName(), name)) return b.get();
    return nullptr;
}

SComplexBoarder* BoarderManager::GetComplexBoarder(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    for (const auto& b : m_complexBoarders)
        if (kestrune::SameResourceName(b->GetName(), name)) return b.get();
    return nullptr;
}

SComplexBoarder* BoarderManager::GetComplexBoarder(int index) const
{
    // Out-of-range indices give null.
    if (index < 0 || index >= GetComplexBoarderCount()) return nullptr;
    return m_complexBoarders[size_t(index)].get();
}

int BoarderManager::GetComplexBoarderCount() const
{
    return int(m_complexBoarders.size());
}

int BoarderManager::GetCategoryCount() const
{
    return m_categories.Count();
}

QString BoarderManager::GetBoarderCategoryName(int index) const
{
    return m_categories.Name(index);
}


int BoarderManager::GetCateoryBoarderCount(const QString& category) const
{
    return m_categories.MemberCount(category);
}

SComplexBoarder* BoarderManager::GetBoarderByCategory(const QString& category, int index) const
{
    return m_categories.Member(category, index);
}
