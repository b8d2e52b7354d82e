// RegConfig: the slideshow's settings, read at start-up, saved at exit and by the
// windows' OK buttons, and the logon entry that goes with "Startup".
#include "kestrune/settings/regconfig.h"

#include "kestrune/settings/registry.h"

#include "settings/autostart.h"
#include "settings/settingsstore.h"

using kestrune::platform::LogonEntry;
using kestrune::platform::LogonScope;
using kestrune::platform::ReportRegistryError;

// Single instance, created on first use by StaticCreate or GetInstance; StaticDestroy deletes it
// and resets the pointer to null, so a later GetInstance builds a fresh object.
RegConfig* RegConfig::m_pInstance = nullptr;

void RegConfig::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new RegConfig();
}

void RegConfig::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

// Always goes through StaticCreate, so the first caller creates the instance and later callers
// share it.
RegConfig* RegConfig::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

RegConfig::RegConfig()
    : RegConfig(kestrune::platform::CreatePlatformLogonEntry())
{
}

// The entry may be null; ApplyStartup then only saves the two settings and touches no logon entry.
RegConfig::RegConfig(std::unique_ptr<LogonEntry> logonEntry)
    : m_pLogonEntry(std::move(logonEntry))
{
}

RegConfig::~RegConfig() = default;

namespace {

// The default comes back when the value is missing, unreadable or not a DWORD, as
// CRegistry::GetRegDWORD decides; the stored unsigned value is cast to int.
int ReadSetting(const char* name, int defaultValue)
{
    return int(CRegistry::GetRegDWORD(kRegKeySettings, QString::fromLatin1(name), quint32(defaultValue), RegRoot::CurrentUser));
}

void SaveSetting(const char* name, int value)
{
    CRegistry::SetRegDWORD(kRegKeySettings, QString::fromLatin1(name), quint32(value), RegRoot::CurrentUser);
}

// Reads the store directly and discards the error, so a failed read counts as not stored and
// raises no error box; a value of any type, a string included, counts as stored.
bool IsStored(const char* name)
{
    kestrune::platform::SystemError ignored;
    return kestrune::platform::CurrentSettingsStore()
        .Read(RegRoot::CurrentUser, kRegKeySettings, QString::fromLatin1(name), ignored)
        .has_value();
}

} // namespace

void RegConfig::ReadData()
{
    // Defaults apply per value, e.g. SlideFreq is 10 when no "SlideFreq" value exists.
    m_iStartup = ReadSetting("Startup", 1);
    m_iFirstUse = ReadSetting("FirstUse", 1);
    m_iNoSaveLayoutState = ReadSetting("NoSaveLayoutState", 0);
    m_iAutoSlide = ReadSetting("AutoSlide", 1);
    m_iThisUser = ReadSetting("ThisUser", 1);
    m_iSlideFreq = ReadSetting("SlideFreq", 10);
    m_iRandomSlide = ReadSetting("RandomSlide", 0);
    m_iSetWallpaperType = ReadSetting("SetWallpaperType", 0);
    // The options beyond those eight are stored only once used: the settings of a user
    // who never chose them stay exactly the eight values.
    m_bNoRepeatStored = IsStored("NoRepeatSlide");
    // The Stored flags matter for SaveData; ReadSetting alone would also give 0 for a missing
    // value.
    m_iNoRepeatSlide = m_bNoRepeatStored ? ReadSetting("NoRepeatSlide", 0) : 0;
    m_bPerMonitorStored = IsStored("PerMonitorSlide");
    m_iPerMonitorSlide = m_bPerMonitorStored ? ReadSetting("PerMonitorSlide", 0) : 0;
    m_bCollageStored = IsStored("CollageSlide");
    m_iCollageSlide = m_bCollageStored ? ReadSetting("CollageSlide", 0) : 0;
    // The template is read only when "CollageSlide" exists, since SaveData always writes the two
    // together.
    m_strCollageTemplate =
        m_bCollageStored ? CRegistry::GetRegString(kRegKeySettings, QStringLiteral("CollageTemplate"), QString(), RegRoot::CurrentUser)
                         : QString();
}

void RegConfig::SaveData()
{
    SaveSetting("Startup", m_iStartup);
    SaveSetting("FirstUse", m_iFirstUse);
    SaveSetting("NoSaveLayoutState", m_iNoSaveLayoutState);
    SaveSetting("AutoSlide", m_iAutoSlide);
    SaveSetting("ThisUser", m_iThisUser);
    SaveSetting("SlideFreq", m_iSlideFreq);
    SaveSetting("RandomSlide", m_iRandomSlide);
    SaveSetting("SetWallpaperType", m_iSetWallpaperType);
    // Written when nonzero or already present, so turning the option on and back off stores 0
    // rather than leaving the old value; the flag keeps later saves writing it.
    if (m_iNoRepeatSlide != 0 || m_bNoRepeatStored) {
        SaveSetting("NoRepeatSlide", m_iNoRepeatSlide);
        m_bNoRepeatStored = true;
    }
    if (m_iPerMonitorSlide != 0 || m_bPerMonitorStored) {
        SaveSetting("PerMonitorSlide", m_iPerMonitorSlide);
        m_bPerMonitorStored = true;
    }
    // A non-empty template alone is enough to write both "CollageSlide" and "CollageTemplate".
    if (m_iCollageSlide != 0 || !m_strCollageTemplate.isEmpty() || m_bCollageStored) {
        SaveSetting("CollageSlide", m_iCollageSlide);
        CRegistry::SetRegString(kRegKeySettings, QStringLiteral("CollageTemplate"), m_strCollageTemplate, RegRoot::CurrentUser);
        m_bCollageStored = true;
    }
}

// Saves both settings at once instead of waiting for SaveData, then brings the logon entry in line
// with them.
void RegConfig::ApplyStartup(int startup, int thisUser)
{
    m_iStartup = startup;
    m_iThisUser = thisUser;
    SaveSetting("Startup", m_iStartup);
    SaveSetting("ThisUser", m_iThisUser);
    if (!m_pLogonEntry) return;
    // The entry goes from both places first, so at most one remains, in the chosen one.
    // Removing an entry that is not there is no failure.
    ReportRegistryError(QStringLiteral("RegDelete"), m_pLogonEntry->Remove(LogonScope::AllUsers));
    ReportRegistryError(QStringLiteral("RegDelete"), m_pLogonEntry->Remove(LogonScope::ThisUser));
    // Only 1 writes an entry; any other value leaves none. Scope: ThisUser 1 gives the per-user
    // entry, any other value the all-users one, e.g. startup 1, thisUser 0 writes to AllUsers.
    if (m_iStartup == 1) {
        const LogonScope scope = m_iThisUser == 1 ? LogonScope::ThisUser : LogonScope::AllUsers;
        ReportRegistryError(QStringLiteral("SetRegString"),
                            m_pLogonEntry->Write(scope, kestrune::platform::LogonProgramPath()));
    }
}
