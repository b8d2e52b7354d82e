// What is drawn under a page's objects (a colour fill, a gradient or a picture laid
// out in one of four ways) and the page size record: a size in pixels, millimetres
// or inches with a resolution, from which the page's pixel size follows.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/textureobject.h"

#include <QtCore/QString>
#include <QtGui/QRgb>

#include <deque>
#include <memory>

class QBrush;
class QPainter;

// A width and height as 32-bit reals.
struct SSizeF {
    float cx = 0.0f;
    float cy = 0.0f;
    constexpr bool operator==(const SSizeF&) const = default;
};

class KESTRUNE_EXPORT SCollagePageSize {
public:
    // Inches per millimetre, as a 32-bit real. Products with it are evaluated in double
    // and stored as 32-bit reals, as the page sizes of stored scenes were computed.
    static constexpr float k = 0.03937008f;
    enum Unit : int { Pixel = 0, Millimetre = 1, Inch = 2 };

    SCollagePageSize() = default;

    // The size in the page's unit, then the derived sizes.
    void SetSize(float width, float height);
    // A change of orientation swaps width and height in the unit.
    void SetLandscape(bool landscape);
    // A landscape pixel page named "Desktop Wallpaper"; the resolution stays.
    void SetWallpaperSize(int width, int height);
    // The size in unit converted into unit (0, 1 or 2; others are ignored). A conversion
    // to or from pixels needs a resolution above 0; without one nothing changes.
    void ConvertSizeUnit(int unit);
    // The pixel, millimetre and inch sizes from the size in unit, unit and resolution;
    // a resolution of 0 or less, or an unknown unit, leaves them as they are.
    void RefreshActualSize();
    // The millimetre size for unit 1, the inch size for unit 2, the pixel size otherwise.
    SSizeF GetSizeByUnit() const;
    // "px", "mm", "\"" for units 0, 1, 2; empty otherwise.
    QString GetPageUnitString() const;
    // "800 x 600 px", "148.5 x 210.0 mm", " 8.50\" x 11.00\" "; empty for other units.
    QString GetPageSizeInfoString() const;

    // Appends the thirteen predefined pages (again on every call).
    static void InitPredefinedPage();
    static void AddPredefinedPage(float width, float height, int resolution, int unit, const QString& description,
                                  int editWidth, int editHeight, bool landscape);
    static int GetPredefinedPageCount();
    // Null for an index out of range. Entries stay where they are while pages are added.
    static SCollagePageSize* GetPredefinedPage(int index);
    static std::deque<SCollagePageSize> s_PredefinedPageArray;

    SSizeF m_EditSize;    // the size an editor shows the page at; stored only
    SSizeF m_ActualSize;  // pixels; truncated, the scene's width and height
    SSizeF m_MMSize;
    SSizeF m_InchSize;
    bool m_bLandscape = false;  // a flag: width and height are not swapped by it
    SSizeF m_Size;              // in the page's unit ("ImageSizeX", "ImageSizeY")
    int m_iDPI = 300;           // until a page is chosen: a 0 x 0 pixel page at 300 dpi
    int m_iUnitType = Pixel;
    QString m_strDescription;
};

class KESTRUNE_EXPORT Background {
public:
    enum Kind : int { ColorFill = 0, Picture = 1 };
    enum Layout : int { Tiled = 0, Centered = 1, Stretched = 2, Filled = 3 };
    enum FillKind : int { Solid = 0, GradientTopToBottom = 1, GradientLeftToRight = 2 };

    Background();
    ~Background();
    Background(const Background& other);
    Background& operator=(const Background& other);

    // Values outside 0..2, 0..4 and 0..3 are ignored; the highest of each draws nothing.
    void SetType(int type);
    void SetImageType(int type);
    void SetColorFillType(int type);
    int GetType() const { return m_iType; }
    int GetImageType() const { return m_iImageType; }
    int GetColorFillType() const { return m_iColorFillType; }

    // Loads the picture (at full size) and its tile brush when the path differs from
    // the current one; the path is stored in any case. True when there is a picture.
    bool SetBitmap(const QString& path);
    const QString& GetImagePath() const { return m_strImagePath; }
    int GetImageWidth() const { return m_Texture.GetWidth(); }
    int GetImageHeight() const { return m_Texture.GetHeight(); }
    bool HasTileBrush() const { return m_pTileBrush != nullptr; }
    const TextureObject& GetTexture() const { return m_Texture; }

    float GetTextureBrushZoomFactor() const { return m_fTextureBrushZoomFactor; }
    void SetTextureBrushZoomFactor(float zoom) { m_fTextureBrushZoomFactor = zoom; }

    // Fill colours in and out as colour references; inside they are opaque ARGB.
    kestrune::ColorRef GetSolidColor() const { return kestrune::ArgbToColorRef(m_FillColor); }
    kestrune::ColorRef GetSolidColor2() const { return kestrune::ArgbToColorRef(m_FillColor2); }
    bool SetSolidColor(const kestrune::ColorRef& colour);
    bool SetSolidColor2(const kestrune::ColorRef& colour);

    SCollagePageSize& GetPageSize() { return m_PageSize; }
    const SCollagePageSize& GetPageSize() const { return m_PageSize; }
    void SetLandscape(bool landscape) { m_PageSize.SetLandscape(landscape); }
    void SetPredefinedPage(const SCollagePageSize& page) { m_PageSize = page; }
    // Kept for callers of the stored interface; the page size comes from the page record.
    void SetPredefinedSize(SSize /*size*/) {}

    // Draws the background into rect (the page's rectangle on the surface) at zoom.
    void Render(QPainter* surface, const SRect& rect, float zoom);

private:
    void MakeTileBrush();

    int m_iType = Picture;
    int m_iImageType = Tiled;
    int m_iColorFillType = Solid;
    SCollagePageSize m_PageSize;
    QRgb m_FillColor = qRgb(255, 255, 255);
    QRgb m_FillColor2 = qRgb(0, 0, 0);
    QString m_strImagePath;
    TextureObject m_Texture;
    std::unique_ptr<QBrush> m_pTileBrush;
    float m_fTextureBrushZoomFactor = 1.0f;
};
