// The slideshow's settings: one instance holds them in memory as public fields the
// windows read and write; ReadData and SaveData move them to and from the settings
// store, and ApplyStartup also rewrites the logon entry that starts the program.
#pragma once

#include "kestrune/settings/logonentry.h"

#include <QtCore/QString>

#include <memory>

class KESTRUNE_EXPORT RegConfig {
public:
    static RegConfig* m_pInstance;
    static void StaticCreate();
    static void StaticDestroy();
    static RegConfig* GetInstance();

    RegConfig();
    // The logon entry is the platform's unless the host gives its own.
    explicit RegConfig(std::unique_ptr<kestrune::platform::LogonEntry> logonEntry);
    ~RegConfig();
    RegConfig(const RegConfig&) = delete;
    RegConfig& operator=(const RegConfig&) = delete;

    // Every setting from the store, the defaults where values are missing.
    void ReadData();
    // Every setting to the store.
    void SaveData();
    // Stores and writes "Startup" and "ThisUser", removes the logon entry for both this
    // user and all users, and writes it again for the chosen one when startup is 1.
    void ApplyStartup(int startup, int thisUser);

    // The settings, named after their stored values.
    int m_iFirstUse = 1;
    int m_iNoSaveLayoutState = 0;
    int m_iThisUser = 1;
    int m_iStartup = 1;
    int m_iAutoSlide = 1;
    int m_iSlideFreq = 10;
    int m_iRandomSlide = 0;
    int m_iSetWallpaperType = 0;
    // Random order without repeats ("NoRepeatSlide"): a shuffled pass through the whole
    // list before any picture comes again.
    int m_iNoRepeatSlide = 0;
    // One picture per monitor ("PerMonitorSlide"), where the desktop can show that.
    int m_iPerMonitorSlide = 0;
    // Collage wallpapers ("CollageSlide"): each change fills a page template with the
    // next pictures; the template by its key "category/name" ("CollageTemplate"),
    // empty for one at random each time.
    int m_iCollageSlide = 0;
    QString m_strCollageTemplate;

private:
    std::unique_ptr<kestrune::platform::LogonEntry> m_pLogonEntry;
    bool m_bNoRepeatStored = false;  // "NoRepeatSlide" is in the store, so it is saved too
    bool m_bPerMonitorStored = false;
    bool m_bCollageStored = false;   // the same for "CollageSlide" and "CollageTemplate"
};
