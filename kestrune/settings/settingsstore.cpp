// The process-wide settings store behind CRegistry.
#include "settings/settingsstore.h"

#include <mutex>

namespace kestrune::platform {
namespace {
std::unique_ptr<SettingsStore>& Installed()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}

// The wallpaper change writes the desktop settings from its own thread, and may be the
// first to use the store (a host's route, with nothing read before): the store is made
// once, under a lock.
std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

SettingsStore::~SettingsStore() = default;

SettingsStore& CurrentSettingsStore()
{
    const std::lock_guard lock(StoreMutex());
    std::unique_ptr<SettingsStore>& store = Installed();
    if (!store) store = CreatePlatformSettingsStore();
    return *store;
}

std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store)
{
    const std::lock_guard lock(StoreMutex());
    std::unique_ptr<SettingsStore> previous = std::move(Installed());
    Installed() = std::move(store);
    return previous;
}

} // namespace kestrune::platform
