#include "PruneSettings.h"

#include <algorithm>

#include "Lookups.h"
#include "Unicode.h"

namespace pinwell {
namespace {

// The match of folded characters: greedy, going back to the latest "*" on a
// mismatch.
bool MatchesFolded(const std::u32string& p, const std::u32string& n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    // A "*" is kept out of the literal comparison, so that a "*" in the name cannot use up the
    // pattern's wildcard.
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::u32string::npos) {
      // The latest "*" takes one more character and the rest is tried again: for "a*bc" on "abbc",
      // "c" fails against the second "b", so matching restarts at that "b" and succeeds.
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

// A REG_DWORD policy value from the machine's policy key (64-bit view), then
// the user's: the first that holds it decides; 0 when neither does, or with
// the code of the read that failed.
struct PolicyNumber {
  DWord value = 0;
  DWord error = 0;
};
PolicyNumber LookUpPolicyNumber(RegistryAccessor& registry, const char* name) {
  for (const RegKey root : kPolicyRoots) {
    DWord value = 0;
    const OwnedKey key = OpenPolicyKey(registry, root);
    RegResult result = key.result();
    if (result == 0) result = registry.ReadDword(name, &value);
    if (result == kMissing) continue;
    if (result != 0) return {0, static_cast<DWord>(result)};
    return {value, 0};
  }
  return {};
}

}  // namespace

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  return MatchesFolded(CodePoints(FoldedName(pattern)), CodePoints(FoldedName(name)));
}

void KeepList::Add(std::string pattern) {
  Folded folded{CodePoints(FoldedName(pattern))};
  const std::size_t last_star = folded.characters.rfind(U'*');
  folded.star = last_star != std::u32string::npos;
  folded.tail = folded.star ? folded.characters.size() - last_star - 1 : 0;
  folded.least = static_cast<std::size_t>(std::count_if(
      folded.characters.begin(), folded.characters.end(), [](char32_t c) { return c != U'*'; }));
  folded_.push_back(std::move(folded));
  patterns.push_back(std::move(pattern));
}

bool KeepList::Keeps(std::string_view name) const {
  if (folded_.empty()) return false;
  const std::u32string folded_name = CodePoints(FoldedName(name));
  return std::any_of(folded_.begin(), folded_.end(), [&](const Folded& pattern) {
    // A name too short, or too long for a pattern without "*", cannot match.
    const bool length_fits =
        pattern.star ? folded_name.size() >= pattern.least : folded_name.size() == pattern.least;
    return length_fits && MatchesFolded(pattern.characters, folded_name);
  });
}

KeepList LookUpKeepList(RegistryAccessor& registry) {
  KeepList list;
  for (const RegKey root : kPolicyRoots) {
    const OwnedKey key = OpenPolicyKey(registry, root, reg::kKeepKey);
    if (key.result() == kMissing) continue;
    // Taken as stored: a REG_EXPAND_SZ is not expanded.
    const auto add = [&](const std::string&, const std::string* pattern) -> DWord {
      if (pattern == nullptr) return win::kErrorInvalidData;
      list.Add(*pattern);
      return 0;
    };
    const DWord error =
        key.result() != 0 ? static_cast<DWord>(key.result()) : ForEachStringValue(registry, add);
    if (error != 0) {
      // Part of a list is no list: nothing may be pruned on it.
      KeepList none;
      none.error = error;
      return none;
    }
  }
  return list;
}

QuarantineSetting LookUpQuarantineDays(RegistryAccessor& registry) {
  const PolicyNumber days = LookUpPolicyNumber(registry, reg::kQuarantineDaysValue);
  return {std::min(days.value, kMaxQuarantineDays), days.error};
}

DeletionLimit LookUpMaxDeletions(RegistryAccessor& registry) {
  const PolicyNumber most = LookUpPolicyNumber(registry, reg::kMaxDeletionsValue);
  return {most.value, most.error};
}

}  // namespace pinwell
