#include "Lookups.h"

#include <algorithm>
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

// Where a switch may be stored, in the order the look-up asks.
struct SwitchPlace {
  RegKey root;
  bool policy;  // the Policies branch, read only; else the maker's key, created when missing
};

OwnedKey OpenSwitchKey(RegistryAccessor& registry, const SwitchPlace& place) {
  if (place.policy) return OpenPolicyKey(registry, place.root);
  registry.SetRoot(place.root);
  return OwnedKey(registry, registry.OpenKey(reg::kMakerKey));
}

// The string value name of the policy key under root: 0 with its text and
// type, or the code of the open, the size query or the read that failed.
RegResult ReadPolicyString(RegistryAccessor& registry, RegKey root, const char* name,
                           std::string* value, DWord* type) {
  const OwnedKey key = OpenPolicyKey(registry, root);
  RegResult result = key.result();
  if (result == 0) result = registry.QueryValue(name);
  if (result == 0) result = registry.TryReadString(name, value, type);
  return result;
}

}  // namespace

PolicyNumber LookUpPolicyNumber(RegistryAccessor& registry, const char* name) {
  for (const RegKey root : kPolicyRoots) {
    DWord value = 0;
    const OwnedKey key = OpenPolicyKey(registry, root);
    RegResult result = key.result();
    if (result == 0) result = registry.ReadDword(name, &value);
    if (result == kMissing) continue;
    if (result != 0) return {0, static_cast<DWord>(result)};
    return {value, 0};
  }
  return {};
}

SkipUnchanged LookUpSkipUnchanged(RegistryAccessor& registry) {
  const PolicyNumber number = LookUpPolicyNumber(registry, reg::kSkipUnchangedValue);
  if (number.error != 0) return {false, number.error};
  // Another number is no choice the template offers: nothing is left out on it.
  if (number.value > 1) return {false, win::kErrorInvalidData};
  return {number.value == 1, 0};
}

OwnedKey OpenPolicyKey(RegistryAccessor& registry, RegKey root, const char* key) {
  registry.SetRoot(root);
  registry.CloseKey();
  return OwnedKey(registry, registry.OpenKeyForReading(
                                key, root == kHkeyLocalMachine ? win::kKeyWow6464Key : 0));
}

DWord ForEachStringValue(RegistryAccessor& registry, const StringValueVisitor& visit) {
  for (DWord index = 0;; ++index) {
    std::string name;
    DWord type = 0;
    std::vector<std::uint8_t> data;
    const RegResult result = registry.EnumValue(index, &name, &type, &data);
    if (result == static_cast<RegResult>(win::kErrorNoMoreItems)) return 0;
    if (result != 0) return static_cast<DWord>(result);
    DWord answer = 0;
    if (type != win::kRegSz && type != win::kRegExpandSz) {
      answer = visit(name, nullptr);
    } else if (const auto text = StoredText(data.data(), data.size())) {
      answer = visit(name, &*text);
    } else {
      answer = win::kErrorNoUnicodeTranslation;
    }
    if (answer != 0) return answer;
  }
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
  // A look-up: the user's entry is read where it is, never created. A read
  // that throws leaves the key open, as the run stops there.
  registry.OpenKeyForReading(reg::kProfileList + user_name);
  std::string path = ReadStringOrEmpty(registry, reg::kProfileImagePath);
  registry.CloseKey();
  return path;
}

StoredSwitch LookUpSwitch(RegistryAccessor& registry, const std::string& name) {
  constexpr SwitchPlace kPlaces[] = {
      {kHkeyLocalMachine, true},
      {kHkeyCurrentUser, true},
      {kHkeyCurrentUser, false},
      {kHkeyLocalMachine, false},
  };
  for (const SwitchPlace& place : kPlaces) {
    const OwnedKey key = OpenSwitchKey(registry, place);
    RegResult result = key.result();
    if (result == 0) result = registry.QueryValue(name);
    // Only a missing key or value means there is no switch here; any other
    // failure leaves it unknown, and the look-up ends with that code.
    if (result == kMissing) continue;
    if (result != 0) return {std::nullopt, static_cast<DWord>(result)};
    return {registry.ReadString(name) == "1", 0};
  }
  return {};
}

PolicyFolder LookUpPolicyFolder(RegistryAccessor& registry, Platform& platform, const char* name) {
  for (const RegKey root : kPolicyRoots) {
    std::string value;
    DWord type = 0;
    const RegResult result = ReadPolicyString(registry, root, name, &value, &type);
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

namespace {

// Adds the folders that the string values of the open key name, each
// expanded (Windows expands them on use, whatever their type), by their value
// names: every one, or only those of names when given. 0, or the code of the
// read or the expansion that failed.
DWord AddFolderValues(RegistryAccessor& registry, Platform& platform,
                      const std::vector<const char*>* names, std::vector<KeptFolder>* folders) {
  const auto add = [&](const std::string& name, const std::string* text) -> DWord {
    // Values of other types name no folder.
    if (text == nullptr) return 0;
    if (names != nullptr && std::none_of(names->begin(), names->end(), [&](const char* wanted) {
          return FoldedName(wanted) == FoldedName(name);
        })) {
      return 0;
    }
    KeptFolder folder{name, {}};
    if (!platform.ExpandEnvironment(*text, &folder.path)) return platform.LastError();
    folders->push_back(std::move(folder));
    return 0;
  };
  return ForEachStringValue(registry, add);
}

}  // namespace

ShellFolders LookUpShellFolders(RegistryAccessor& registry, Platform& platform) {
  ShellFolders found;
  registry.SetRoot(kHkeyCurrentUser);
  bool any_key = false;
  for (const char* key : {reg::kShellFolders, reg::kUserShellFolders}) {
    const OwnedKey opened(registry, registry.OpenKeyForReading(key));
    if (opened.result() == kMissing) continue;
    any_key = true;
    const DWord error = opened.result() != 0
                            ? static_cast<DWord>(opened.result())
                            : AddFolderValues(registry, platform, nullptr, &found.folders);
    // Part of the list could leave out the very folder the user folder is.
    if (error != 0) return {{}, error};
  }
  if (!any_key) found.error = win::kErrorFileNotFound;
  return found;
}

ShellFolders LookUpMachineFolders(RegistryAccessor& registry, Platform& platform) {
  static const std::vector<const char*> kProfileFolders = {"ProfilesDirectory", "ProgramData",
                                                           "Public", "Default"};
  static const std::vector<const char*> kProgramFolders = {
      "ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
      "CommonFilesDir",  "CommonFilesDir (x86)",  "CommonW6432Dir"};
  const struct {
    const char* key;
    const std::vector<const char*>* names;  // all values when null
  } places[] = {
      {reg::kShellFolders, nullptr},
      {reg::kUserShellFolders, nullptr},
      {reg::kProfileListKey, &kProfileFolders},
      {reg::kCurrentVersion, &kProgramFolders},
  };
  ShellFolders found;
  registry.SetRoot(kHkeyLocalMachine);
  for (const auto& place : places) {
    // The machine's own view: a 32-bit process would see the 32-bit
    // program-files folder alone.
    const OwnedKey opened(registry, registry.OpenKeyForReading(place.key, win::kKeyWow6464Key));
    if (opened.result() == kMissing) continue;
    const DWord error = opened.result() != 0
                            ? static_cast<DWord>(opened.result())
                            : AddFolderValues(registry, platform, place.names, &found.folders);
    if (error != 0) return {{}, error};
  }
  for (const char* name :
       {"ALLUSERSPROFILE", "ProgramData", "PUBLIC", "ProgramFiles", "ProgramFiles(x86)",
        "ProgramW6432", "CommonProgramFiles", "CommonProgramFiles(x86)", "CommonProgramW6432"}) {
    KeptFolder folder{name, {}};
    const DWord error = ReadEnvironmentValue(platform, &folder.path, name);
    if (error == win::kErrorEnvVarNotFound) continue;
    if (error != 0) return {{}, error};
    if (!folder.path.empty()) found.folders.push_back(std::move(folder));
  }
  return found;
}

std::string LookUpNetworkDrive(RegistryAccessor& registry, char letter) {
  registry.SetRoot(kHkeyCurrentUser);
  const OwnedKey opened(registry,
                        registry.OpenKeyForReading(reg::kNetworkKey + std::string(1, letter)));
  std::string remote;
  DWord type = 0;
  if (opened.result() != 0 || registry.TryReadString(reg::kRemotePath, &remote, &type) != 0) {
    return {};
  }
  return remote;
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
