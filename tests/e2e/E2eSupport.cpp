/*
 * Supports tests that drive a real Windows program from outside: it sets up registry state, starts
 * the program with an adjusted environment, then finds its windows and exchanges messages with
 * them. The registry guards record what exists when they are made and undo changes in their
 * destructors, so each must be constructed before the change it is to undo. A started process is
 * held by its handle, while its windows are looked up by process id. Text is converted from UTF-8
 * at the edge of each wide call and back again when read. Messages that need an answer are sent
 * with a timeout, so a hung program cannot block the test for good.
 */
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "sync/Lookups.h"
#include "win32/Wide.h"

namespace pinwell::e2e {

namespace {

using win32::ShownText;
using win32::UniqueRegKey;
using win32::Wide;

// The pause between two looks in WaitForWindow and WaitForFocus; either can overrun its timeout by
// about this much.
constexpr milliseconds kPollStep(20);
constexpr UINT kMessageTimeoutMs = 5000;

// Folds A to Z only, whatever the locale; a letter such as É stays as it is, so names that differ
// only in the case of such a letter do not match.
std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  });
  return text;
}

// A test's own name or text as a wide string; one that is not UTF-8 is the
// test's mistake.
std::wstring WideOf(const std::string& utf8) {
  const auto wide = Wide(utf8);
  if (!wide) throw std::invalid_argument("not UTF-8: " + utf8);
  return *wide;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  // GetClassNameW returns 0 on failure, for instance when the window has just been destroyed, and
  // the result is then an empty string.
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

LONG OpenKey(HKEY root, const std::string& path, REGSAM access, UniqueRegKey* key) {
  return ::RegOpenKeyExW(root, WideOf(path).c_str(), 0, access, key->put());
}

}  // namespace

std::string ToWindowsPath(std::string path) {
  // Only a path that starts with a slash gets the drive; a relative path or one with a drive
  // letter just has its slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string OwnName(const std::string& name) {
  return name + "-" + std::to_string(::GetCurrentProcessId());
}

std::string ExecutableUnderTest() {
  // With no buffer the call returns the size including the closing zero; the second call returns
  // the length without it, and the resize drops that zero. For a value of 10 characters the two
  // results are 11 and 10. A result of 0 means that the variable is not set.
  const DWORD size = ::GetEnvironmentVariableW(L"PINWELL32_EXE", nullptr, 0);
  if (size == 0) return std::string();
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(L"PINWELL32_EXE", value.data(), size));
  return ToWindowsPath(ShownText(value));
}

SavedRegistryValue::SavedRegistryValue(HKEY root, std::string key, std::string name)
    : root_(root), key_(std::move(key)), name_(std::move(name)) {
  UniqueRegKey opened;
  // A missing key leaves existed_ false, which makes the destructor delete the value instead of
  // writing one back.
  if (OpenKey(root_, key_, KEY_READ, &opened) != ERROR_SUCCESS) return;
  const std::wstring wide_name = WideOf(name_);
  DWORD size = 0;
  // The first query passes no buffer and fetches only the type and the size in bytes, so that
  // data_ can be sized for the second.
  if (::RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type_, nullptr, &size) !=
      ERROR_SUCCESS) {
    return;
  }
  data_.resize(size);
  if (::RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type_, data_.data(), &size) ==
      ERROR_SUCCESS) {
    data_.resize(size);
    existed_ = true;
  }
}

SavedRegistryValue::~SavedRegistryValue() {
  // A throw here would end the whole test program; the failure is reported instead.
  try {
    if (existed_) {
      Write(type_, data_.data(), static_cast<DWORD>(data_.size()));
    } else {
      Remove();
    }
  } catch (const std::exception& error) {
    ADD_FAILURE() << "cannot put back " << key_ << "\\" << name_ << ": " << error.what();
  }
}

void SavedRegistryValue::SetString(const std::string& text) {
  const std::wstring wide = WideOf(text);
  // The size is in bytes and counts the closing zero: "ab" is (2 + 1) * 2 = 6 bytes with Windows'
  // two-byte wchar_t.
  Write(REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void SavedRegistryValue::SetDword(DWORD value) { Write(REG_DWORD, &value, sizeof value); }

void SavedRegistryValue::Remove() {
  UniqueRegKey opened;
  // A missing key or value is no error here, since the value is then already absent.
  if (OpenKey(root_, key_, KEY_SET_VALUE, &opened) == ERROR_SUCCESS) {
    ::RegDeleteValueW(opened.get(), WideOf(name_).c_str());
  }
}

// The wide call, so that the data read by RegQueryValueExW goes back as it was
// and a string is stored in the program's own terms.
void SavedRegistryValue::Write(DWORD type, const void* data, DWORD size) {
  UniqueRegKey opened;
  // This opens the key when it exists and otherwise creates it with its missing parents, which is
  // why a KeyCleanup has to look at the path before the first write.
  if (::RegCreateKeyExW(root_, WideOf(key_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, opened.put(), nullptr) != ERROR_SUCCESS) {
    Fail("RegCreateKeyExW", key_);
  }
  if (::RegSetValueExW(opened.get(), WideOf(name_).c_str(), 0, type, static_cast<const BYTE*>(data),
                       size) != ERROR_SUCCESS) {
    Fail("RegSetValueExW", key_ + "\\" + name_);
  }
}

KeyCleanup::KeyCleanup(HKEY root, const std::string& path) : root_(root) {
  // Each round takes a longer prefix of the path. "Software\A\B" gives "Software", "Software\A"
  // and, once find returns npos, the whole path, after which the loop ends.
  for (size_t end = 0; end != std::string::npos;) {
    end = path.find('\\', end + 1);
    std::string level = path.substr(0, end);
    UniqueRegKey key;
    if (OpenKey(root_, level, KEY_READ, &key) != ERROR_SUCCESS) missing_.push_back(level);
  }
}

KeyCleanup::~KeyCleanup() {
  // RegDeleteKeyW refuses a key that still has subkeys, so the deepest level must go first. For
  // the same reason a level stays if something else has created a key below it.
  for (auto level = missing_.rbegin(); level != missing_.rend(); ++level) {
    ::RegDeleteKeyW(root_, WideOf(*level).c_str());
  }
}

void CaseValues::Set(HKEY root, const std::string& key, const std::string& name,
                     const std::string* text, DWORD number) {
  // The cleanup must be made before the value is set, because setting it creates the key and the
  // cleanup would then find no level missing.
  cleanups_.push_back(std::make_unique<KeyCleanup>(root, key));
  values_.push_back(std::make_unique<SavedRegistryValue>(root, key, name));
  if (text != nullptr) {
    values_.back()->SetString(*text);
  } else {
    values_.back()->SetDword(number);
  }
}

// Only the executable's path is quoted. The arguments are joined with spaces as they stand, so one
// that contains a space must bring its own quotes.
Process Process::Start(const std::string& exe, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& overrides) {
  // The environment block, wide: ours without the overridden names, then the
  // overrides.
  std::wstring block;
  // The block is a run of zero-terminated strings closed by an empty one, so each step skips an
  // entry's length plus its zero.
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0';
         entry += std::wstring_view(entry).size() + 1) {
      std::wstring text = entry;
      // Searching from index 1 gives "=C:=C:\" the name "=C:"; from index 0 the name would be
      // empty.
      size_t equals = text.find(L'=', 1);  // entries like "=C:=C:\" start with '='
      std::wstring name = Lower(text.substr(0, equals));
      // Windows ignores case in variable names: an override of "WINDIR" must also drop an
      // inherited "windir", or the child would get both.
      bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto& item) {
        return Lower(WideOf(item.first)) == name;
      });
      if (!replaced) block += text + L'\0';
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : overrides) block += WideOf(name + "=" + value) + L'\0';
  block += L'\0';

  std::string command_line = "\"" + exe + "\"";
  for (const std::string& argument : arguments) command_line += " " + argument;
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // modified.
  std::wstring wide_command_line = WideOf(command_line);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(WideOf(exe).c_str(), wide_command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info)) {
    Fail("CreateProcessW", command_line);
  }
  ::CloseHandle(info.hThread);
  // The returned Process takes over the process handle and closes it in its destructor.
  return Process(info.hProcess, info.dwProcessId);
}

// The source is left with a null handle, so its destructor neither terminates the process nor
// closes the handle that has moved here.
Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), id_(other.id_) {}

Process::~Process() {
  if (handle_ == nullptr) return;
  // TerminateProcess only starts the end of the process, hence the wait of up to 10 seconds before
  // the handle is closed.
  if (Running()) {
    ::TerminateProcess(handle_, 1);
    ::WaitForSingleObject(handle_, 10000);
  }
  ::CloseHandle(handle_);
}

bool Process::WaitForExit(milliseconds timeout) const {
  return ::WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
  // A process that still runs also yields STILL_ACTIVE (259), so call WaitForExit first to get a
  // real exit code.
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(handle_, &code);
  return code;
}

std::vector<HWND> WindowsOf(DWORD process_id, const std::string& class_name) {
  // The Windows callback cannot capture variables, so the search terms and the result list travel
  // through its LPARAM.
  struct Query {
    DWORD process_id;
    const std::string* class_name;
    std::vector<HWND> found;
  } query{process_id, &class_name, {}};
  ::EnumWindows(
      [](HWND window, LPARAM param) WINAPI -> BOOL {
        auto* q = reinterpret_cast<Query*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == q->process_id &&
            (q->class_name->empty() || ClassOf(window) == *q->class_name)) {
          q->found.push_back(window);
        }
        // TRUE keeps the enumeration going; FALSE would stop it at this window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND WaitForWindow(const Process& process, const std::string& class_name, milliseconds timeout) {
  // With a timeout of zero the loop body never runs and the result is nullptr, even if a window is
  // already shown.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (HWND window : WindowsOf(process.id(), class_name)) {
      if (::IsWindowVisible(window)) return window;
    }
    if (!process.Running()) return nullptr;
    std::this_thread::sleep_for(kPollStep);
  }
  return nullptr;
}

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> found;
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM param) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool HasVisibleIcon(HWND window) {
  for (HWND child : ChildrenOf(window)) {
    // The static control's type is one number in the low bits of the style, not a set of flags, so
    // it is masked out and compared whole.
    if (Lower(ClassName(child)) != L"static" || (StyleOf(child) & SS_TYPEMASK) != SS_ICON) continue;
    DWORD_PTR icon = 0;
    if (::IsWindowVisible(child) &&
        ::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                              &icon) &&
        icon != 0) {
      return true;
    }
  }
  return false;
}

std::string ClassOf(HWND window) { return ShownText(ClassName(window)); }

std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &length)) {
    return "<no answer to WM_GETTEXTLENGTH>";
  }
  // There is room for the closing zero, which WM_GETTEXT counts in the buffer size but not in its
  // result. The resize to that result also covers a text that became shorter between the two
  // messages.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied)) {
    return "<no answer to WM_GETTEXT>";
  }
  text.resize(copied);
  return ShownText(text);
}

RECT RectIn(HWND window, HWND parent) {
  // GetWindowRect answers in screen coordinates; the rectangle is then mapped as two points, its
  // top left and bottom right corners.
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

LONG StyleOf(HWND window) { return ::GetWindowLongW(window, GWL_STYLE); }
LONG ExStyleOf(HWND window) { return ::GetWindowLongW(window, GWL_EXSTYLE); }

void Click(HWND button) {
  // The message returns once the button's click has been handled. If handling it opens a modal
  // box, the call gives up after kMessageTimeoutMs, and the result is ignored either way.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored);
}

void PostClose(HWND window) { ::PostMessageW(window, WM_CLOSE, 0, 0); }

void PostSystemClose(HWND window) { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

LRESULT QueryEndSession(HWND window) {
  DWORD_PTR answer = 0;
  // A window that refuses the log-off and one that does not answer in time both give 0, so a
  // caller cannot tell them apart.
  if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &answer)) {
    return 0;
  }
  return static_cast<LRESULT>(answer);
}

HWND FocusIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetFocus would report only on the calling thread's own queue; this call can ask about another
  // process's thread, and it fails unless cbSize is set.
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

HWND WaitForFocus(HWND window, HWND wanted, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The first look comes before the deadline is checked, so even a timeout of zero returns the
  // current focus.
  HWND focus = FocusIn(window);
  while (focus != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
    focus = FocusIn(window);
  }
  return focus;
}

// For Tab, whose scan code is 0x0F, the press carries 0x000F0001 and the release 0xC00F0001 in the
// low 32 bits.
void PressKey(HWND target, WORD virtual_key) {
  // Repeat count 1 and the key's scan code; a release also has bits 30 and 31.
  LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageW(target, WM_KEYDOWN, virtual_key, scan | 1);
  ::PostMessageW(target, WM_KEYUP, virtual_key, scan | 1 | (LPARAM(3) << 30));
}

HeldShift::HeldShift(HWND window)
    : ours_(::GetCurrentThreadId()), theirs_(::GetWindowThreadProcessId(window, nullptr)) {
  // SetKeyboardState changes only the state that the calling thread sees, so the two threads must
  // share their input before Shift is set.
  if (!::AttachThreadInput(ours_, theirs_, TRUE)) {
    Fail("AttachThreadInput", "the keyboard state of the window's thread");
  }
  Set(true);
}

HeldShift::~HeldShift() {
  // Shift must be released while the threads are still attached; afterwards the change would no
  // longer reach the window's thread.
  Set(false);
  ::AttachThreadInput(ours_, theirs_, FALSE);
}

void HeldShift::Set(bool down) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  // The high bit, 0x80, marks a key as down. The other keys are written back as just read, but
  // Shift ends up released whatever its state was before the guard.
  keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
  ::SetKeyboardState(keys);
}

RunRegistry::RunRegistry(const std::string& user_name)
    : user_maker_key(HKEY_CURRENT_USER, reg::kMakerKey),
      machine_maker_key(HKEY_LOCAL_MACHINE, reg::kMakerKey),
      profile_key(HKEY_LOCAL_MACHINE, std::string(reg::kProfileList) + user_name),
      shell_app_data(HKEY_CURRENT_USER, reg::kShellFolders, reg::kAppData),
      user_force(HKEY_CURRENT_USER, reg::kMakerKey, reg::kForceValue),
      machine_force(HKEY_LOCAL_MACHINE, reg::kMakerKey, reg::kForceValue) {}

}  // namespace pinwell::e2e
