// The model's process: the environment as GetEnvironmentVariableA answers,
// the command line, and their faults.
#include <gtest/gtest.h>

#include <string>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;

TEST(ModelProcess, EnvironmentValueAnswersAsTheAnsiCall) {
  WindowsModel m;
  m.SetEnv("USERNAME", "alice");
  m.SetEnv("Empty", "");
  m.SetEnv("Long", std::string(259, 'x'));
  const std::string zero(1, '\0');
  struct Case {
    const char* name;
    DWord size;
    DWord result;
    std::string written;  // what the call wrote at the buffer's start
    DWord last_error;     // left for LastError, which is 1234 before the call
  };
  const Case cases[] = {
      {"USERNAME", 260, 5, "alice" + zero, 1234},
      {"username", 6, 5, "alice" + zero, 1234},  // names are case-insensitive
      {"UserName", 5, 6, "", 1234},              // no room for the terminator: size needed
      {"USERNAME", 0, 6, "", 1234},
      {"Missing", 260, 0, "", kErrorEnvVarNotFound},
      {"EMPTY", 260, 0, zero, 1234},  // set to "": 0, buffer emptied, no error
      {"Empty", 0, 1, "", 1234},
      {"long", 260, 259, std::string(259, 'x') + zero, 1234},
      {"long", 259, 260, "", 1234},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + " in " + std::to_string(c.size);
    std::string buffer(300, '#');
    m.FailCall(Op::RemoveFile, 1, 1234);
    EXPECT_FALSE(m.RemoveFile("C:\\x"));
    EXPECT_EQ(m.EnvironmentValue(c.name, buffer.data(), c.size), c.result) << label;
    EXPECT_EQ(buffer, c.written + std::string(300 - c.written.size(), '#')) << label;
    EXPECT_EQ(m.LastError(), c.last_error) << label;
  }
}

TEST(ModelProcess, EnvironmentCanBeChangedAndFaulted) {
  WindowsModel m;
  char buffer[16] = {};
  m.SetEnv("windir", "C:\\WINDOWS");
  m.SetEnv("WINDIR", "D:\\WIN");  // the same variable
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "D:\\WIN");
  m.FailCall(Op::EnvironmentValue, 1, kErrorInvalidData);
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 0u);
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  m.UnsetEnv("WinDir");
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 0u);
  EXPECT_EQ(m.LastError(), kErrorEnvVarNotFound);
  EXPECT_STREQ(buffer, "D:\\WIN");
  EXPECT_EQ(m.Calls(Op::EnvironmentValue), 3);
}

TEST(ModelProcess, CommandLineIsWhatWasSet) {
  WindowsModel m;
  EXPECT_EQ(m.CommandLine(), "C:\\Pinwell32.exe");
  m.SetCommandLine("\"C:\\Program Files\\Pinwell32.exe\"  /stay");
  EXPECT_EQ(m.CommandLine(), "\"C:\\Program Files\\Pinwell32.exe\"  /stay");
  m.FailCall(Op::CommandLine, 1, kErrorInvalidData);
  EXPECT_EQ(m.CommandLine(), "");
  EXPECT_EQ(m.Calls(Op::CommandLine), 3);
}

}  // namespace
}  // namespace pinwell::model
