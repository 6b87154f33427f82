// The contract suite's fixture and the helpers its files share: each case gets
// a fresh backend, so a fresh scratch folder and scratch key, and calls the
// Platform through JunkingPlatform. The backends instantiate it.
//
// The suite is laid out by API family: ContractPathsTest.cpp (how every file
// call resolves and refuses paths), ContractFullPathTest.cpp (full paths),
// ContractSearchTest.cpp (FindFirstFileW, FindNextFileW, FindClose),
// ContractFilesTest.cpp (the other file calls), ContractMoveTest.cpp (moves,
// folder removals, value enumeration, the local time), ContractIdentityTest.cpp
// (a file's or folder's identity and final path), ContractShareTest.cpp
// (network paths), ContractUnicodeTest.cpp (names beyond any code page, long
// paths), ContractRegistryTest.cpp, ContractProcessTest.cpp (environment,
// command line, expansion), ContractEventTest.cpp (the event log). A case that Wine cannot show as
// Windows does is skipped there with the reason; the model and real Windows still run it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contract/Backend.h"
#include "support/StoredString.h"
#include "support/WinConstants.h"

namespace pinwell::contract {

class Contract : public ::testing::TestWithParam<BackendFactory> {
 protected:
  void SetUp() override {
    backend_ = GetParam().make();
    platform_ = std::make_unique<JunkingPlatform>(*backend_);
  }
  void TearDown() override {
    platform_.reset();
    backend_.reset();
  }

  Backend& B() { return *backend_; }
  Platform& P() { return *platform_; }
  // A path in this case's scratch folder.
  std::string At(const std::string& name) { return backend_->Scratch() + "\\" + name; }

 private:
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<JunkingPlatform> platform_;
};

// A plain file's attributes as the backends make it.
inline constexpr DWord kPlain = win::kAttrArchive;

// A call on one path and the code it must fail with.
struct PathFailure {
  const char* name;
  std::string path;
  DWord error;
};

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A UTF-8 text as Windows stores string values: UTF-16LE units, nothing added.
inline std::vector<std::uint8_t> Utf16Bytes(const std::string& text) { return Utf16LeBytes(text); }

// A whole search: the entries in the order given and the code that ended it.
struct Listing {
  bool started = false;
  DWord first_error = 0;  // when FindFirst failed
  DWord end_error = 0;    // left by the FindNext that ended the search
  std::vector<FindEntry> entries;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const FindEntry& entry : entries) names.push_back(entry.name);
    return names;
  }
};

inline Listing List(Platform& platform, const std::string& pattern) {
  Listing listing;
  FindEntry entry;
  const SearchHandle search = platform.FindFirst(pattern, &entry);
  if (search == kNoSearch) {
    listing.first_error = platform.LastError();
    return listing;
  }
  listing.started = true;
  do {
    listing.entries.push_back(entry);
  } while (platform.FindNext(search, &entry));
  listing.end_error = platform.LastError();
  EXPECT_TRUE(platform.FindEnd(search)) << pattern;
  return listing;
}

}  // namespace pinwell::contract

// Skips the case on Wine, where it cannot show Windows' answer; the model and
// real Windows still run it.
#define PINWELL_SKIP_ON_WINE(why) \
  if (B().UnderWine()) GTEST_SKIP() << "the model's alone, Wine differs from Windows: " << why
// Skips the case when Wine runs as root, which writes over and deletes
// read-only files.
#define PINWELL_SKIP_AS_ROOT() \
  if (B().WineAsRoot()) GTEST_SKIP() << "Wine run as root writes over and deletes read-only files"
