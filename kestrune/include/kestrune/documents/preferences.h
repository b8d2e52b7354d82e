// The engine's editing preferences: the default page and background for new scenes,
// the default shadow and frame of new objects, photo size limits, view settings and
// the resource categories last chosen. Init reads them from "config/preferences.ini"
// in the program folder (section "General"); until then the initial values hold.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/scene/textinfo.h"

#include <QtCore/QString>

class Background;

class KESTRUNE_EXPORT Preferences {
public:
    Preferences() = delete;

    // The file under the program folder, then Load.
    static void Init();
    // Save.
    static void Destroy();
    // Every key from m_strConfigFullPath; an absent key takes its own default, which is
    // not always the initial value.
    static void Load();
    // Every key to m_strConfigFullPath; false when the file can't be written.
    static bool Save();
    static void ConstructBackground(Background* background);
    static void FromBackground(const Background* background);

    static QString m_strDefaultBackGndImage;
    static QString m_strLastPath;
    static quint32 m_dwBKWidth;
    static quint32 m_dwBKHeight;
    static bool m_bMatchDesktopSize;
    static bool m_bKeepRatioWhenResize;
    static bool m_bAutoCropPhoto;
    static bool m_bAutoAdjustLayer;
    static float m_fViewRatio;
    static quint32 m_dwZoomMode;
    static bool m_bSmoothMode;
    static bool m_bAutoAlignPhoto;
    static bool m_bNormalResizeWhenNoRotation;
    static bool m_bSetDefaultShadowSwitch;
    static bool m_bDefaultEnableShadow;
    static kestrune::ColorRef m_DefaultShadowColor;
    static int m_iDefaultShadowAlpha;
    static int m_iDefaultShadowSmooth;
    static int m_iDefaultShadowOffsetX;
    static int m_iDefaultShadowOffsetY;
    static bool m_bDefaultEnableBoarder;
    static QString m_strDefaultBoarderName;
    static bool m_bAutoResizeLargePhoto;
    static int m_iAutoResizeLargePhoto_Width;
    static int m_iAutoResizeLargePhoto_Height;
    static bool m_bAutoResizeLargeThumbnail;
    static QString m_strMaskCategory;
    static QString m_strClipartCategory;
    static QString m_strFrameCategory;
    static int m_BackgroundType;
    static int m_BackgroundImageType;
    static int m_BackgroundColorFillType;
    static float m_fTextureBrushZoomFactor;
    static float m_BackgroundWidth;
    static float m_BackgroundHeight;
    static bool m_bBackgroundLandscape;
    static int m_iBackDPI;
    static int m_iBackUnitType;
    static QString m_strBackDescription;
    static int m_FillColorR;
    static int m_FillColorG;
    static int m_FillColorB;
    static int m_FillColor2R;
    static int m_FillColor2G;
    static int m_FillColor2B;
    static QString m_BackgroundImagePath;

    static QString m_strConfigFullPath;
    // The default text format; it holds the default record from start-up, not only after Load.
    static tagCxTextInfo m_DefaultFont;
    static quint8 m_uUploadClients;
};
