// The contract suite on the in-memory model: set-up through its own setters.
#include <gtest/gtest.h>

#include "contract/Contract.h"
#include "support/WindowsModel.h"

namespace pinwell::contract {
namespace {

// Runs the contract cases against an in-memory Windows model instead of a real system. Set-up
// calls go straight to the model through its own setters, while the case makes its calls through
// platform(), which hands out the same model, so whatever set-up lays down is what the calls under
// test find. The constructor makes the scratch folder and the command line first, since paths
// built by the other methods start from that folder. State lives in the one model object and goes
// with it, so there is no clean-up code.
class ModelBackend final : public Backend {
 public:
  static constexpr const char* kScratch = "C:\\users\\tester\\Temp\\PinwellContract";
  static constexpr const char* kProgram = "C:\\Program Files\\Pinwell\\Pinwell32.exe";

  ModelBackend() {
    model_.AddFolder(kScratch);
    // The program path holds a space, so it is quoted and the switch stays outside: "C:\Program
    // Files\Pinwell\Pinwell32.exe" /stay.
    model_.SetCommandLine(std::string("\"") + kProgram + "\" /stay");
  }

  Platform& platform() override { return model_; }
  std::string Scratch() override { return kScratch; }
  void MakeFolder(const std::string& path) override { model_.AddFolder(path); }
  void MakeFile(const std::string& path, const std::string& content, DWord attributes) override {
    model_.AddFile(path, content, attributes);
  }
  // The model takes the proposed name as given; the Win32 backend ignores it and returns the
  // system's own, or an empty string, so a case must go by the returned name.
  std::string ShortName(const std::string& path, const std::string& proposed) override {
    model_.SetShortName(path, proposed);
    return proposed;
  }
  bool MakeLoneSurrogateFile(const std::string& folder, const std::string& tail) override {
    // The model's set-up spells the surrogate in generalized UTF-8.
    model_.AddFile(folder + "\\\xED\xA0\x80" + tail, "", kPlain);
    return true;
  }
  std::string ReadFile(const std::string& path) override { return model_.Content(path); }
  DWord Attributes(const std::string& path) override { return model_.AttributesOf(path); }
  std::uint64_t WriteTime(const std::string& path) override { return model_.WriteTime(path); }
  void HoldOpen(const std::string& path, bool share_read, bool share_write) override {
    model_.HoldOpen(path, share_read, share_write);
  }
  void Release(const std::string& path) override { model_.Release(path); }
  // The name is kept because ReleaseHeldLock() takes none; a second hold before the release would
  // replace it.
  void HoldLock(const std::string& name) override {
    held_lock_ = name;
    model_.HoldLockForTest(name);
  }
  void ReleaseHeldLock() override { model_.ReleaseLockForTest(held_lock_); }
  std::string CurrentDirectory() override { return model_.CurrentDirectory(); }
  std::string OtherDrive() override {
    model_.AddDrive('D');
    // The file gives the new drive's root an entry to list.
    model_.AddFile("D:\\entry", "");
    return "D:";
  }
  std::string MissingDrive() override { return "Q:"; }
  std::optional<AliasedFolder> Aliases() override {
    const std::string folder = std::string(kScratch) + "\\aliased";
    const std::string link = std::string(kScratch) + "\\link";
    model_.AddFolder(folder + "\\inner");
    model_.AddFile(folder + "\\file.txt", "aliased");
    model_.AddDriveAlias('E', "C:\\");
    model_.AddFolderLink(link, folder);
    return AliasedFolder{folder, "E:" + folder.substr(2), link};
  }
  std::optional<Share> MakeShare() override {
    const std::string served = std::string(kScratch) + "\\served";
    model_.AddFolder(served);
    model_.AddShare("pinwellsrv", "share", served);
    return Share{"\\\\pinwellsrv\\share", served};
  }
  // A count, not a handle value: a search or key left open between two marks makes the second one
  // higher by 1.
  std::uintptr_t HandleMark() override { return model_.OpenSearches() + model_.OpenKeys(); }
  std::string ScratchKey() override { return "Software\\PinwellContractTest\\Model"; }
  void SetValue(RegKey root, const std::string& sub_key, const std::string& name, DWord type,
                const std::vector<std::uint8_t>& data) override {
    model_.SetValue(root, sub_key, name, type, data);
  }
  bool KeyExists(RegKey root, const std::string& sub_key) override {
    return model_.KeyExists(root, sub_key);
  }
  bool DropUserRights() override {
    model_.SetStandardUser(true);
    return true;
  }
  void SetEnv(const std::string& name, const std::string& value) override {
    model_.SetEnv(name, value);
  }
  std::string ProgramPath() override { return kProgram; }
  void SetLastErrorCode(DWord code) override { model_.SetLastErrorForTest(code); }
  bool UnderWine() override { return false; }
  bool WineAsRoot() override { return false; }

 private:
  model::WindowsModel model_;
  std::string held_lock_;
};

// Each call of the factory builds a new backend, and so an empty model.
INSTANTIATE_TEST_SUITE_P(Model, Contract,
                         ::testing::Values(BackendFactory{
                             "Model", [] { return std::make_unique<ModelBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pinwell::contract
