// The editing preferences: initial values, and the "General" section of the
// preferences file. Keys are read and written in one fixed order; an absent key
// takes its own default, which for many keys is not the initial value.
#include "kestrune/documents/preferences.h"

#include "kestrune/scene/background.h"
#include "kestrune/base/ini.h"
#include "kestrune/base/utility.h"

namespace {

QString NativePath(const char16_t* path)
{
    QString p = QString::fromUtf16(path);
    p.replace(u'\\', kestrune::NativeSeparator());
    return p;
}

const QString kSection = QStringLiteral("General");

} // namespace

// Load replaces this with the stored string, whose default is empty, so a preferences file without
// "DefaultBackGndImage" leaves an empty path rather than this tile.
QString Preferences::m_strDefaultBackGndImage = NativePath(u"background\\Tile_01.gif");
QString Preferences::m_strLastPath;
// Starts at 1024 x 768, but Load reads an absent "BKWidth" or "BKHeight" as 0, so these values
// only hold until Load runs.
quint32 Preferences::m_dwBKWidth = 1024;
quint32 Preferences::m_dwBKHeight = 768;
bool Preferences::m_bMatchDesktopSize = true;
bool Preferences::m_bKeepRatioWhenResize = true;
bool Preferences::m_bAutoCropPhoto = true;
bool Preferences::m_bAutoAdjustLayer = true;
// Starts at 1.0, but an absent "ViewRatio" loads as 0.0.
float Preferences::m_fViewRatio = 1.0f;
quint32 Preferences::m_dwZoomMode = 1;
bool Preferences::m_bSmoothMode = false;
bool Preferences::m_bAutoAlignPhoto = false;
bool Preferences::m_bNormalResizeWhenNoRotation = false;
bool Preferences::m_bSetDefaultShadowSwitch = true;
bool Preferences::m_bDefaultEnableShadow = true;
// Held as one packed colour; Save splits it into three channel keys, and Load rebuilds it from
// them with MakeColorRef, each absent channel counting as 0.
kestrune::ColorRef Preferences::m_DefaultShadowColor = 0;
// The four shadow numbers start at the same values that Load falls back to, so shadows look the
// same with or without a file.
int Preferences::m_iDefaultShadowAlpha = 37;
int Preferences::m_iDefaultShadowSmooth = 5;
int Preferences::m_iDefaultShadowOffsetX = 12;
int Preferences::m_iDefaultShadowOffsetY = 12;
bool Preferences::m_bDefaultEnableBoarder = true;
QString Preferences::m_strDefaultBoarderName = QStringLiteral("SZ078_L");
bool Preferences::m_bAutoResizeLargePhoto = true;
// Starts at 1024 in each direction, while Load falls back to 800 in each direction when the keys
// are absent.
int Preferences::m_iAutoResizeLargePhoto_Width = 1024;
int Preferences::m_iAutoResizeLargePhoto_Height = 1024;
bool Preferences::m_bAutoResizeLargeThumbnail = true;
QString Preferences::m_strMaskCategory = QStringLiteral("all");
QString Preferences::m_strClipartCategory = QStringLiteral("all");
QString Preferences::m_strFrameCategory = QStringLiteral("all");
// The background members are copied into a Background by ConstructBackground and back by
// FromBackground, and saved under keys whose names differ from these members.
int Preferences::m_BackgroundType = 0;
int Preferences::m_BackgroundImageType = 0;
int Preferences::m_BackgroundColorFillType = 0;
float Preferences::m_fTextureBrushZoomFactor = 1.0f;
// Starts at 800 x 600, matching the description below, but absent keys load as 0 x 0 with an empty
// description.
float Preferences::m_BackgroundWidth = 800.0f;
float Preferences::m_BackgroundHeight = 600.0f;
bool Preferences::m_bBackgroundLandscape = true;
int Preferences::m_iBackDPI = 300;
int Preferences::m_iBackUnitType = 0;
QString Preferences::m_strBackDescription = QStringLiteral("800 x 600");
// The two fill colours are kept as separate int channels, so they go to the file without any
// packing; MakeColorRef combines them only in ConstructBackground.
int Preferences::m_FillColorR = 255;
int Preferences::m_FillColorG = 255;
int Preferences::m_FillColorB = 255;
int Preferences::m_FillColor2R = 0;
int Preferences::m_FillColor2G = 0;
int Preferences::m_FillColor2B = 0;
QString Preferences::m_BackgroundImagePath;

// Empty until Init sets it; Load and Save use whatever it holds, so Init must run before either.
QString Preferences::m_strConfigFullPath;
// The text object starts from this record whether or not Load ran, so it holds the
// default format from the start rather than an empty record.
tagCxTextInfo Preferences::m_DefaultFont = DefaultTextInfo();
quint8 Preferences::m_uUploadClients = 0;

void Preferences::Init()
{
    // The relative name is first given native separators, then passed to ModulePathStrcat; Load
    // runs at once, so every member takes its stored or fallback value from here on.
    m_strConfigFullPath = ModulePathStrcat(NativePath(u"config\\preferences.ini"));
    Load();
}

void Preferences::Destroy()
{
    // Writes every member back; the result of Save is dropped here, so a failed write goes
    // unreported.
    Save();
}

void Preferences::Load()
{
    // Resets the default text format before reading; none of the keys below touch it, so each Load
    // returns it to what InitTextInfo sets.
    InitTextInfo(&m_DefaultFont);
    const CIni ini(m_strConfigFullPath, kSection);
    // Each helper turns the UTF-16 key into a QString and supplies the fallback; str falls back to
    // a null string when no default is given.
    const auto str = [&ini](const char16_t* key, const QString& def = {}) {
        return ini.GetString(QString::fromUtf16(key), def);
    };
    const auto num = [&ini](const char16_t* key, int def) { return ini.GetInt(QString::fromUtf16(key), def); };
    const auto flag = [&ini](const char16_t* key, bool def) { return ini.GetBool(QString::fromUtf16(key), def); };
    // GetFloat gives a double, which is narrowed to the float members.
    const auto real = [&ini](const char16_t* key, double def) { return float(ini.GetFloat(QString::fromUtf16(key), def)); };

    m_strDefaultBackGndImage = str(u"DefaultBackGndImage");
    m_strLastPath = str(u"LastPath");
    // The int read is cast to unsigned, so a stored -1 becomes 4294967295.
    m_dwBKWidth = quint32(num(u"BKWidth", 0));
    m_dwBKHeight = quint32(num(u"BKHeight", 0));
    m_bMatchDesktopSize = flag(u"MatchDesktopSize", false);
    m_bKeepRatioWhenResize = flag(u"KeepRatioWhenResize", false);
    m_bAutoCropPhoto = flag(u"AutoCropPhoto", false);
    m_bAutoAdjustLayer = flag(u"AutoAdjustLayer", false);
    m_fViewRatio = real(u"ViewRatio", 0.0);
    m_dwZoomMode = quint32(num(u"ZoomMode", 0));
    m_bSmoothMode = flag(u"SmoothMode", false);
    m_bAutoAlignPhoto = flag(u"AutoAlignPhoto", false);
    m_bNormalResizeWhenNoRotation = flag(u"NormalResizeWhenNoRotation", false);
    m_bSetDefaultShadowSwitch = flag(u"SetDefaultShadowSwitch", true);
    m_bDefaultEnableShadow = flag(u"DefaultEnableShadow", true);
    // The three channels are read separately and combined once, mirroring Save's split of the same
    // colour.
    const int r = num(u"DefaultShadowColorR", 0);
    const int g = num(u"DefaultShadowColorG", 0);
    const int b = num(u"DefaultShadowColorB", 0);
    m_DefaultShadowColor = kestrune::MakeColorRef(r, g, b);
    m_iDefaultShadowAlpha = num(u"DefaultShadowAlpha", 37);
    m_iDefaultShadowSmooth = num(u"DefaultShadowSmooth", 5);
    m_iDefaultShadowOffsetX = num(u"DefaultShadowOffsetX", 12);
    m_iDefaultShadowOffsetY = num(u"DefaultShadowOffsetY", 12);
    m_bDefaultEnableBoarder = flag(u"DefaultEnableBoarder", true);
    m_strDefaultBoarderName = str(u"DefaultBoarderName", QStringLiteral("SZ078_L"));
    m_bAutoResizeLargePhoto = flag(u"AutoResizeLargePhoto", true);
    m_iAutoResizeLargePhoto_Width = num(u"AutoResizeLargePhoto_Width", 800);
    m_iAutoResizeLargePhoto_Height = num(u"AutoResizeLargePhoto_Height", 800);
    m_bAutoResizeLargeThumbnail = flag(u"AutoResizeLargeThumbnail", true);
    m_strMaskCategory = str(u"MaskCategory", QStringLiteral("all"));
    m_strClipartCategory = str(u"ClipartCategory", QStringLiteral("all"));
    m_strFrameCategory = str(u"FrameCategory", QStringLiteral("all"));
    m_BackgroundType = num(u"BackgroundType", 0);
    m_BackgroundImageType = num(u"BackgroundImageType", 0);
    // The key is "BackgroundColorType", not the member's name; Save writes the same key, and the
    // two must stay matched for the value to round-trip.
    m_BackgroundColorFillType = num(u"BackgroundColorType", 0);
    m_fTextureBrushZoomFactor = real(u"BackTextureBrushZoomFactor", 0.0);
    m_BackgroundWidth = real(u"BackgroundWidth", 0.0);
    m_BackgroundHeight = real(u"BackgroundHeight", 0.0);
    m_bBackgroundLandscape = flag(u"BackgroundLandscape", false);
    m_iBackDPI = num(u"BackgroundDPI", 0);
    m_iBackUnitType = num(u"BackgroundUnitType", 0);
    m_strBackDescription = str(u"BackgroundDescription");
    m_FillColorR = num(u"BackgroundFillColorR", 0);
    m_FillColorG = num(u"BackgroundFillColorG", 0);
    m_FillColorB = num(u"BackgroundFillColorB", 0);
    m_FillColor2R = num(u"BackgroundFillColor2R", 0);
    m_FillColor2G = num(u"BackgroundFillColor2G", 0);
    m_FillColor2B = num(u"BackgroundFillColor2B", 0);
    // The stored path goes through CheckRelativePath on reading; Save applies
    // CheckSaveRelativePath to the same member before writing.
    m_BackgroundImagePath = CheckRelativePath(str(u"BackgroundImagePath"));
}

bool Preferences::Save()
{
    // Opened on the same file and section as Load, so keys written here are the ones Load reads
    // back.
    CIni ini(m_strConfigFullPath, kSection);
    // One atomic replacement of the file for the whole set.
    ini.SetAutoFlush(false);
    // Every write's result is folded in with &=, so one failed key makes Save return false while
    // the remaining keys are still written.
    bool ok = true;
    const auto str = [&](const char16_t* key, const QString& v) { ok &= ini.WriteString(QString::fromUtf16(key), v); };
    // Every integer is written as int; Load casts unsigned members back, so quint32 values up to
    // INT_MAX round-trip unchanged.
    const auto num = [&](const char16_t* key, qint64 v) { ok &= ini.WriteInt(QString::fromUtf16(key), int(v)); };
    const auto flag = [&](const char16_t* key, bool v) { ok &= ini.WriteBool(QString::fromUtf16(key), v); };
    const auto real = [&](const char16_t* key, float v) { ok &= ini.WriteFloat(QString::fromUtf16(key), v); };

    str(u"DefaultBackGndImage", m_strDefaultBackGndImage);
    str(u"LastPath", m_strLastPath);
    num(u"BKWidth", m_dwBKWidth);
    num(u"BKHeight", m_dwBKHeight);
    flag(u"MatchDesktopSize", m_bMatchDesktopSize);
    flag(u"KeepRatioWhenResize", m_bKeepRatioWhenResize);
    flag(u"AutoCropPhoto", m_bAutoCropPhoto);
    flag(u"AutoAdjustLayer", m_bAutoAdjustLayer);
    real(u"ViewRatio", m_fViewRatio);
    num(u"ZoomMode", m_dwZoomMode);
    flag(u"SmoothMode", m_bSmoothMode);
    flag(u"AutoAlignPhoto", m_bAutoAlignPhoto);
    flag(u"NormalResizeWhenNoRotation", m_bNormalResizeWhenNoRotation);
    flag(u"SetDefaultShadowSwitch", m_bSetDefaultShadowSwitch);
    flag(u"DefaultEnableShadow", m_bDefaultEnableShadow);
    // The packed shadow colour is split into channels, as Load expects to find them.
    num(u"DefaultShadowColorR", kestrune::ColorRefRed(m_DefaultShadowColor));
    num(u"DefaultShadowColorG", kestrune::ColorRefGreen(m_DefaultShadowColor));
    num(u"DefaultShadowColorB", kestrune::ColorRefBlue(m_DefaultShadowColor));
    num(u"DefaultShadowAlpha", m_iDefaultShadowAlpha);
    num(u"DefaultShadowSmooth", m_iDefaultShadowSmooth);
    num(u"DefaultShadowOffsetX", m_iDefaultShadowOffsetX);
    num(u"DefaultShadowOffsetY", m_iDefaultShadowOffsetY);
    flag(u"DefaultEnableBoarder", m_bDefaultEnableBoarder);
    str(u"DefaultBoarderName", m_strDefaultBoarderName);
    flag(u"AutoResizeLargePhoto", m_bAutoResizeLargePhoto);
    num(u"AutoResizeLargePhoto_Width", m_iAutoResizeLargePhoto_Width);
    num(u"AutoResizeLargePhoto_Height", m_iAutoResizeLargePhoto_Height);
    flag(u"AutoResizeLargeThumbnail", m_bAutoResizeLargeThumbnail);
    str(u"MaskCategory", m_strMaskCategory);
    str(u"ClipartCategory", m_strClipartCategory);
    str(u"FrameCategory", m_strFrameCategory);
    num(u"BackgroundType", m_BackgroundType);
    num(u"BackgroundImageType", m_BackgroundImageType);
    num(u"BackgroundColorType", m_BackgroundColorFillType);
    real(u"BackTextureBrushZoomFactor", m_fTextureBrushZoomFactor);
    real(u"BackgroundWidth", m_BackgroundWidth);
    real(u"BackgroundHeight", m_BackgroundHeight);
    flag(u"BackgroundLandscape", m_bBackgroundLandscape);
    num(u"BackgroundDPI", m_iBackDPI);
    num(u"BackgroundUnitType", m_iBackUnitType);
    str(u"BackgroundDescription", m_strBackDescription);
    num(u"BackgroundFillColorR", m_FillColorR);
    num(u"BackgroundFillColorG", m_FillColorG);
    num(u"BackgroundFillColorB", m_FillColorB);
    num(u"BackgroundFillColor2R", m_FillColor2R);
    num(u"BackgroundFillColor2G", m_FillColor2G);
    num(u"BackgroundFillColor2B", m_FillColor2B);
    // The path is converted for saving here, while the member itself keeps the form Load or
    // FromBackground gave it.
    str(u"BackgroundImagePath", CheckSaveRelativePath(m_BackgroundImagePath));
    // Flush is evaluated first, so the written keys are flushed even when some write failed; the
    // result is true only if the flush and every write succeeded.
    return ini.Flush() && ok;
}

void Preferences::ConstructBackground(Background* background)
{
    // A null background is ignored; otherwise every background member is pushed into it.
    if (!background) return;
    background->SetType(m_BackgroundType);
    background->SetImageType(m_BackgroundImageType);
    background->SetColorFillType(m_BackgroundColorFillType);
    background->SetTextureBrushZoomFactor(m_fTextureBrushZoomFactor);
    // A reference, so the page fields below change the background's own page size in place.
    SCollagePageSize& page = background->GetPageSize();
    page.m_Size = {m_BackgroundWidth, m_BackgroundHeight};
    page.m_bLandscape = m_bBackgroundLandscape;
    page.m_iDPI = m_iBackDPI;
    page.m_iUnitType = m_iBackUnitType;
    page.m_strDescription = m_strBackDescription;
    // Called only after size, orientation, DPI, unit and description are all set, so it works from
    // the new values rather than the old ones.
    page.RefreshActualSize();
    // The stored channels are packed here, e.g. 255, 255, 255 for the first fill and 0, 0, 0 for
    // the second with the initial values.
    background->SetSolidColor(kestrune::MakeColorRef(m_FillColorR, m_FillColorG, m_FillColorB));
    background->SetSolidColor2(kestrune::MakeColorRef(m_FillColor2R, m_FillColor2G, m_FillColor2B));
    background->SetBitmap(m_BackgroundImagePath);
}

void Preferences::FromBackground(const Background* background)
{
    // Nothing is written to the file here; the copied values reach it only through Save, for
    // example from Destroy.
    if (!background) return;
    m_BackgroundType = background->GetType();
    m_BackgroundImageType = background->GetImageType();
    m_BackgroundColorFillType = background->GetColorFillType();
    m_fTextureBrushZoomFactor = background->GetTextureBrushZoomFactor();
    const SCollagePageSize& page = background->GetPageSize();
    // The page size is copied as floats, the same type the members hold and that Save writes with
    // WriteFloat.
    m_BackgroundWidth = page.m_Size.cx;
    m_BackgroundHeight = page.m_Size.cy;
    m_bBackgroundLandscape = page.m_bLandscape;
    m_iBackDPI = page.m_iDPI;
    m_iBackUnitType = page.m_iUnitType;
    m_strBackDescription = page.m_strDescription;
    const kestrune::ColorRef c1 = background->GetSolidColor(), c2 = background->GetSolidColor2();
    // The packed colours are split back into channels so that ConstructBackground and Save see the
    // same per-channel form.
    m_FillColorR = kestrune::ColorRefRed(c1);
    m_FillColorG = kestrune::ColorRefGreen(c1);
    m_FillColorB = kestrune::ColorRefBlue(c1);
    m_FillColor2R = kestrune::ColorRefRed(c2);
    m_FillColor2G = kestrune::ColorRefGreen(c2);
    m_FillColor2B = kestrune::ColorRefBlue(c2);
    // The path is kept exactly as the background returns it; only Save converts it for the file.
    m_BackgroundImagePath = background->GetImagePath();
}
