// The fixture of the event tests under Wine: a machine of the case's own, its
// reference holding three icons and its user folder two extras, the program
// started with the event channel on (DebugOutput.h); and the helpers that read
// a run's window and strings.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "E2eSupport.h"

namespace pinwell::e2e {

inline constexpr char kUserName[] = "e2eevents";

inline constexpr std::chrono::seconds kStartTimeout(60);
// A window that closes itself: its tick at one second, then Wine's teardown.
inline constexpr std::chrono::seconds kExitTimeout(30);

inline constexpr int kMemoId = 1005;
inline constexpr int kCloseId = 1006;

// The lines of a window's text, each ended by CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The lines of one insertion string, in any order: a folder's listing order
// under Wine is the Linux file system's.
inline std::multiset<std::wstring> LinesOf(const std::wstring& text) {
  std::multiset<std::wstring> lines;
  if (text.empty()) return lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.insert(text.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) return lines;
    start = end + 2;
  }
}

class EventLogTest : public testing::Test {
 protected:
  // The case's folders, made afresh, with short names: Wine shows only the
  // first 300 characters or so of each string.
  EventLogTest() : layout_("ev", "W", "A") {}

  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    ASSERT_TRUE(DebugOutput().available())
        << "PINWELL_WINE_STDERR must name the file that takes the standard error "
           "(scripts/wine-run.sh)";
    registry_.user_force.Remove();
    registry_.machine_force.Remove();
    RemoveTree(layout_.base);
    MakeFolders(layout_.reference);
    for (const char* name : {"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}) {
      WriteFile(layout_.reference + "\\" + name, std::string("shortcut ") + name);
    }
    MakeFolders(layout_.user);
    for (const char* name : {"Old.lnk", "Zed.lnk"})
      WriteFile(layout_.user + "\\" + name, "user's own");
    registry_.shell_app_data.SetString(layout_.app_data);
  }
  void TearDown() override { RemoveTree(layout_.base); }

  Process Start(const std::vector<std::string>& arguments) {
    return Process::Start(
        exe_, arguments,
        {{"USERNAME", kUserName}, {"windir", layout_.windir}, {"WINEDEBUG", kEventChannel}});
  }

  // The strings of a run's event: the user, the two folders, the counts.
  std::vector<std::string> RunStrings(int copied, int deleted) const {
    return {kUserName, layout_.reference, layout_.user, std::to_string(copied),
            std::to_string(deleted)};
  }

  std::string exe_;
  const Layout layout_;
  RunRegistry registry_{kUserName};
};

}  // namespace pinwell::e2e
