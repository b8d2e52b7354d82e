// The process-wide settings store behind CRegistry.
#include "settings/settingsstore.h"

namespace kestrune::platform {
namespace {
std::unique_ptr<SettingsStore>& Installed()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}
} // namespace

SettingsStore::~SettingsStore() = default;

SettingsStore& CurrentSettingsStore()
{
    std::unique_ptr<SettingsStore>& store = Installed();
    if (!store) store = CreatePlatformSettingsStore();
    return *store;
}

std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store)
{
    std::unique_ptr<SettingsStore> previous = std::move(Installed());
    Installed() = std::move(store);
    return previous;
}

} // namespace kestrune::platform
