// The platform contract of GetFullPathNameW: a path made absolute by text
// alone, against the current folder, the same on the model and on the real
// call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// The answer of one call with a buffer of size characters: the result, the
// buffer's text when it fits, the code when it fails.
struct FullPathAnswer {
  DWord result = 0;
  std::string text;
  DWord error = 0;
};

FullPathAnswer AskFullPath(Platform& platform, const std::string& path, DWord size = 1024) {
  std::vector<char> buffer(size + 1, '#');
  FullPathAnswer answer;
  answer.result = platform.FullPathName(path, buffer.data(), size);
  if (answer.result == 0) {
    answer.error = platform.LastError();
  } else if (answer.result < size) {
    answer.text.assign(buffer.data(), answer.result);
    EXPECT_EQ(buffer[answer.result], '\0') << path;
  }
  return answer;
}

TEST_P(Contract, FullPathResolvesByTextAlone) {
  B().MakeFolder(At("real"));
  ASSERT_TRUE(P().ChangeDirectory(At("real")));
  const std::string scratch = B().Scratch();
  const std::string drive = scratch.substr(0, 2);  // "C:"
  struct Case {
    const char* name;
    std::string path;
    std::string full;
  };
  const Case cases[] = {
      {"absolute, missing", At("missing\\Quick Launch"), At("missing\\Quick Launch")},
      {"case kept", At("MiXed\\CASE"), At("MiXed\\CASE")},
      {"dots resolved", At("a\\.\\b\\..\\c"), At("a\\c")},
      {"dots above a missing folder", At("missing\\..\\..\\x"),
       scratch.substr(0, scratch.rfind('\\')) + "\\x"},
      {"separators collapsed and turned", scratch + "\\\\a//b", At("a\\b")},
      {"trailing backslash kept", At("a\\"), At("a\\")},
      {"trailing dots and spaces of the last part dropped", At("name. ."), At("name")},
      {"relative, against the current folder", "Application Data\\x",
       At("real\\Application Data\\x")},
      {"relative with dots", "..\\other", At("other")},
      {"from the current drive's root", "\\Application Data", drive + "\\Application Data"},
      {"network path, below its share", "\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"network path, not above its share", "\\\\server\\share\\..\\..\\b", "\\\\server\\share\\b"},
  };
  for (const Case& c : cases) {
    const FullPathAnswer answer = AskFullPath(P(), c.path);
    EXPECT_EQ(answer.text, c.full) << c.name << ", error " << answer.error;
    EXPECT_EQ(answer.result, c.full.size()) << c.name;
  }
}

// Like GetEnvironmentVariableW: the length when it fits, else the size needed.
TEST_P(Contract, FullPathBufferSizes) {
  const std::string full = At("Quick Launch");
  const auto length = static_cast<DWord>(full.size());
  EXPECT_EQ(AskFullPath(P(), full, length + 1).text, full);
  EXPECT_EQ(AskFullPath(P(), full, length + 1).result, length);
  EXPECT_EQ(AskFullPath(P(), full, length).result, length + 1);
  EXPECT_EQ(AskFullPath(P(), full, 1).result, length + 1);
}

// The wide call resolves paths of any length a Windows path may have: past
// MAX_PATH as well, and a path in its "\\?\" form as it is.
TEST_P(Contract, FullPathResolvesLongPaths) {
  B().MakeFolder(At("real"));
  ASSERT_TRUE(P().ChangeDirectory(At("real")));
  const std::string base = At("");
  for (const std::size_t length : {259u, 260u, 261u, 300u, 1000u}) {
    const std::string path = base + std::string(length - base.size(), 'p');
    const FullPathAnswer answer = AskFullPath(P(), path, 4096);
    EXPECT_EQ(answer.result, length) << length;
    EXPECT_EQ(answer.text, path) << length;
  }
  const std::string relative(250, 'r');
  EXPECT_EQ(AskFullPath(P(), relative, 4096).text, At("real\\" + relative));
  const std::string extended = "\\\\?\\" + base + std::string(300, 'x');
  EXPECT_EQ(AskFullPath(P(), extended, 4096).text, extended);
}

}  // namespace
}  // namespace pinwell::contract
