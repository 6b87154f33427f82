#include "Lookups.h"

#include <vector>

namespace pinwell {
namespace {

constexpr DWord kFirstTry = 260;

// The value of the open key's name, or "" when it holds none.
std::string ReadStringOrEmpty(RegistryAccessor& registry, const char* name) {
  return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
}

}  // namespace

void ReadEnvironmentValue(Platform& platform, std::string* target, const std::string& name) {
  std::vector<char> buffer(kFirstTry, '\0');
  DWord length = platform.EnvironmentValue(name, buffer.data(), static_cast<DWord>(buffer.size()));
  // A value that does not fit reports the size it needs; the variable may
  // change in between, so ask again until it fits.
  while (length > buffer.size()) {
    buffer.assign(length, '\0');
    length = platform.EnvironmentValue(name, buffer.data(), static_cast<DWord>(buffer.size()));
  }
  if (length == 0 || length >= buffer.size()) return;
  target->assign(buffer.data(), length);
}

std::string LookUpProfilePath(RegistryAccessor& registry, const std::string& user_name) {
  registry.SetRoot(kHkeyLocalMachine);
  registry.SetLazyWrite(false);
  registry.OpenKey(reg::kProfileList + user_name);
  std::string path = ReadStringOrEmpty(registry, reg::kProfileImagePath);
  registry.CloseKey();
  return path;
}

std::optional<bool> LookUpForceSwitch(RegistryAccessor& registry) {
  for (const RegKey root : {kHkeyCurrentUser, kHkeyLocalMachine}) {
    registry.SetRoot(root);
    registry.OpenKey(reg::kMakerKey);
    if (registry.ValueExists(reg::kForceValue)) {
      std::string value;
      try {
        value = registry.ReadString(reg::kForceValue);
      } catch (...) {
        registry.CloseKey();
        throw;
      }
      registry.CloseKey();
      return value == "1";
    }
  }
  return std::nullopt;
}

std::string LookUpAppDataDir(RegistryAccessor& registry) {
  registry.SetRoot(kHkeyCurrentUser);
  registry.SetLazyWrite(false);
  registry.OpenKey(reg::kShellFolders);
  std::string path = ReadStringOrEmpty(registry, reg::kAppData);
  if (path.empty()) {
    registry.OpenKey(reg::kUserShellFolders);
    path = ReadStringOrEmpty(registry, reg::kAppData);
  }
  registry.CloseKey();
  return path;
}

}  // namespace pinwell
