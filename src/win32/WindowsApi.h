// The one place that includes <windows.h>. Everything in src/win32/ and the
// Windows-side test code includes this header instead, so that the macro
// settings below hold everywhere and the rest of the tree never sees the
// Windows macros (CopyFile, DeleteFile, min, max, ...).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
