// Network paths: a "\\server\share" reached in its plain form and in its
// "\\?\UNC\" form answers listings, copies, identities and full paths as a
// local folder does. Under Wine the share is the test prefix's
// dosdevices\unc\server\share folder; on the model, a share it serves.
#include <algorithm>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace win;

// "\\server\share\x" in its "\\?\UNC\server\share\x" form.
std::string LongForm(const std::string& unc) { return "\\\\?\\UNC\\" + unc.substr(2); }

// Unlike a set, the sorted vector keeps repeated names, so an entry listed twice fails the
// comparison. The sort goes by byte value, so capitals come before small letters: "Browser.lnk"
// before "sales".
std::vector<std::string> SortedNames(const Listing& listing) {
  std::vector<std::string> names = listing.Names();
  std::sort(names.begin(), names.end());
  return names;
}

// The case's share, holding an icon and the folder "sales" with another.
std::optional<Backend::Share> ShareWithEntries(Backend& backend) {
  // The entries are made through the share's local path, so the tests reach them over the network
  // form without having used it for the setup. An empty result is passed on for the caller to
  // skip.
  auto share = backend.MakeShare();
  if (!share) return share;
  backend.MakeFile(share->local + "\\Browser.lnk", "browser", kPlain);
  backend.MakeFolder(share->local + "\\sales");
  backend.MakeFile(share->local + "\\sales\\Sales.lnk", "sales icon", kPlain);
  return share;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test itself. It expands to several statements, so it cannot be the body of an if
// without braces. The name given becomes a reference into the optional, which lives as long as the
// test's scope.
#define PINWELL_SHARE_OR_SKIP(share)                            \
  const auto share##_made = ShareWithEntries(B());              \
  if (!share##_made) GTEST_SKIP() << "no share to be had here"; \
  const Backend::Share& share = *share##_made

TEST_P(Contract, ShareAndItsFoldersAreListedLikeLocalOnes) {
  PINWELL_SHARE_OR_SKIP(S);
  // The expected names are written in the sorted order of SortedNames; a new row has to follow it
  // or it fails for its order alone.
  const struct {
    const char* name;
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"share's root", S.unc + "\\*.*", {".", "..", "Browser.lnk", "sales"}},
      {"share's root, long form", LongForm(S.unc) + "\\*.*", {".", "..", "Browser.lnk", "sales"}},
      {"a folder on it", S.unc + "\\sales\\*.*", {".", "..", "Sales.lnk"}},
      {"a folder on it, long form",
       LongForm(S.unc + "\\sales") + "\\*.*",
       {".", "..", "Sales.lnk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Listing listing = List(P(), c.pattern);
    ASSERT_TRUE(listing.started) << listing.first_error;
    EXPECT_EQ(SortedNames(listing), c.names);
    EXPECT_EQ(listing.end_error, kErrorNoMoreFiles);
  }
  // Asks for the attributes of the folders themselves, without a pattern. The share's root must
  // answer as a folder too, although it has no parent folder to be listed in.
  for (const std::string& folder : {S.unc, LongForm(S.unc), LongForm(S.unc + "\\sales")}) {
    const DWord attributes = P().GetAttributes(folder);
    ASSERT_NE(attributes, kInvalidFileAttributes) << folder << ": " << P().LastError();
    EXPECT_NE(attributes & kAttrDirectory, 0u) << folder;
  }
}

TEST_P(Contract, EntriesAreCopiedFromTheShare) {
  PINWELL_SHARE_OR_SKIP(S);
  ASSERT_TRUE(P().CopyOver(LongForm(S.unc + "\\sales\\Sales.lnk"), At("Sales.lnk"), false))
      << P().LastError();
  // Comparing the content shows that the long form led to the right file: the two icons hold
  // different texts.
  EXPECT_EQ(B().ReadFile(At("Sales.lnk")), "sales icon");
  ASSERT_TRUE(P().CopyOver(S.unc + "\\Browser.lnk", At("Browser.lnk"), false)) << P().LastError();
  EXPECT_EQ(B().ReadFile(At("Browser.lnk")), "browser");
  // A missing entry on the share is missing, as on a local folder.
  EXPECT_FALSE(P().CopyOver(LongForm(S.unc + "\\none.lnk"), At("none.lnk"), false));
  EXPECT_EQ(P().LastError(), kErrorFileNotFound);
}

TEST_P(Contract, FolderOnTheShareIsTheFolderItServes) {
  PINWELL_SHARE_OR_SKIP(S);
  // The local path gives the reference identity. The share's root and the scratch folder are there
  // as opposites: without them, an identity that came out equal for everything would pass.
  Platform::FileId by_share, by_long_form, local, root, other;
  ASSERT_TRUE(P().FileIdentity(S.unc + "\\sales", &by_share)) << P().LastError();
  ASSERT_TRUE(P().FileIdentity(LongForm(S.unc + "\\sales"), &by_long_form)) << P().LastError();
  ASSERT_TRUE(P().FileIdentity(S.local + "\\sales", &local)) << P().LastError();
  ASSERT_TRUE(P().FileIdentity(LongForm(S.unc), &root)) << P().LastError();
  ASSERT_TRUE(P().FileIdentity(B().Scratch(), &other)) << P().LastError();
  EXPECT_EQ(by_share, local);
  EXPECT_EQ(by_long_form, local);
  EXPECT_FALSE(root == local);
  EXPECT_FALSE(other == local);
  // The share's root is a folder the run can move into.
  EXPECT_TRUE(P().ChangeDirectory(LongForm(S.unc))) << P().LastError();
}

TEST_P(Contract, FullPathsStayBelowTheShare) {
  PINWELL_SHARE_OR_SKIP(S);
  const struct {
    const char* name;
    std::string path, full;
  } cases[] = {
      {"as it is", S.unc + "\\sales", S.unc + "\\sales"},
      {"dots resolved", S.unc + "\\sales\\..\\.\\sales\\Sales.lnk", S.unc + "\\sales\\Sales.lnk"},
      {"not above its share", S.unc + "\\..\\..\\sales", S.unc + "\\sales"},
      {"long form as it is", LongForm(S.unc + "\\sales"), LongForm(S.unc + "\\sales")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[1024] = {};
    // On success the length leaves out the closing zero, so it can be used as the string's length
    // below. Were the buffer too small, the call would return the size needed instead, so the
    // buffer must stay larger than any path in the table.
    const DWord length = P().FullPathName(c.path, buffer, sizeof buffer);
    ASSERT_NE(length, 0u) << P().LastError();
    EXPECT_EQ(std::string(buffer, length), c.full);
  }
}

TEST_P(Contract, ShareThatCannotBeReachedFails) {
  PINWELL_SHARE_OR_SKIP(S);
  // Starts looking at 2 to pass over the two leading backslashes: in "\\srv\shr" the next one is
  // at 5, and the first 5 characters are "\\srv".
  const std::string server = S.unc.substr(0, S.unc.find('\\', 2));
  // The two codes tell the levels apart: a server that cannot be found gives a bad network path,
  // while a server that answers but lacks the share gives a bad network name.
  const struct {
    const char* name;
    std::string folder;
    DWord error;  // Windows'
  } cases[] = {
      {"a server that does not answer", "\\\\pinwell-no-such-server\\share", kErrorBadNetPath},
      {"the same, long form", "\\\\?\\UNC\\pinwell-no-such-server\\share", kErrorBadNetPath},
      {"a share the server does not have", server + "\\pinwell-no-such-share", kErrorBadNetName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(P().GetAttributes(c.folder), kInvalidFileAttributes);
    // Kept at once, because the listing and the identity call below may set the last error anew
    // before it is compared.
    const DWord error = P().LastError();
    const Listing listing = List(P(), c.folder + "\\*.*");
    EXPECT_FALSE(listing.started);
    Platform::FileId id;
    EXPECT_FALSE(P().FileIdentity(c.folder, &id));
    // Wine answers 3 for a server or share that its prefix does not serve.
    if (!B().UnderWine()) {
      // The attributes call and the search must agree on the code, so a caller may use either to
      // tell why a share is out of reach.
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(listing.first_error, c.error);
    }
  }
}

}  // namespace
}  // namespace pinwell::contract
