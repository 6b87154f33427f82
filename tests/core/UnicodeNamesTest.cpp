// Names and values outside any 8-bit code page: every name reaches the file
// system as it is, so that the run copies, keeps and deletes exactly the
// entries it names, and a name that has no UTF-8 form is never acted on.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

using UnicodeNamesTest = TypicalMachine;

// Polish, Greek, Cyrillic, Japanese, an emoji outside the Basic Multilingual
// Plane, and fullwidth punctuation that a best-fit conversion turns into
// "..\": each a name of its own.
const std::vector<std::string> kNames = {
    "\xC5\x81\xC3\xB3\x64\xC5\xBA.lnk",              // Łódź.lnk
    "\xCE\xA9mega.lnk",                              // Ωmega.lnk
    "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0.lnk",  // Почта.lnk
    "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.lnk",      // メール.lnk
    "\xF0\x9F\x93\xA7 Mail.lnk",                     // 📧 Mail.lnk
    "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC"
    "victim.txt",  // ．．＼victim.txt
};

TEST_F(UnicodeNamesTest, ReferenceEntriesReachTheUserFolderByTheirOwnNames) {
  for (const auto& name : kNames) windows.AddFile(InReference(name), IconContent(name));
  GiveUserFolder();

  RunStartup();

  std::vector<std::string> expected = Header();
  for (const auto& name : windows.List(kReferenceFolder)) expected.push_back(Copying(name));
  EXPECT_EQ(view.log(), expected);
  EXPECT_EQ(windows.List(kUserFolder), windows.List(kReferenceFolder));
  for (const auto& name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(windows.Content(InUserFolder(name)), IconContent(name));
  }
}

// The fullwidth extra is pruned by its own name; the file that its best-fit
// spelling would reach, above the user folder, stays.
TEST_F(UnicodeNamesTest, UserExtrasArePrunedByTheirOwnNamesAndNothingOutside) {
  const std::string above = std::string(kAppData) + "\\Microsoft\\Internet Explorer\\victim.txt";
  windows.AddFile(above, "not the run's");
  windows.AddFile(std::string(kAppData) + "\\Microsoft\\Internet Explorer\\Lodz.lnk", "nor this");
  GiveUserFolder(kNames);

  RunStartup();

  std::vector<std::string> expected = Header();
  for (const auto& name : kReferenceIcons) expected.push_back(Copying(name));
  EXPECT_EQ(windows.List(kUserFolder), kReferenceIcons);
  EXPECT_EQ(windows.Content(above), "not the run's");
  const auto& log = view.log();
  for (const auto& name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(log.begin(), log.end(), "Deleting " + InUserFolder(name)), log.end());
  }
  EXPECT_EQ(log.size(), expected.size() + kNames.size());
}

// Letters outside code page 1252 match without regard to case, as the file
// system matches them: a user entry in another case is the reference entry's
// counterpart, copied over and kept.
TEST_F(UnicodeNamesTest, CaseOfEveryLetterIsIgnoredWhenMatching) {
  const struct {
    std::string reference;
    std::string user;
  } pairs[] = {
      {"\xC3\x89"
       "COLE.lnk",
       "\xC3\xA9"
       "cole.lnk"},                                      // ÉCOLE / école
      {"\xCE\xA9MEGA.lnk", "\xCF\x89mega.lnk"},          // ΩMEGA / ωmega
      {"\xD0\x9F\xD0\x9E\xD0\xA7\xD0\xA2\xD0\x90.lnk",   // ПОЧТА
       "\xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0.lnk"},  // почта
  };
  GiveUserFolder();
  for (const auto& pair : pairs) {
    windows.AddFile(InReference(pair.reference), "new " + pair.reference);
    windows.AddFile(InUserFolder(pair.user), "old");
  }

  RunStartup();

  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.reference);
    EXPECT_TRUE(windows.Exists(InUserFolder(pair.user)));
    EXPECT_EQ(windows.Content(InUserFolder(pair.user)), "new " + pair.reference);
  }
  for (const auto& line : view.log()) EXPECT_EQ(line.rfind("Deleting ", 0), std::string::npos);
  EXPECT_EQ(windows.List(kUserFolder).size(), kReferenceIcons.size() + std::size(pairs));
}

// A user whose profile folder's name has a letter outside code page 1252 gets
// that folder, not the one its best-fit spelling names.
TEST_F(UnicodeNamesTest, ApplicationDataFolderIsReadAsItIs) {
  const std::string lukasz = "C:\\users\\\xC5\x81ukasz\\AppData\\Roaming";  // Łukasz
  const std::string lukasz_folder = lukasz + kQuickLaunch;
  const std::string other_folder =
      std::string("C:\\users\\Lukasz\\AppData\\Roaming") + kQuickLaunch;
  windows.SetEnv("USERNAME", "\xC5\x81ukasz");
  windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, lukasz);
  windows.AddFile(other_folder + "\\Theirs.lnk", "another user's");
  windows.AddFolder(lukasz);

  RunStartup();

  EXPECT_EQ(view.Status(3),
            "UserName=\xC5\x81ukasz       Windows Directory=C:\\WINDOWS"
            "   Force Exact Synchro Enabled");
  EXPECT_EQ(view.Status(4), "Application Data Folder is: " + lukasz);
  EXPECT_EQ(view.log(),
            Concat(Header(kReferenceFolder, lukasz_folder),
                   {Copying("Browser.lnk"), Copying("Mail.lnk"), Copying("Show Desktop.scf")}));
  EXPECT_EQ(windows.List(lukasz_folder), kReferenceIcons);
  EXPECT_EQ(windows.List(other_folder), std::vector<std::string>{"Theirs.lnk"});
}

// A name holding a lone surrogate (which the file system allows and no UTF-8
// can hold) gets one line naming what can be shown of it, and is neither
// copied nor deleted; the entries around it are worked on as usual. ("<" and
// ">" make the shown form a name no file can have.)
TEST_F(UnicodeNamesTest, NameThatDoesNotConvertIsNeverActedOn) {
  const std::string lone =
      "\xED\xA0\x80"
      "bad.lnk";  // U+D800, then "bad.lnk"
  const std::string shown = "<U+D800>bad.lnk";
  windows.AddFile(InReference(lone), "reference");
  GiveUserFolder({"Stale.lnk"});
  windows.AddFile(InUserFolder(lone), "user's");

  RunStartup();

  EXPECT_EQ(
      view.log(),
      Concat(
          Header(),
          {Copying("Browser.lnk"), Copying("Mail.lnk"), Copying("Show Desktop.scf"),
           "Problem while reading the name of " + InReference(shown) + ", not copied. Error: 1113",
           "Deleting " + InUserFolder("Stale.lnk"),
           "Problem while reading the name of " + InUserFolder(shown) + ", kept. Error: 1113"}));
  EXPECT_EQ(windows.Content(InUserFolder(lone)), "user's");
  EXPECT_EQ(windows.Content(InReference(lone)), "reference");
  EXPECT_FALSE(windows.Exists(InUserFolder("Stale.lnk")));
  EXPECT_TRUE(view.timer_enabled());
}

}  // namespace
}  // namespace pinwell::testing
