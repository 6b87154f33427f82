// The model's aliases as set-up makes them: a second drive letter, a folder
// link and a network share reach their folder for set-up and inspection too, a link lists
// as a link, and the set-ups that cannot be done throw. What FileIdentity
// answers through them is held to Windows by the contract suite.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;

TEST(ModelAliases, SetUpAndInspectionGoThroughAliases) {
  WindowsModel m;
  m.AddFolder("C:\\Real\\Inner");
  m.AddDriveAlias('e', "C:\\Real");
  m.AddFolderLink("C:\\Links\\ToReal", "C:\\Real");
  m.AddFile("E:\\by drive.txt", "d");
  m.AddFile("C:\\Links\\ToReal\\Inner\\by link.txt", "l");

  EXPECT_EQ(m.List("C:\\Real"), (std::vector<std::string>{"by drive.txt", "Inner"}));
  EXPECT_EQ(m.Content("C:\\Real\\Inner\\by link.txt"), "l");
  EXPECT_EQ(m.List("E:\\"), m.List("C:\\Links\\ToReal"));
  // The link's own entry, as its folder lists it.
  FindEntry entry;
  const SearchHandle search = m.FindFirst("C:\\Links\\*.*", &entry);
  ASSERT_NE(search, kNoSearch);
  while (entry.name != "ToReal" && m.FindNext(search, &entry)) {
  }
  EXPECT_EQ(entry.name, "ToReal");
  EXPECT_EQ(entry.attributes, kAttrDirectory | kAttrReparsePoint);
  EXPECT_TRUE(m.FindEnd(search));
}

TEST(ModelAliases, AliasesThatCannotBeMadeThrow) {
  WindowsModel m;
  m.AddFile("C:\\dir\\file.txt", "x");
  m.AddDrive('D');
  const struct {
    const char* name;
    void (*make)(WindowsModel&);
  } cases[] = {
      {"letter taken", [](WindowsModel& w) { w.AddDriveAlias('D', "C:\\dir"); }},
      {"no letter", [](WindowsModel& w) { w.AddDriveAlias('1', "C:\\dir"); }},
      {"drive for a missing folder", [](WindowsModel& w) { w.AddDriveAlias('E', "C:\\none"); }},
      {"drive for a file", [](WindowsModel& w) { w.AddDriveAlias('E', "C:\\dir\\file.txt"); }},
      {"link to a missing folder", [](WindowsModel& w) { w.AddFolderLink("C:\\l", "C:\\none"); }},
      {"link to a file", [](WindowsModel& w) { w.AddFolderLink("C:\\l", "C:\\dir\\file.txt"); }},
      {"link where a file is",
       [](WindowsModel& w) { w.AddFolderLink("C:\\dir\\file.txt", "C:\\"); }},
      {"link as a drive root", [](WindowsModel& w) { w.AddFolderLink("D:\\", "C:\\dir"); }},
      {"share of a missing folder", [](WindowsModel& w) { w.AddShare("srv", "s", "C:\\none"); }},
      {"share of a file", [](WindowsModel& w) { w.AddShare("srv", "s", "C:\\dir\\file.txt"); }},
      {"server without a name", [](WindowsModel& w) { w.AddShare("", "s", "C:\\dir"); }},
      {"share name with a separator",
       [](WindowsModel& w) { w.AddShare("srv", "s\\t", "C:\\dir"); }},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(c.make(m), std::invalid_argument) << c.name;
  }
  EXPECT_FALSE(m.Exists("C:\\l"));
  EXPECT_FALSE(m.Exists("E:\\"));
  EXPECT_FALSE(m.Exists("\\\\srv\\s"));
}

TEST(ModelAliases, SharesServeTheirFolderForSetUpAndInspection) {
  WindowsModel m;
  m.AddFolder("C:\\Served\\sales");
  m.AddShare("RefSrv", "QL", "C:\\Served");
  m.AddFile("\\\\refsrv\\ql\\sales\\Sales.lnk", "s");
  m.AddFile("\\\\?\\UNC\\REFSRV\\Ql\\Fleet.lnk", "f");

  EXPECT_EQ(m.List("C:\\Served"), (std::vector<std::string>{"Fleet.lnk", "sales"}));
  EXPECT_EQ(m.Content("C:\\Served\\sales\\Sales.lnk"), "s");
  EXPECT_TRUE(m.IsFolder("\\\\refsrv\\ql"));
  // Set-up cannot reach what a server does not serve.
  EXPECT_THROW(m.AddFile("\\\\refsrv\\other\\x.lnk", ""), std::invalid_argument);
  m.SetServerAnswers("refsrv", false);
  EXPECT_FALSE(m.Exists("\\\\refsrv\\ql\\Fleet.lnk"));
  m.SetServerAnswers("refsrv", true);
  EXPECT_TRUE(m.Exists("\\\\refsrv\\ql\\Fleet.lnk"));
}

// A server that does not answer gives the code set for it, 53 unless told;
// a drive letter mapped to a share reaches it, and gives the server's code
// while it does not answer.
TEST(ModelAliases, UnansweredServersAndMappedDrivesGiveTheNetworksCodes) {
  WindowsModel m;
  m.AddFolder("C:\\Served\\alice");
  m.AddShare("homesrv", "home", "C:\\Served");
  m.AddNetworkDrive('h', "homesrv", "home");
  m.AddFile("C:\\Served\\alice\\a.lnk", "a");

  EXPECT_NE(m.GetAttributes("H:\\alice\\a.lnk"), kInvalidFileAttributes);
  EXPECT_NE(m.GetAttributes("\\\\?\\H:\\alice"), kInvalidFileAttributes);
  EXPECT_EQ(m.GetAttributes("\\\\nosuchsrv\\home"), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), kErrorBadNetPath);
  for (const DWord code : {66u, 3u}) {
    m.SetUnansweredServerError(code);
    EXPECT_EQ(m.GetAttributes("\\\\?\\UNC\\nosuchsrv\\home"), kInvalidFileAttributes);
    EXPECT_EQ(m.LastError(), code);
  }
  m.SetUnansweredServerError(kErrorBadNetPath);
  m.SetServerAnswers("homesrv", false);
  EXPECT_EQ(m.GetAttributes("H:\\alice\\a.lnk"), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), kErrorBadNetPath);
  EXPECT_THROW(m.AddNetworkDrive('C', "homesrv", "home"), std::invalid_argument);
}

}  // namespace
}  // namespace pinwell::model
