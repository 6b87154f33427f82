#include "Lookups.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "FileRules.h"
#include "Unicode.h"
#include "WholeValue.h"

namespace pinwell {
namespace {

// The value of the open key's name, or "" when it holds none.
std::string ReadStringOrEmpty(RegistryAccessor& registry, const char* name) {
  return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
}

constexpr auto kMissing = static_cast<RegResult>(win::kErrorFileNotFound);

}  // namespace

RegResult OpenPolicyKey(RegistryAccessor& registry, RegKey root, const char* key) {
  registry.SetRoot(root);
  registry.CloseKey();
  return registry.OpenKeyForReading(key, root == kHkeyLocalMachine ? win::kKeyWow6464Key : 0);
}

DWord ReadEnvironmentValue(Platform& platform, std::string* target, const std::string& name) {
  // A value set to "" is the one answer of 0 that writes the buffer: its
  // terminator goes over the mark.
  bool set_to_empty = false;
  const auto value = ReadWholeValue([&](char* buffer, DWord size) {
    buffer[0] = '#';
    const DWord length = platform.EnvironmentValue(name, buffer, size);
    set_to_empty = length == 0 && buffer[0] == '\0';
    return length;
  });
  if (value) *target = *value;
  return value || set_to_empty ? 0 : platform.LastError();
}

std::string LookUpProfilePath(RegistryAccessor& registry, const std::string& user_name) {
  registry.SetRoot(kHkeyLocalMachine);
  registry.SetLazyWrite(false);
  // A look-up: the user's entry is read where it is, never created.
  registry.OpenKeyForReading(reg::kProfileList + user_name);
  std::string path = ReadStringOrEmpty(registry, reg::kProfileImagePath);
  registry.CloseKey();
  return path;
}

StoredSwitch LookUpSwitch(RegistryAccessor& registry, const std::string& name) {
  const struct {
    RegKey root;
    const char* key;
    bool policy;
  } places[] = {
      {kHkeyLocalMachine, reg::kPolicyKey, true},
      {kHkeyCurrentUser, reg::kPolicyKey, true},
      {kHkeyCurrentUser, reg::kMakerKey, false},
      {kHkeyLocalMachine, reg::kMakerKey, false},
  };
  for (const auto& place : places) {
    RegResult result = 0;
    if (place.policy) {
      result = OpenPolicyKey(registry, place.root);
    } else {
      registry.SetRoot(place.root);
      result = registry.OpenKey(place.key);
    }
    if (result == 0) result = registry.QueryValue(name);
    // Only a missing key or value means there is no switch here; any other
    // failure leaves it unknown, and the look-up ends with that code.
    if (result == kMissing) {
      // A policy key without the value is not kept open past its turn.
      if (place.policy) registry.CloseKey();
      continue;
    }
    if (result != 0) {
      registry.CloseKey();
      return {std::nullopt, result};
    }
    std::string value;
    try {
      value = registry.ReadString(name);
    } catch (...) {
      registry.CloseKey();
      throw;
    }
    registry.CloseKey();
    return {value == "1", 0};
  }
  return {};
}

PolicyFolder LookUpPolicyFolder(RegistryAccessor& registry, Platform& platform, const char* name) {
  for (const RegKey root : kPolicyRoots) {
    RegResult result = OpenPolicyKey(registry, root);
    if (result == 0) result = registry.QueryValue(name);
    std::string value;
    DWord type = 0;
    if (result == 0) result = registry.TryReadString(name, &value, &type);
    registry.CloseKey();
    // A missing key or value, or an empty one, leaves the choice to the next.
    if (result == kMissing || (result == 0 && value.empty())) continue;
    // Anything else names the folder, or fails to: either way this one decides.
    PolicyFolder named{true, value, static_cast<DWord>(result)};
    if (result != 0) return named;
    if (type == win::kRegExpandSz && !platform.ExpandEnvironment(value, &named.folder)) {
      named.error = platform.LastError();
    } else if (!IsFullPath(named.folder)) {
      named.error = win::kErrorBadPathname;
    } else if (ToUtf16(named.folder).value_or(std::u16string()).size() > win::kMaxPathUnits) {
      // No Windows path is that long: no call may be given it, or any part
      // of it.
      named.error = win::kErrorFilenameExcedRange;
    }
    return named;
  }
  return {};
}

ShellFolders LookUpShellFolders(RegistryAccessor& registry, Platform& platform) {
  ShellFolders found;
  registry.SetRoot(kHkeyCurrentUser);
  bool any_key = false;
  for (const char* key : {reg::kShellFolders, reg::kUserShellFolders}) {
    RegResult result = registry.OpenKeyForReading(key);
    if (result == kMissing) continue;
    any_key = true;
    for (DWord index = 0; result == 0; ++index) {
      std::string name;
      DWord type = 0;
      std::vector<std::uint8_t> data;
      result = registry.EnumValue(index, &name, &type, &data);
      if (result != 0) break;
      if (type != win::kRegSz && type != win::kRegExpandSz) continue;
      const auto text = StoredText(data.data(), data.size());
      if (!text) {
        result = static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
        break;
      }
      KeptFolder folder{name, {}};
      if (!platform.ExpandEnvironment(*text, &folder.path)) {
        result = static_cast<RegResult>(platform.LastError());
        break;
      }
      found.folders.push_back(std::move(folder));
    }
    registry.CloseKey();
    // Part of the list could leave out the very folder the user folder is.
    if (result != static_cast<RegResult>(win::kErrorNoMoreItems)) {
      return {{}, static_cast<DWord>(result)};
    }
  }
  if (!any_key) found.error = win::kErrorFileNotFound;
  return found;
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
