// What the benchmark's bare loops share: the entries a listing gives besides
// the folder's own, and names compared without case, as CharUpperBuffW folds
// them.
#pragma once

#include <cwchar>
#include <string>

#include "win32/WindowsApi.h"

inline bool IsDotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

inline std::wstring Upper(const wchar_t* name) {
  std::wstring upper(name);
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}
