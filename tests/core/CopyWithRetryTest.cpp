// Copying one reference entry over the user's, with one retry after clearing
// the destination's attributes.
#include <string>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

class CopyWithRetryTest : public TypicalMachine {
 protected:
  CopyWithRetryTest() { GiveUserFolder(); }

  bool Copy(const std::string& source, const std::string& destination) {
    return CopyWithRetry(machine, view, source, destination);
  }
};

TEST_F(CopyWithRetryTest, WritableDestinationIsReplacedAtTheFirstAttempt) {
  machine.AddFile(InU("Mail.lnk"), "old icon");

  EXPECT_TRUE(Copy(InR("Mail.lnk"), InU("Mail.lnk")));

  EXPECT_EQ(machine.Content(InU("Mail.lnk")), IconContent("Mail.lnk"));
  EXPECT_EQ(machine.Calls(Op::CopyOver), 1);
  EXPECT_EQ(machine.Calls(Op::SetAttributes), 0);
  EXPECT_EQ(view.log(), std::vector<std::string>{""});
}

TEST_F(CopyWithRetryTest, ProtectedDestinationIsReplacedWithoutALogLine) {
  const struct {
    const char* name;
    DWord attributes;
  } cases[] = {
      {"read-only", win::kAttrReadOnly},
      {"hidden", win::kAttrHidden},
      {"system", win::kAttrSystem},
      {"read-only, hidden and system", win::kAttrReadOnly | win::kAttrHidden | win::kAttrSystem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsModel fresh;
    RecordingView log;
    fresh.AddFile(InR("Mail.lnk"), "new icon");
    fresh.AddFile(InU("Mail.lnk"), "old icon", c.attributes);

    EXPECT_TRUE(CopyWithRetry(fresh, log, InR("Mail.lnk"), InU("Mail.lnk")));

    EXPECT_EQ(fresh.Content(InU("Mail.lnk")), "new icon");
    // The copy takes the source's attributes.
    EXPECT_EQ(fresh.AttributesOf(InU("Mail.lnk")), fresh.AttributesOf(InR("Mail.lnk")));
    EXPECT_EQ(fresh.Calls(Op::CopyOver), 2);
    EXPECT_EQ(fresh.Calls(Op::SetAttributes), 1);
    EXPECT_EQ(log.log(), std::vector<std::string>{""});
  }
}

TEST_F(CopyWithRetryTest, TwoFailedAttemptsGiveOneLineWithTheSecondAttemptsCode) {
  machine.AddFile(InU("Mail.lnk"), "old icon");
  machine.FailCall(Op::CopyOver, 1, win::kErrorSharingViolation);
  machine.FailCall(Op::CopyOver, 2, win::kErrorAccessDenied);

  EXPECT_FALSE(Copy(InR("Mail.lnk"), InU("Mail.lnk")));

  EXPECT_EQ(view.log(), (std::vector<std::string>{
                            "", CopyProblem(InR("Mail.lnk"), InU("Mail.lnk"), 5)}));
  EXPECT_EQ(machine.Calls(Op::CopyOver), 2);
  EXPECT_EQ(machine.Content(InU("Mail.lnk")), "old icon");
}

TEST_F(CopyWithRetryTest, RefusedCopiesAreLoggedWithThePlatformsCode) {
  machine.AddFolder(InR("Tools"));
  machine.AddFile(InR("Locked.lnk"), "locked");
  machine.HoldOpen(InR("Locked.lnk"), /*share_read=*/false, /*share_write=*/false);
  const struct {
    const char* name;
    std::string source;
    std::string destination;
    DWord code;
  } cases[] = {
      {"source missing", InR("Gone.lnk"), InU("Gone.lnk"), win::kErrorFileNotFound},
      {"source is a folder", InR("Tools"), InU("Tools"), win::kErrorAccessDenied},
      {"destination folder missing", InR("Mail.lnk"), InU("Missing\\Mail.lnk"),
       win::kErrorPathNotFound},
      {"source held open without sharing", InR("Locked.lnk"), InU("Locked.lnk"),
       win::kErrorSharingViolation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearLog();

    EXPECT_FALSE(Copy(c.source, c.destination));

    EXPECT_EQ(view.log(), std::vector<std::string>{CopyProblem(c.source, c.destination, c.code)});
    EXPECT_FALSE(machine.Exists(c.destination));
  }
}

TEST_F(CopyWithRetryTest, ErrorCodeIsWrittenAsAnUnsignedNumber) {
  for (DWord code : {0x80070005u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    view.ClearLog();
    machine.FailCall(Op::CopyOver, 1, code);
    machine.FailCall(Op::CopyOver, 2, code);

    EXPECT_FALSE(Copy(InR("Mail.lnk"), InU("Mail.lnk")));

    EXPECT_EQ(view.log(),
              std::vector<std::string>{CopyProblem(InR("Mail.lnk"), InU("Mail.lnk"), code)});
  }
}

// Paths are neither normalised nor cut, whatever their length.
TEST_F(CopyWithRetryTest, FailureLineHoldsThePathsExactlyAsPassed) {
  const struct {
    const char* name;
    std::string source;
    std::string destination;
  } cases[] = {
      {"doubled and trailing separators", "C:\\WINDOWS\\\\Quick Launch\\Mail.lnk",
       "C:\\User Folder\\.\\Mail.lnk\\"},
      {"blanks and high bytes", " C:\\Caf\xE9\\Mail.lnk ", "relative\\d\xE9p\xF4t\\Mail.lnk"},
      {"300-character source", "C:\\" + std::string(297, 's'), InU("Mail.lnk")},
      {"1000-character destination", InR("Mail.lnk"), "C:\\" + std::string(997, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearLog();
    machine.FailCall(Op::CopyOver, 1, win::kErrorFilenameExcedRange);
    machine.FailCall(Op::CopyOver, 2, win::kErrorFilenameExcedRange);

    EXPECT_FALSE(Copy(c.source, c.destination));

    EXPECT_EQ(view.log(), std::vector<std::string>{CopyProblem(c.source, c.destination, 206)});
  }
}

}  // namespace
}  // namespace pinwell::testing
