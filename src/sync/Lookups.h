// The run's inputs from the environment and the registry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "Registry.h"

namespace pinwell {

// Reads environment variable name into *target, whatever its length. An
// absent variable, or one set to "", leaves *target as it was. Returns 0, or,
// when the variable could not be read, the code: 203 when it is not set,
// another code when the read failed.
DWord ReadEnvironmentValue(Platform& platform, std::string* target, const std::string& name);

// The user's profile folder from the machine's profile list; "" when not found.
// Selects HKEY_LOCAL_MACHINE and switches lazy writing off first.
std::string LookUpProfilePath(RegistryAccessor& registry, const std::string& user_name);

// What the look-up of a switch found.
struct StoredSwitch {
  // The stored switch, on only for exactly "1"; nullopt when none was read.
  std::optional<bool> stored;
  // Not 0 when the switch could not be read: the code of the open or the size
  // query that failed for another reason than a missing key or value.
  DWord error = 0;
};

// A switch value named name, from the first of these that holds it: the
// machine's policy key (64-bit view), the user's policy key, both opened for
// reading only and never created; then the user's own key, and the machine's,
// each opened with full access and created when missing. A failure to read
// one of them ends the look-up there.
StoredSwitch LookUpSwitch(RegistryAccessor& registry, const std::string& name);

// What the look-up of a folder named by policy found.
struct PolicyFolder {
  // A policy holds a value: the folder is named by it, not formed as the
  // run forms it otherwise.
  bool named = false;
  // The folder as named, its environment references expanded for a
  // REG_EXPAND_SZ value.
  std::string folder;
  // Not 0 when the folder named cannot be used and nothing may be done: 13
  // for a value of another type, 161 for one that is not a full path, 206 for
  // one longer than any Windows path, or the code of the open, the read or
  // the expansion that failed.
  DWord error = 0;
};

// The folder value name (PinwellReference, PinwellUserFolder) from the
// machine's policy key (64-bit view), then the user's, both opened for
// reading only and never created: the first that holds a non-empty value
// decides. REG_SZ is taken as it is, REG_EXPAND_SZ expanded with the
// process's environment (variables not set stay as written). The value must
// give a full path: a drive and a backslash, or "\\server\share".
PolicyFolder LookUpPolicyFolder(RegistryAccessor& registry, Platform& platform, const char* name);

// A folder that Windows keeps for the user, by the name of the value that
// holds it.
struct KeptFolder {
  std::string name;
  std::string path;
};

// What the look-up of the user's shell folders found.
struct ShellFolders {
  std::vector<KeptFolder> folders;
  // Not 0 when they cannot be told: the code of the open, the listing or an
  // expansion that failed, 1113 for a text with no UTF-8 form, or 2 when
  // neither key is there.
  DWord error = 0;
};

// Every string value of the user's Shell Folders and User Shell Folders,
// each key opened for reading only and never created, its environment
// references expanded whatever its type (Windows expands them on use).
// Values of other types name no folder and are passed over.
ShellFolders LookUpShellFolders(RegistryAccessor& registry, Platform& platform);

// The folders Windows keeps for the whole machine, by the name that holds
// each: every string value of the machine's Shell Folders and User Shell
// Folders (the "Common ..." folders: the all-users Start menu and desktop,
// the public documents), the profile list's folders (the profiles' own, the
// program-data folder, the public and the default profile), the program-files
// folders (ProgramFilesDir and the like), each key in the machine's 64-bit
// view, opened for reading only and never created; and the environment's
// ALLUSERSPROFILE, ProgramData, PUBLIC and program-files variables. A key,
// value or variable that is not there names nothing; error is the code of
// any other failure, which leaves the folders untold.
ShellFolders LookUpMachineFolders(RegistryAccessor& registry, Platform& platform);

// The share that drive letter is mapped to for the user, as Windows keeps
// the user's network drives to restore at logon (HKEY_CURRENT_USER\Network\X,
// RemotePath), opened for reading only and never created; "" when the letter
// is not one of them or that cannot be read.
std::string LookUpNetworkDrive(RegistryAccessor& registry, char letter);

// The user's application-data folder from Shell Folders, then User Shell
// Folders, used as stored; "" when neither holds it. Leaves no key open.
std::string LookUpAppDataDir(RegistryAccessor& registry);

// The registry paths and names the look-ups use.
namespace reg {
inline constexpr char kProfileList[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList\\";
inline constexpr char kProfileImagePath[] = "ProfileImagePath";
// The profile list itself, and the key of the machine's program folders.
inline constexpr char kProfileListKey[] =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// The user's network drives, a key per letter, and the share each names.
inline constexpr char kNetworkKey[] = "Network\\";
inline constexpr char kRemotePath[] = "RemotePath";
inline constexpr char kMakerKey[] = "Software\\Norvane\\Halvard";
// Where Group Policy writes the maker's settings: users cannot change them, and
// removing the policy removes the value.
inline constexpr char kPolicyKey[] = "Software\\Policies\\Norvane\\Halvard";
inline constexpr char kForceValue[] = "PinwellForce";
inline constexpr char kPilotValue[] = "PinwellPilot";
inline constexpr char kReferenceValue[] = "PinwellReference";
// The user folder named by policy, used instead of the Quick Launch folder.
inline constexpr char kUserFolderValue[] = "PinwellUserFolder";
inline constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
inline constexpr char kAppData[] = "AppData";
// The prune's keep list, a key of patterns under both Policies keys, and its
// quarantine's retention in days, a number there.
inline constexpr char kKeepKey[] = "Software\\Policies\\Norvane\\Halvard\\PinwellKeep";
inline constexpr char kKeepKeyName[] = "PinwellKeep";
inline constexpr char kQuarantineDaysValue[] = "PinwellQuarantineDays";
// The most entries one run's prune may delete, a number under both Policies keys.
inline constexpr char kMaxDeletionsValue[] = "PinwellMaxDeletions";
// The copy leaves a user's unchanged entries as they are: a number (1 on)
// under both Policies keys.
inline constexpr char kSkipUnchangedValue[] = "PinwellSkipUnchanged";
}  // namespace reg

// The two Policies roots, in the order their values decide: the machine's,
// then the user's.
inline constexpr RegKey kPolicyRoots[] = {kHkeyLocalMachine, kHkeyCurrentUser};

// The answer of a registry call for a key or value that is not there.
inline constexpr auto kMissing = static_cast<RegResult>(win::kErrorFileNotFound);

// The accessor's open key, owned for one turn of a look-up as a handle
// owner owns its handle: closed (and flushed when lazy writing is off) when
// the owner goes, however the turn ends, a read that throws included.
class OwnedKey {
 public:
  // opened: the answer of the open that made the key the accessor's.
  OwnedKey(RegistryAccessor& registry, RegResult opened) : registry_(registry), result_(opened) {}
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  ~OwnedKey() { registry_.CloseKey(); }

  // 0 when the key is open, or the code of the open that failed.
  RegResult result() const { return result_; }

 private:
  RegistryAccessor& registry_;
  RegResult result_;
};

// Opens the policy key under root, or key below it, for reading, creating
// nothing; any key held before is closed first. The 64-bit Group Policy
// client writes the machine's policy to the 64-bit view, which 32-bit Windows
// ignores.
OwnedKey OpenPolicyKey(RegistryAccessor& registry, RegKey root, const char* key = reg::kPolicyKey);

// What the look-up of a number under the Policies keys found.
struct PolicyNumber {
  DWord value = 0;  // 0 when neither key holds it
  // Not 0 when the value could not be read: the code, 13 for another type.
  DWord error = 0;
};

// The REG_DWORD value name from the machine's policy key (64-bit view), then
// the user's, both opened for reading only and never created: the first that
// holds it decides. Leaves no key open.
PolicyNumber LookUpPolicyNumber(RegistryAccessor& registry, const char* name);

// What the look-up of PinwellSkipUnchanged found.
struct SkipUnchanged {
  bool on = false;  // 1 stored; 0 or no value is off
  // Not 0 when the value could not be read: the code, 13 for another type or
  // for a number other than 0 and 1. The copy then copies every entry.
  DWord error = 0;
};

// PinwellSkipUnchanged, read as LookUpPolicyNumber reads a number.
SkipUnchanged LookUpSkipUnchanged(RegistryAccessor& registry);

// What ForEachStringValue hands on for each value: its name, and its text
// for a string value (REG_SZ or REG_EXPAND_SZ, taken as stored), null for a
// value of another type. An answer other than 0 ends the walk with it.
using StringValueVisitor = std::function<DWord(const std::string& name, const std::string* text)>;

// Walks every value of the open key in the key's order, each read whole. 0
// once past the last value; otherwise the code that ended the walk: the
// read's, 1113 for a string with no UTF-8 form, or the visitor's.
DWord ForEachStringValue(RegistryAccessor& registry, const StringValueVisitor& visit);

// The stored Force Exact Synchro switch (PinwellForce); the pilot, which makes
// the prune pass only say what it would delete, is read the same way under
// reg::kPilotValue.
inline StoredSwitch LookUpForceSwitch(RegistryAccessor& registry) {
  return LookUpSwitch(registry, reg::kForceValue);
}

}  // namespace pinwell
