// A model set up as a typical machine: alice logged on, Windows in C:\WINDOWS,
// her profile in the machine's profile list, her application-data folder in
// Shell Folders, and a reference Quick Launch folder holding three icons.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingView.h"
#include "support/StoredString.h"
#include "support/WindowsModel.h"
#include "sync/Lookups.h"
#include "sync/StartupRun.h"

namespace pinwell::testing {

using model::Op;
using model::WindowsModel;

inline constexpr char kWinDir[] = "C:\\WINDOWS";
inline constexpr char kProfile[] = "C:\\Documents and Settings\\alice";
inline constexpr char kAppData[] = "C:\\Documents and Settings\\alice\\Application Data";
inline constexpr char kQuickLaunch[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
inline constexpr char kReferenceFolder[] =
    "C:\\WINDOWS\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
inline constexpr char kUserFolder[] =
    "C:\\Documents and Settings\\alice\\Application Data"
    "\\Microsoft\\Internet Explorer\\Quick Launch";
inline const std::string kProfileKey = std::string(reg::kProfileList) + "alice";

// The reference icons, named so that creation order and the file system's
// sorted order agree.
inline const std::vector<std::string> kReferenceIcons = {"Browser.lnk", "Mail.lnk",
                                                         "Show Desktop.scf"};

// A registry value exactly as stored: its type and its bytes.
struct Stored {
  DWord type;
  std::vector<std::uint8_t> data;
};
// A string stored with its terminating zero.
inline Stored Sz(const std::string& text, DWord type = win::kRegSz) {
  std::vector<std::uint8_t> data = Utf16LeBytes(text);
  data.insert(data.end(), {0, 0});
  return {type, data};
}
// A text stored as it is, without a terminator added.
inline Stored Raw(const std::string& text, DWord type = win::kRegSz) {
  return {type, Utf16LeBytes(text)};
}

inline std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string InReference(const std::string& name) {
  return std::string(kReferenceFolder) + "\\" + name;
}
inline std::string InUserFolder(const std::string& name) {
  return std::string(kUserFolder) + "\\" + name;
}
inline std::string Copying(const std::string& name) {
  return "Copying " + name + " from Reference folder to User folder";
}
inline std::string CopyProblem(const std::string& source, const std::string& destination,
                               DWord code) {
  return "Problem while copying " + source + " to " + destination +
         " Error: " + std::to_string(code);
}
inline std::vector<std::string> Header(const std::string& reference = kReferenceFolder,
                                       const std::string& user = kUserFolder) {
  return {"Reference Quick Launch Folder:", " " + reference,
          "User Quick Launch Folder:", " " + user};
}
inline std::vector<std::string> Concat(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline std::string IconContent(const std::string& name) { return "reference icon " + name; }

// A folder of exactly length characters: "C:" and names of 'p's, 200 at most
// (the file system's limit on one name is 255).
inline std::string FolderOfLength(std::size_t length) {
  std::string path = "C:";
  while (path.size() < length) {
    std::size_t name = std::min<std::size_t>(200, length - path.size() - 1);
    if (length - path.size() - 1 - name == 1) --name;  // no room left for an empty name
    path += "\\" + std::string(name, 'p');
  }
  return path;
}

// Every entry below folder, at every depth, in listing order: its path below
// folder, its content (or "<folder>") and its attributes.
inline std::vector<std::string> Tree(const WindowsModel& windows, const std::string& folder) {
  std::vector<std::string> tree;
  for (const auto& name : windows.List(folder)) {
    const std::string path = folder + "\\" + name;
    const bool sub = windows.IsFolder(path);
    tree.push_back(name + " | " + (sub ? "<folder>" : windows.Content(path)) + " | " +
                   std::to_string(windows.AttributesOf(path)));
    if (sub) {
      for (const auto& below : Tree(windows, path)) tree.push_back(name + "\\" + below);
    }
  }
  return tree;
}

// The run changed nothing on disk: no attribute change, folder made or
// removed, current folder change, deletion, copy or move; nor any call of
// also, the reads that the case rules out too.
inline void ExpectNoFileChanges(const WindowsModel& windows, std::initializer_list<Op> also = {}) {
  std::vector<Op> ops = {Op::SetAttributes,   Op::MakeDirectory, Op::RemoveFolder,
                         Op::ChangeDirectory, Op::RemoveFile,    Op::CopyOver,
                         Op::MoveEntry};
  ops.insert(ops.end(), also.begin(), also.end());
  for (const Op op : ops) {
    EXPECT_EQ(windows.Calls(op), 0) << "file operation " << static_cast<int>(op);
  }
}

// Lays out the typical machine on a model (of a kind of its own, for a test
// that changes how some call answers).
inline void FurnishTypicalMachine(WindowsModel& windows) {
  windows.SetEnv("USERNAME", "alice");
  windows.SetEnv("windir", kWinDir);
  windows.SetString(kHkeyLocalMachine, kProfileKey, reg::kProfileImagePath, kProfile);
  windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, kAppData);
  windows.AddFolder(kReferenceFolder);
  for (const auto& name : kReferenceIcons) windows.AddFile(InReference(name), IconContent(name));
  windows.SetCommandLine("C:\\Pinwell32.exe");
}

// One machine, its window's view and one run over them. Table tests make one
// per case; TypicalMachine makes one per test.
struct Machine {
  Machine() { FurnishTypicalMachine(windows); }

  // The user folder as a previous run left it, plus whatever the user added.
  void GiveUserFolder(const std::vector<std::string>& extras = {}) {
    windows.AddFolder(kUserFolder);
    for (const auto& name : extras) windows.AddFile(InUserFolder(name), "user's own " + name);
  }
  void SetUserSwitch(const std::string& value) {
    windows.SetString(kHkeyCurrentUser, reg::kMakerKey, reg::kForceValue, value);
  }

  // Runs once; the run stays alive so that its state can be inspected.
  void RunStartup() {
    run = std::make_unique<StartupRun>(windows, view);
    run->Run();
  }
  // Runs once and returns the error's message, failing when none was raised.
  std::string RunExpectingError() {
    run = std::make_unique<StartupRun>(windows, view);
    try {
      run->Run();
    } catch (const RunError& error) {
      return error.message();
    }
    ADD_FAILURE() << "the run raised no error";
    return {};
  }
  const StartupState& state() const { return run->state(); }
  const RunSettings& settings() const { return run->settings(); }

  WindowsModel windows;
  RecordingView view;
  std::unique_ptr<StartupRun> run;
};

class TypicalMachine : public ::testing::Test, public Machine {};

// A run event's quarantine folder, the string after its count of reference
// entries (%9 of event 1, %13 of events 5 and 7, %11 of the others), and its
// release, right after it.
template <typename Written>
std::size_t QuarantinePlace(const Written& event) {
  if (event.id == kEventCleanRun) return 8;
  if (event.id == kEventPilotRunWithProblems || event.id == kEventEmptyReferencePilotRun) {
    return 12;
  }
  return 10;
}
template <typename Written>
const std::string& QuarantineString(const Written& event) {
  return event.strings.at(QuarantinePlace(event));
}
template <typename Written>
const std::string& ReleaseString(const Written& event) {
  return event.strings.at(QuarantinePlace(event) + 1);
}

}  // namespace pinwell::testing
