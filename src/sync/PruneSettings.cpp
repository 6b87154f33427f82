#include "PruneSettings.h"

#include <algorithm>

#include "Lookups.h"
#include "Unicode.h"

namespace pinwell {
namespace {

constexpr auto kMissing = static_cast<RegResult>(win::kErrorFileNotFound);

// A folded text as characters: a surrogate pair is one.
std::u32string Characters(const std::u16string& units) {
  std::u32string characters;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                      units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (pair) {
      characters.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      characters.push_back(unit);
    }
  }
  return characters;
}

// The match of folded characters: greedy, going back to the latest "*" on a
// mismatch.
bool MatchesFolded(const std::u32string& p, const std::u32string& n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::u32string::npos) {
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
  RegResult error = 0;
};
PolicyNumber LookUpPolicyNumber(RegistryAccessor& registry, const char* name) {
  for (const RegKey root : kPolicyRoots) {
    DWord value = 0;
    RegResult result = OpenPolicyKey(registry, root);
    if (result == 0) result = registry.ReadDword(name, &value);
    registry.CloseKey();
    if (result == kMissing) continue;
    if (result != 0) return {0, result};
    return {value, 0};
  }
  return {};
}

}  // namespace

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  return MatchesFolded(Characters(FoldedName(pattern)), Characters(FoldedName(name)));
}

void KeepList::Add(std::string pattern) {
  Folded folded{Characters(FoldedName(pattern))};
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
  const std::u32string folded_name = Characters(FoldedName(name));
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
    RegResult result = OpenPolicyKey(registry, root, reg::kKeepKey);
    if (result == kMissing) continue;
    for (DWord index = 0; result == 0; ++index) {
      std::string name;
      DWord type = 0;
      std::vector<std::uint8_t> data;
      result = registry.EnumValue(index, &name, &type, &data);
      if (result == static_cast<RegResult>(win::kErrorNoMoreItems)) break;
      if (result != 0) break;
      // Taken as stored: a REG_EXPAND_SZ is not expanded.
      if (type != win::kRegSz && type != win::kRegExpandSz) {
        result = static_cast<RegResult>(win::kErrorInvalidData);
        break;
      }
      auto pattern = StoredText(data.data(), data.size());
      if (!pattern) {
        result = static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
        break;
      }
      list.Add(std::move(*pattern));
    }
    registry.CloseKey();
    if (result != 0 && result != static_cast<RegResult>(win::kErrorNoMoreItems)) {
      // Part of a list is no list: nothing may be pruned on it.
      KeepList none;
      none.error = result;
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
