// A Platform that passes every call on to another, as it is: the base of the
// tests' decorators (a tracer, a counter, the contract suite's junking
// platform), so that each holds only what it adds. Every call but
// LastError() first goes through BeforeCall(), for a decorator that acts
// before each call alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/Platform.h"

namespace pinwell {

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& target) : target_(target) {}

  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override {
    return Target().FindFirst(pattern, entry);
  }
  bool FindNext(SearchHandle search, FindEntry* entry) override {
    return Target().FindNext(search, entry);
  }
  bool FindEnd(SearchHandle search) override { return Target().FindEnd(search); }
  DWord GetAttributes(const std::string& path) override { return Target().GetAttributes(path); }
  bool SetAttributes(const std::string& path, DWord attributes) override {
    return Target().SetAttributes(path, attributes);
  }
  bool MakeDirectory(const std::string& path) override { return Target().MakeDirectory(path); }
  bool ChangeDirectory(const std::string& path) override { return Target().ChangeDirectory(path); }
  bool RemoveFile(const std::string& path) override { return Target().RemoveFile(path); }
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override {
    return Target().CopyOver(source, destination, fail_if_exists);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    return Target().FileIdentity(path, id);
  }
  bool FinalPathName(const std::string& path, std::string* final_path) override {
    return Target().FinalPathName(path, final_path);
  }
  bool MoveEntry(const std::string& source, const std::string& destination) override {
    return Target().MoveEntry(source, destination);
  }
  bool RemoveFolder(const std::string& path) override { return Target().RemoveFolder(path); }
  DWord LastError() override { return target_.LastError(); }
  RegResult RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                      DWord* disposition) override {
    return Target().RegCreate(root, sub_key, access, key, disposition);
  }
  RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) override {
    return Target().RegOpen(root, sub_key, access, key);
  }
  RegResult RegQuery(RegKey key, const std::string& name, DWord* type, std::uint8_t* data,
                     DWord* size) override {
    return Target().RegQuery(key, name, type, data, size);
  }
  RegResult RegFlush(RegKey key) override { return Target().RegFlush(key); }
  RegResult RegClose(RegKey key) override { return Target().RegClose(key); }
  RegResult RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                              std::uint8_t* data, DWord* size) override {
    return Target().RegEnumerateValue(key, index, name, type, data, size);
  }
  DWord EnvironmentValue(const std::string& name, char* buffer, DWord size) override {
    return Target().EnvironmentValue(name, buffer, size);
  }
  std::string CommandLine() override { return Target().CommandLine(); }
  DWord FullPathName(const std::string& path, char* buffer, DWord size) override {
    return Target().FullPathName(path, buffer, size);
  }
  bool ExpandEnvironment(const std::string& text, std::string* expanded) override {
    return Target().ExpandEnvironment(text, expanded);
  }
  DateTime LocalTimeNow() override { return Target().LocalTimeNow(); }
  LockHandle TakeLock(const std::string& name, DWord wait_ms) override {
    return Target().TakeLock(name, wait_ms);
  }
  bool ReleaseLock(LockHandle lock) override { return Target().ReleaseLock(lock); }
  bool WriteEvent(EventType type, DWord event_id,
                  const std::vector<std::string>& strings) override {
    return Target().WriteEvent(type, event_id, strings);
  }

 protected:
  // What a decorator does before each call it passes on (LastError() aside).
  virtual void BeforeCall() {}
  // The platform the calls go to, unchanged.
  Platform& target() { return target_; }

 private:
  Platform& Target() {
    BeforeCall();
    return target_;
  }

  Platform& target_;
};

}  // namespace pinwell
