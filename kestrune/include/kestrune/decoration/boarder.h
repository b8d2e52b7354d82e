// Borders and frames: the frame library under the program folder, in which a photo finds
// its frame by name, and the three kinds of border: a frame picture with margins and an
// optional shaping mask, a plain colour band, and a frame built from nine pictures.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/decoration/resourcecategories.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/base/rect.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class SPhotoObject;
class TextureObject;

// The abstract border. Names are kept whole and compared without regard to case.
class KESTRUNE_EXPORT SBoarder {
public:
    SBoarder() = default;
    explicit SBoarder(const QString& name, int width = 0) : m_iWidth(width), m_strName(name) {}
    virtual ~SBoarder();
    SBoarder(const SBoarder&) = delete;
    SBoarder& operator=(const SBoarder&) = delete;

    // Both draw the border over rect; they take the same surface here (the device-context
    // path and the smooth path of the original design).
    virtual void Render(QPainter* dc, const SRect& rect) = 0;
    virtual void RenderGdiPlus(QPainter* graphics, const SRect& rect) = 0;
    // Lets the border shape a picture (a photo's texture); the base does nothing.
    virtual void Apply(TextureObject* texture);
    // The same for a photo's picture; nothing for null.
    void Apply(SPhotoObject* photo);
    virtual void UpdateTexture() {}
    virtual bool NeedUpdateTexture() const { return false; }
    virtual int GetBoarderImageWidth() const { return 0; }
    virtual int GetBoarderImageHeight() const { return 0; }

    int GetWidth() const { return m_iWidth; }
    const QString& GetName() const { return m_strName; }

    // The window in the frame picture through which the photo shows, in its pixels.
    int MarginLeft = 0;
    int MarginRight = 0;
    int MarginTop = 0;
    int MarginBottom = 0;

protected:
    int m_iWidth = 0;
    QString m_strName;
};

// A plain band of colour, made only by BoarderManager::AddBoarder.
class KESTRUNE_EXPORT SColorBoarder : public SBoarder {
public:
    SColorBoarder(const QString& name, int width) : SBoarder(name, width) {}
    ~SColorBoarder() override;

    // A soft drop shadow, 10 pixels deep, to the right of and below rect.
    void Render(QPainter* dc, const SRect& rect) override;
    // Fills rect with the colour.
    void RenderGdiPlus(QPainter* graphics, const SRect& rect) override;

    kestrune::ColorRef GetColor() const { return m_crColor; }
    void SetColor(kestrune::ColorRef colour) { m_crColor = colour; }

private:
    kestrune::ColorRef m_crColor = kestrune::MakeColorRef(220, 220, 220);
};

// The kind found on disk: a frame picture drawn over the photo, an optional mask picture
// that shapes the photo's edges, and margins from an optional ".frm" description.
class KESTRUNE_EXPORT SComplexBoarder : public SBoarder {
public:
    // Reads the margins from the description when its path is not empty; a description
    // that can't be read is reported and leaves the margins at 0.
    SComplexBoarder(const QString& name, const QString& imagePath, const QString& maskPath,
                    const QString& descriptionPath);
    ~SComplexBoarder() override;

    bool NeedUpdateTexture() const override { return m_texture.isNull(); }
    // Decodes the frame picture into the texture; a picture that can't be decoded leaves
    // the texture empty (size 0), and nothing is drawn from it.
    void UpdateTexture() override;
    int GetBoarderImageWidth() const override { return m_texture.width(); }
    int GetBoarderImageHeight() const override { return m_texture.height(); }
    // Draws the texture stretched over rect (making it first when needed).
    void RenderGdiPlus(QPainter* graphics, const SRect& rect) override;
    void Render(QPainter* dc, const SRect& rect) override;
    // Lays the mask over the texture's scaled bitmap as its alpha (the mask is decoded on
    // first use); without a mask, or with one that can't be decoded, nothing changes.
    void Apply(TextureObject* texture) override;
    using SBoarder::Apply;

    // The window for a photo drawn in rect: each margin scaled by rect's size over the
    // picture's, truncated toward zero. False (window untouched) while the picture has no
    // size or when the margins leave no window.
    bool GetPhotoWindow(const SRect& rect, SRect& window);

    const QString& GetImagePath() const { return m_strImagePath; }
    const QString& GetMaskPath() const { return m_strMaskPath; }
    const QImage* GetTexture() const { return m_texture.isNull() ? nullptr : &m_texture; }
    const QImage* GetMaskBitmap() const { return m_maskBitmap.isNull() ? nullptr : &m_maskBitmap; }

private:
    QImage m_texture;
    QImage m_maskBitmap;
    QString m_strMaskPath;
    QString m_strImagePath;
};

// A frame of nine pictures (0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right,
// 6 bottom-left, 7 bottom, 8 bottom-right), described by an XML file.
class KESTRUNE_EXPORT SFrameBoarder : public SBoarder {
public:
    static constexpr int kPieces = 9;

    // The two further arguments of the original interface are accepted and not used.
    explicit SFrameBoarder(const QString& name, const QString& unused1 = {}, const QString& unused2 = {});
    ~SFrameBoarder() override;

    // Draws the nine pictures, each stretched into its cell; nothing for an empty rect.
    // A picture without size gives its neighbours nothing to leave room for.
    void Render(QPainter* dc, const SRect& rect) override;
    void RenderGdiPlus(QPainter* graphics, const SRect& rect) override;

    // Loads picture i from the program folder joined with file name i; true when all
    // nine could be decoded. A picture that can't be is left empty.
    bool LoadImages();
    // The cell of picture index for rect, by the layout of the nine pieces.
    SRect GetCellRect(int index, const SRect& rect) const;

    QString GetImageFileName(int index) const;
    void SetImageFileName(int index, const QString& name);
    const kestrune::KImage* GetImage(int index) const;

    // Insets of the centre picture from the top, bottom, left and right edges.
    int Space0 = 10;
    int Space1 = 10;
    int Space2 = 10;
    int Space3 = 10;

private:
    std::array<kestrune::KImage, kPieces> m_images;
    std::array<QString, kPieces> m_strImageFiles;
};

// The frame library: every frame found under "frame" in the program folder, in categories
// named after the folders that hold them ("other" for the frame folder itself); category
// 0, "all", lists every frame. Colour borders live beside them, added by callers.
class KESTRUNE_EXPORT BoarderManager {
public:
    static BoarderManager* m_pInstance;
    static void StaticCreate();
    static BoarderManager* GetInstance();
    static void StaticDestroy();

    BoarderManager();  // scans the disk (Init)
    ~BoarderManager();
    BoarderManager(const BoarderManager&) = delete;
    BoarderManager& operator=(const BoarderManager&) = delete;

    // Rebuilds the library from the "frame" folder, starting from empty.
    void Init();
    void Teminate();
    // Adds the frames in folder and its sub-folders (symbolic links to folders are not
    // followed); entries are met in name order, without regard to case.
    void SearchFile(const QString& folder, const QString& category);
    // Adds the frames of the flat folder "frames", in title order, under "other".
    void RefreshComplexBoarderList();

    // False for an empty name or path, or a colour border of that name.
    bool AddBoarder(const QString& name, const QString& path, int width);
    // False for an empty name or picture path, or a frame of that name.
    bool AddComplexBoarder(const QString& name, const QString& imagePath, const QString& maskPath,
                           const QString& descriptionPath, const QString& category);
    void AddCategory(SComplexBoarder* boarder, const QString& category);
    void CreateAllCategory();

    // Look-ups answer null (or 0) for an empty name, an unknown one, or an index out of range.
    SBoarder* GetBoarder(const QString& name) const;
    SComplexBoarder* GetComplexBoarder(const QString& name) const;
    SComplexBoarder* GetComplexBoarder(int index) const;
    int GetComplexBoarderCount() const;
    int GetCategoryCount() const;
    QString GetBoarderCategoryName(int index) const;
    int GetCateoryBoarderCount(const QString& category) const;
    SComplexBoarder* GetBoarderByCategory(const QString& category, int index) const;

private:
    std::vector<std::unique_ptr<SBoarder>> m_colorBoarders;
    std::vector<std::unique_ptr<SComplexBoarder>> m_complexBoarders;
    kestrune::ResourceCategories<SComplexBoarder> m_categories;
};

namespace kestrune {

// The frame description files (the frame part of the XML loader). A file that can't be
// read or parsed, or lacks its root element or a required attribute, is reported as
// "Load XML file <path> failed" in a message box and gives false, the border unchanged.

// ".frm": root "ComplexBoarder" with the four integer margins, all required.
KESTRUNE_EXPORT bool LoadComplexBoarder(SComplexBoarder* boarder, const QString& path);
// Nine-piece file: root "FrameBoarder"; "Image0".."Image8" (absent ones read as empty)
// and "Space0".."Space3" (required).
KESTRUNE_EXPORT bool LoadFrameBoarder(SFrameBoarder* boarder, const QString& path);
// Writes the declaration and the root with "Name", the nine file names and the four spaces;
// the file is replaced atomically. True when it was written.
KESTRUNE_EXPORT bool SaveFrameBoarder(const SFrameBoarder* boarder, const QString& path);

} // namespace kestrune
