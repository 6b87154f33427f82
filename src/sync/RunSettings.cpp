/*
 * Fills the settings in three steps whose order matters: the environment gives the user name, the
 * switches step finds the profile by that name, and the policies step falls back on that profile
 * for the application-data folder. The folder getters build their paths from these members at each
 * call, so they give the right folder only after all three steps.
 */
#include "RunSettings.h"

#include "CommandLine.h"

namespace pinwell {
namespace {

constexpr char kUserFolderTail[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kReferenceFolderTail[] =
    "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";

}  // namespace

void RunSettings::ReadEnvironment(Platform& platform) {
  command_line = platform.CommandLine();
  mode = ReadRunMode(command_line);
  user_name_error = ReadEnvironmentValue(platform, &UserName, "USERNAME");
  ReadEnvironmentValue(platform, &WinDir, "windir");
}

void RunSettings::ReadSwitches(RegistryAccessor& registry) {
  ProfilePath = LookUpProfilePath(registry, UserName);
  force = LookUpForceSwitch(registry);
  pilot = LookUpSwitch(registry, reg::kPilotValue);
}

void RunSettings::ReadPolicies(RegistryAccessor& registry, Platform& platform) {
  reference = LookUpPolicyFolder(registry, platform, reg::kReferenceValue);
  keep = LookUpKeepList(registry);
  quarantine = LookUpQuarantineDays(registry);
  user_folder = LookUpPolicyFolder(registry, platform, reg::kUserFolderValue);
  max_deletions = LookUpMaxDeletions(registry);
  skip_unchanged = LookUpSkipUnchanged(registry);
  AppDataDir = LookUpAppDataDir(registry);
  if (user_folder.named && user_folder.error == 0) {
    shell_folders = LookUpShellFolders(registry, platform);
    machine_folders = LookUpMachineFolders(registry, platform);
  }
  // Has to precede UserFolder() below, which builds on AppDataDir when no policy names the folder.
  if (AppDataDir.empty()) AppDataDir = ProfilePath + "\\Application Data";
  const std::string user = UserFolder();
  // "H:\Quick" looks up 'H'; "\\server\share" has no colon in second place and is skipped. The
  // size test keeps index 1 inside a short or empty folder.
  if (user.size() >= 2 && user[1] == ':') user_drive_share = LookUpNetworkDrive(registry, user[0]);
}

bool RunSettings::ClosesByItself() const { return ArgumentCount(command_line) == 0; }

std::string RunSettings::UserFolder() const {
  // Tests named alone, not error: a folder named by a policy whose look-up failed does not fall
  // back to the default.
  return user_folder.named ? user_folder.folder : AppDataDir + kUserFolderTail;
}

std::string RunSettings::ReferenceFolder() const {
  return reference.named ? reference.folder : WinDir + kReferenceFolderTail;
}

}  // namespace pinwell
