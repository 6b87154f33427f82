// Copying one reference entry over the user's, with one retry after clearing
// the destination's attributes.
#include <string>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

// Checks CopyWithRetry by its result, the destination left on the model, the calls counted and the
// lines logged. A refused copy leads to an attribute reset and one more copy; success at either
// attempt logs nothing, and a second refusal gives false and one line with its code. Refusals come
// from the model's own rules or from faults queued with FailCall, of which each attempt uses up
// one.
class CopyWithRetryTest : public TypicalMachine {
 protected:
  // The copies need the folder they write to: a missing one is refused with "path not found", as a
  // row further down shows.
  CopyWithRetryTest() { GiveUserFolder(); }

  bool Copy(const std::string& source, const std::string& destination) {
    return CopyWithRetry(windows, view, source, destination);
  }
};

TEST_F(CopyWithRetryTest, WritableDestinationIsReplacedAtTheFirstAttempt) {
  windows.AddFile(InUserFolder("Mail.lnk"), "old icon");

  EXPECT_TRUE(Copy(InReference("Mail.lnk"), InUserFolder("Mail.lnk")));

  EXPECT_EQ(windows.Content(InUserFolder("Mail.lnk")), IconContent("Mail.lnk"));
  EXPECT_EQ(windows.Calls(Op::CopyOver), 1);
  // Zero resets show that attributes are cleared only after a refusal, not as a precaution.
  EXPECT_EQ(windows.Calls(Op::SetAttributes), 0);
  // A new view's log already holds one empty line, so this means that nothing was added.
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
    // Each row needs its own model and view, since the call counts below are totals. The fixture's
    // Copy() is bound to the shared pair, hence the direct call.
    WindowsModel fresh;
    RecordingView log;
    fresh.AddFile(InReference("Mail.lnk"), "new icon");
    fresh.AddFile(InUserFolder("Mail.lnk"), "old icon", c.attributes);

    EXPECT_TRUE(CopyWithRetry(fresh, log, InReference("Mail.lnk"), InUserFolder("Mail.lnk")));

    EXPECT_EQ(fresh.Content(InUserFolder("Mail.lnk")), "new icon");
    // The copy takes the source's attributes.
    EXPECT_EQ(fresh.AttributesOf(InUserFolder("Mail.lnk")),
              fresh.AttributesOf(InReference("Mail.lnk")));
    // The attribute refuses the first copy, the reset clears it and the second copy goes through:
    // two copies, one reset.
    EXPECT_EQ(fresh.Calls(Op::CopyOver), 2);
    EXPECT_EQ(fresh.Calls(Op::SetAttributes), 1);
    EXPECT_EQ(log.log(), std::vector<std::string>{""});
  }
}

TEST_F(CopyWithRetryTest, TwoFailedAttemptsGiveOneLineWithTheSecondAttemptsCode) {
  windows.AddFile(InUserFolder("Mail.lnk"), "old icon");
  // The first attempt meets the first fault, the retry the second.
  windows.FailCall(Op::CopyOver, InUserFolder("Mail.lnk"), win::kErrorSharingViolation);
  windows.FailCall(Op::CopyOver, InUserFolder("Mail.lnk"), win::kErrorAccessDenied);

  EXPECT_FALSE(Copy(InReference("Mail.lnk"), InUserFolder("Mail.lnk")));

  EXPECT_EQ(windows.UnusedFaults(), 0);

  // The faults give 32 and then 5, so a line with 5 can only come from the retry. The log was not
  // cleared, so its opening empty line is still there.
  EXPECT_EQ(view.log(), (std::vector<std::string>{"", CopyProblem(InReference("Mail.lnk"),
                                                                  InUserFolder("Mail.lnk"), 5)}));
  EXPECT_EQ(windows.Calls(Op::CopyOver), 2);
  EXPECT_EQ(windows.Content(InUserFolder("Mail.lnk")), "old icon");
}

TEST_F(CopyWithRetryTest, RefusedCopiesAreLoggedWithThePlatformsCode) {
  windows.AddFolder(InReference("Tools"));
  windows.AddFile(InReference("Locked.lnk"), "locked");
  // No fault is queued in this test; the model itself refuses to read a source held without read
  // sharing.
  windows.HoldOpen(InReference("Locked.lnk"), /*share_read=*/false, /*share_write=*/false);
  const struct {
    const char* name;
    std::string source;
    std::string destination;
    DWord code;
  } cases[] = {
      {"source missing", InReference("Gone.lnk"), InUserFolder("Gone.lnk"),
       win::kErrorFileNotFound},
      {"source is a folder", InReference("Tools"), InUserFolder("Tools"), win::kErrorAccessDenied},
      {"destination folder missing", InReference("Mail.lnk"), InUserFolder("Missing\\Mail.lnk"),
       win::kErrorPathNotFound},
      {"source held open without sharing", InReference("Locked.lnk"), InUserFolder("Locked.lnk"),
       win::kErrorSharingViolation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The view outlives the row, and the comparison below is with the whole log: earlier lines,
    // the opening empty one included, would make it fail.
    view.ClearLog();

    EXPECT_FALSE(Copy(c.source, c.destination));

    // The code has to be the copy's own: 32 for Locked.lnk, not the "not found" that resetting a
    // missing destination would give.
    EXPECT_EQ(view.log(), std::vector<std::string>{CopyProblem(c.source, c.destination, c.code)});
    EXPECT_FALSE(windows.Exists(c.destination));
  }
}

TEST_F(CopyWithRetryTest, ErrorCodeIsWrittenAsAnUnsignedNumber) {
  // Both codes have the top bit set and would turn negative as signed numbers: 0xFFFFFFFF must
  // read 4294967295, not -1.
  for (DWord code : {0x80070005u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    view.ClearLog();
    windows.FailCall(Op::CopyOver, InUserFolder("Mail.lnk"), code);
    // One fault for each attempt: with a single one the retry would succeed and Copy would return
    // true.
    windows.FailCall(Op::CopyOver, InUserFolder("Mail.lnk"), code);

    EXPECT_FALSE(Copy(InReference("Mail.lnk"), InUserFolder("Mail.lnk")));

    // A fault left over here would also hit the next code's first attempt.
    EXPECT_EQ(windows.UnusedFaults(), 0);

    EXPECT_EQ(view.log(), std::vector<std::string>{CopyProblem(InReference("Mail.lnk"),
                                                               InUserFolder("Mail.lnk"), code)});
  }
}

// Paths are neither normalised nor cut, whatever their length.
TEST_F(CopyWithRetryTest, FailureLineHoldsThePathsExactlyAsPassed) {
  const struct {
    const char* name;
    // Owns its text, because some rows build their paths from temporaries that are gone before the
    // loop runs.
    std::string source;
    std::string destination;
  } cases[] = {
      {"doubled and trailing separators", "C:\\WINDOWS\\\\Quick Launch\\Mail.lnk",
       "C:\\User Folder\\.\\Mail.lnk\\"},
      {"blanks and high bytes", " C:\\Caf\xE9\\Mail.lnk ", "relative\\d\xE9p\xF4t\\Mail.lnk"},
      {"300-character source", "C:\\" + std::string(297, 's'), InUserFolder("Mail.lnk")},
      {"1000-character destination", InReference("Mail.lnk"), "C:\\" + std::string(997, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearLog();
    // Forced refusals keep the outcome from depending on how the model resolves such odd paths.
    windows.FailCall(Op::CopyOver, c.destination, win::kErrorFilenameExcedRange);
    windows.FailCall(Op::CopyOver, c.destination, win::kErrorFilenameExcedRange);

    EXPECT_FALSE(Copy(c.source, c.destination));

    EXPECT_EQ(windows.UnusedFaults(), 0);

    // 206 is the value of kErrorFilenameExcedRange; the 300 and 1000 character paths, 3 for "C:\"
    // plus 297 or 997, must appear in full.
    EXPECT_EQ(view.log(), std::vector<std::string>{CopyProblem(c.source, c.destination, 206)});
  }
}

}  // namespace
}  // namespace pinwell::testing
