// GetEnvironmentVariableW, ExpandEnvironmentStringsW and GetCommandLineW.
#include <gtest/gtest.h>

#include <string>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// What the call returns, what it writes at the start of a 300-byte buffer
// first filled with "#", and the last error it leaves (kJunkError: the one it
// found). The wide call's answer, counted in UTF-8 bytes: the length when it
// fits, else the size needed.
TEST_P(Contract, EnvironmentValueAnswersInUtf8Bytes) {
  // PINWELL_CONTRACT_MISSING is not set here: it and the empty variable both return 0 below, and
  // the last error and the written terminator tell them apart.
  B().SetEnv("PINWELL_CONTRACT_NAME", "Alice");
  B().SetEnv("PINWELL_CONTRACT_EMPTY", "");
  // With its terminator the value takes 260, so a size of 260 just holds it and 259 is one short.
  B().SetEnv("PINWELL_CONTRACT_LONG", std::string(259, 'w'));
  // Built by count because a literal "\0" would turn into an empty string and the expected
  // terminator would vanish.
  const std::string zero(1, '\0');
  struct Case {
    const char* name;
    std::string variable;
    DWord size;
    DWord result;
    std::string written;
    DWord last_error;
  };
  // The result changes meaning at the limit. "Alice" at size 6 fits with its terminator and gives
  // the length 5; at size 5 it does not fit and gives 6, the size with the terminator, and nothing
  // is written.
  const Case cases[] = {
      {"fits", "PINWELL_CONTRACT_NAME", 260, 5, "Alice" + zero, kJunkError},
      {"fits exactly", "PINWELL_CONTRACT_NAME", 6, 5, "Alice" + zero, kJunkError},
      {"name in another case", "pinwell_contract_Name", 260, 5, "Alice" + zero, kJunkError},
      {"no room for the terminator: size needed", "PINWELL_CONTRACT_NAME", 5, 6, "", kJunkError},
      {"no room at all", "PINWELL_CONTRACT_NAME", 0, 6, "", kJunkError},
      {"missing", "PINWELL_CONTRACT_MISSING", 260, 0, "", kErrorEnvVarNotFound},
      {"set to \"\": 0, buffer emptied, no error", "PINWELL_CONTRACT_EMPTY", 260, 0, zero,
       kJunkError},
      {"set to \"\", no room", "PINWELL_CONTRACT_EMPTY", 0, 1, "", kJunkError},
      {"259 characters", "PINWELL_CONTRACT_LONG", 260, 259, std::string(259, 'w') + zero,
       kJunkError},
      {"259 characters, one short", "PINWELL_CONTRACT_LONG", 259, 260, "", kJunkError},
  };
  for (const Case& c : cases) {
    // The buffer is longer than the largest size offered, 260, so a write past the offered room
    // shows up as a lost "#".
    std::string buffer(300, '#');
    EXPECT_EQ(P().EnvironmentValue(c.variable, buffer.data(), c.size), c.result) << c.name;
    // The whole buffer is compared: after "Alice" and its terminator 294 "#" must remain, and
    // where nothing is written, 300.
    EXPECT_EQ(buffer, c.written + std::string(300 - c.written.size(), '#')) << c.name;
    EXPECT_EQ(P().LastError(), c.last_error) << c.name;
  }
}

// ExpandEnvironmentStringsW: set variables replaced, names without regard to
// case; what names no variable stays as written.
TEST_P(Contract, ExpansionLeavesWhatIsNotSetAsWritten) {
  B().SetEnv("PINWELL_CONTRACT_DEPT", "sales");
  B().SetEnv("PINWELL_CONTRACT_EMPTY", "");
  B().SetEnv("PINWELL_CONTRACT_SHARE", "\\\\refsrv\\ql");
  const struct {
    const char* name;
    std::string text, expanded;
  } cases[] = {
      {"no reference", "C:\\Quick Launch", "C:\\Quick Launch"},
      {"a set variable", "\\\\refsrv\\%PINWELL_CONTRACT_DEPT%", "\\\\refsrv\\sales"},
      {"two, one in another case", "%pinwell_contract_share%\\%PINWELL_CONTRACT_DEPT%",
       "\\\\refsrv\\ql\\sales"},
      {"a variable not set", "\\\\refsrv\\%PINWELL_CONTRACT_NONE%",
       "\\\\refsrv\\%PINWELL_CONTRACT_NONE%"},
      {"one not set, then one set", "%PINWELL_CONTRACT_NONE%%PINWELL_CONTRACT_DEPT%",
       "%PINWELL_CONTRACT_NONE%sales"},
      {"a variable set to nothing", "a%PINWELL_CONTRACT_EMPTY%b", "ab"},
      {"no closing sign", "100%PINWELL_CONTRACT_DEPT", "100%PINWELL_CONTRACT_DEPT"},
      {"two signs alone", "a%%b", "a%%b"},
      {"names outside the code page",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba-%PINWELL_CONTRACT_DEPT%",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba-sales"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting text makes the empty case count: a call that succeeded without storing its
    // result would leave "untouched" instead of "".
    std::string expanded = "untouched";
    ASSERT_TRUE(P().ExpandEnvironment(c.text, &expanded)) << P().LastError();
    EXPECT_EQ(expanded, c.expanded);
  }
}

// The path may stand bare or in quotes, and only the start of the line is compared, so arguments
// may follow it.
TEST_P(Contract, CommandLineStartsWithTheProgramPath) {
  const std::string line = P().CommandLine();
  const std::string path = B().ProgramPath();
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  const bool plain = line.rfind(path, 0) == 0;
  const bool quoted = line.rfind("\"" + path + "\"", 0) == 0;
  EXPECT_TRUE(plain || quoted) << "line: " << line << "\npath: " << path;
}

}  // namespace
}  // namespace pinwell::contract
