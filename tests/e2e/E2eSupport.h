// What the end-to-end tests need around a real Pinwell32.exe: folders and files
// to lay out, registry values to set and put back, a process started with an
// environment of its own, and the windows of that process to find and read.
// Names and texts are UTF-8 here, as in the program; the calls are the wide
// ones.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/Handles.h"
#include "win32/WindowsApi.h"
#include "win32support/Win32Support.h"

namespace pinwell::e2e {

using std::chrono::milliseconds;

// The executable under test, as a Windows path. Taken from PINWELL32_EXE,
// which may hold a Unix path (Wine's Z: drive maps the root) or a Windows one.
std::string ExecutableUnderTest();
// "/abs/dir/a.exe" -> "Z:\abs\dir\a.exe"; "C:/x/a.exe" -> "C:\x\a.exe".
std::string ToWindowsPath(std::string path);

// `name` made this test program's own: followed by "-" and the process id, so
// that the programs ctest runs at the same time in one prefix never lay out,
// or remove, each other's folders. The folders above such names stay.
std::string OwnName(const std::string& name);

// The Quick Launch folder below an application-data folder, and below the
// Windows directory's "Application Data".
inline constexpr char kQuickLaunch[] = "\\Microsoft\\Internet Explorer\\Quick Launch";

// One case's folders under C:\e2e\<case>-<process id>: a Windows directory
// with the reference Quick Launch folder, and an application-data folder that
// the Shell Folders value points at. The event tests give the two one-letter
// names: Wine's debug output shows only the first 300 characters or so of a
// string.
struct Layout {
  explicit Layout(const std::string& case_name, const std::string& windows_name = "WINDOWS",
                  const std::string& app_data_name = "AppData")
      : base("C:\\e2e\\" + OwnName(case_name)),
        windir(base + "\\" + windows_name),
        app_data(base + "\\" + app_data_name),
        reference(windir + "\\Application Data" + kQuickLaunch),
        user(app_data + kQuickLaunch) {}
  std::string base, windir, app_data, reference, user;
};

// Files, folders and registry keys: the helpers shared with the contract suite.
using win32test::Fail;
using win32test::IsFolder;
using win32test::KeyExists;
using win32test::ListFolder;
using win32test::MakeFolders;
using win32test::ReadFile;
using win32test::RemoveTree;
using win32test::WriteFile;
using win32test::WriteValue;

// A registry value set for one test and put back as it was when the guard goes:
// deleted when it did not exist, otherwise restored with its type and data.
class SavedRegistryValue {
 public:
  SavedRegistryValue(HKEY root, std::string key, std::string name);
  ~SavedRegistryValue();
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

  // A REG_SZ of the text in UTF-16, its zero included.
  void SetString(const std::string& text);
  void SetDword(DWORD value);
  void Remove();

 private:
  void Write(DWORD type, const void* data, DWORD size);
  HKEY root_;
  std::string key_, name_;
  bool existed_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
};

// Deletes, when it goes, every level of a key path that did not exist when it
// was made (the program creates the keys it reads), deepest first.
class KeyCleanup {
 public:
  KeyCleanup(HKEY root, const std::string& path);
  ~KeyCleanup();
  KeyCleanup(const KeyCleanup&) = delete;
  KeyCleanup& operator=(const KeyCleanup&) = delete;

 private:
  HKEY root_;
  std::vector<std::string> missing_;  // shallowest first
};

// The registry values that one test case sets under HKLM or HKCU: when it
// ends, each value is put back, then the levels of its key that the case made
// go.
class CaseValues {
 public:
  // A REG_SZ of text when given, else a REG_DWORD of number.
  void Set(HKEY root, const std::string& key, const std::string& name, const std::string* text,
           DWORD number = 0);

 private:
  // Values put back before their keys go (members go in the reverse order of
  // their declaration).
  std::vector<std::unique_ptr<KeyCleanup>> cleanups_;
  std::vector<std::unique_ptr<SavedRegistryValue>> values_;
};

// What one run of the program reads and creates in the registry, for one
// test: the keys it creates go again at the end, the values set here put back
// before them (members go in the reverse order of their declaration).
struct RunRegistry {
  explicit RunRegistry(const std::string& user_name);
  KeyCleanup user_maker_key, machine_maker_key, profile_key;
  SavedRegistryValue shell_app_data, user_force, machine_force;
};

// A started process; terminated when the owner goes if it still runs, so a
// failed test leaves nothing behind.
class Process {
 public:
  // `overrides` replace (or add) environment variables of this process's own
  // environment for the child; the rest is inherited. The child gets a wide
  // environment block, so that a value holds any character.
  static Process Start(const std::string& exe, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& overrides);
  Process(Process&& other) noexcept;
  ~Process();

  DWORD id() const { return id_; }
  bool WaitForExit(milliseconds timeout) const;  // true once it has ended
  bool Running() const { return !WaitForExit(milliseconds(0)); }
  DWORD ExitCode() const;

 private:
  Process(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

// Top-level windows of a process with the given class name ("" for any).
std::vector<HWND> WindowsOf(DWORD process_id, const std::string& class_name);
// Polls until a visible top-level window of the class belongs to the process;
// nullptr when the timeout passes or the process ends first.
HWND WaitForWindow(const Process& process, const std::string& class_name, milliseconds timeout);

std::string ClassOf(HWND window);
// The child windows of `window`, at every depth.
std::vector<HWND> ChildrenOf(HWND window);
// Whether a visible child of `window` is an icon part (a static of style
// SS_ICON) that shows an icon.
bool HasVisibleIcon(HWND window);
// The window's text as UTF-8, read with the wide WM_GETTEXT, which also works
// across processes; a lone surrogate shows as "<U+D800>".
std::string TextOf(HWND window);
// The window's rectangle in the client coordinates of `parent`.
RECT RectIn(HWND window, HWND parent);
LONG StyleOf(HWND window);
LONG ExStyleOf(HWND window);

// Presses a button of another process the way a click does.
void Click(HWND button);
void PostClose(HWND window);
// The close box, Alt+F4 and the system menu's Close all come as this command.
void PostSystemClose(HWND window);
// The answer of `window` to WM_QUERYENDSESSION (log-off), or 0 without one.
LRESULT QueryEndSession(HWND window);

// The window that has the keyboard focus in the GUI thread of `window`.
HWND FocusIn(HWND window);
// Polls until the focus in the thread of `window` is `wanted`; returns the
// focus found last.
HWND WaitForFocus(HWND window, HWND wanted, milliseconds timeout);
// A key pressed and released, as the keyboard queues it for the focused
// `target` of another process (posted, so it goes through that process's
// message loop).
void PressKey(HWND target, WORD virtual_key);

// While it lives, Shift is down in the keyboard state of the thread of
// `window`, which this thread shares for the time.
class HeldShift {
 public:
  explicit HeldShift(HWND window);
  ~HeldShift();
  HeldShift(const HeldShift&) = delete;
  HeldShift& operator=(const HeldShift&) = delete;

 private:
  void Set(bool down);
  DWORD ours_, theirs_;
};

}  // namespace pinwell::e2e
