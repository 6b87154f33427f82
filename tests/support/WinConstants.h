// Win32 values the tests name and the program does not: attributes, error
// codes and registry types that set-ups, the model and the contract suite
// use. The values the program itself uses are in sync/Platform.h.
#pragma once

#include "sync/Platform.h"

namespace pinwell::win {

inline constexpr DWord kAttrReadOnly = 0x01;
inline constexpr DWord kAttrVolumeLabel = 0x08;
inline constexpr DWord kAttrArchive = 0x20;
inline constexpr DWord kAttrNormal = 0x80;

inline constexpr DWord kErrorNotSameDevice = 17;
inline constexpr DWord kErrorSharingViolation = 32;
inline constexpr DWord kErrorInvalidParameter = 87;
inline constexpr DWord kErrorInsufficientBuffer = 122;
inline constexpr DWord kErrorInvalidName = 123;
inline constexpr DWord kErrorDirNotEmpty = 145;
inline constexpr DWord kErrorDirectory = 267;

// Registry value types.
inline constexpr DWord kRegNone = 0;
inline constexpr DWord kRegBinary = 3;
inline constexpr DWord kRegMultiSz = 7;

// RegCreateKeyEx dispositions.
inline constexpr DWord kRegCreatedNewKey = 1;
inline constexpr DWord kRegOpenedExistingKey = 2;

}  // namespace pinwell::win
