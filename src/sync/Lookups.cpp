#include "Lookups.h"

#include "WholeValue.h"

namespace pinwell {
namespace {

// The value of the open key's name, or "" when it holds none.
std::string ReadStringOrEmpty(RegistryAccessor& registry, const char* name) {
  return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
}

}  // namespace

void ReadEnvironmentValue(Platform& platform, std::string* target, const std::string& name) {
  const auto value = ReadWholeValue(
      [&](char* buffer, DWord size) { return platform.EnvironmentValue(name, buffer, size); });
  if (value) *target = *value;
}

std::string LookUpProfilePath(RegistryAccessor& registry, const std::string& user_name) {
  registry.SetRoot(kHkeyLocalMachine);
  registry.SetLazyWrite(false);
  registry.OpenKey(reg::kProfileList + user_name);
  std::string path = ReadStringOrEmpty(registry, reg::kProfileImagePath);
  registry.CloseKey();
  return path;
}

ForceSwitch LookUpForceSwitch(RegistryAccessor& registry) {
  constexpr auto kMissing = static_cast<RegResult>(win::kErrorFileNotFound);
  for (const RegKey root : {kHkeyCurrentUser, kHkeyLocalMachine}) {
    registry.SetRoot(root);
    RegResult result = registry.OpenKey(reg::kMakerKey);
    if (result == 0) result = registry.QueryValue(reg::kForceValue);
    // Only a missing key or value means there is no switch here; any other
    // failure leaves it unknown, and the look-up ends with that code.
    if (result == kMissing) continue;
    if (result != 0) {
      registry.CloseKey();
      return {std::nullopt, result};
    }
    std::string value;
    try {
      value = registry.ReadString(reg::kForceValue);
    } catch (...) {
      registry.CloseKey();
      throw;
    }
    registry.CloseKey();
    return {value == "1", 0};
  }
  return {};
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
