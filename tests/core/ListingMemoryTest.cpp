// The reference listing that the prune judges by, held as folded names: with
// 100,000 reference entries it raises the run's peak memory by less than the
// names' own size (their UTF-16 units, as Windows holds and lists them).
// Measured by counting every allocation of the process, in a program of its
// own so that no other test shares the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "RecordingView.h"
#include "TypicalMachine.h"
#include "sync/Unicode.h"

namespace {

// Bytes held now and at most since the last reset, each block's size kept in
// front of it.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t now = held += size;
  std::size_t top = peak;
  while (now > top && !peak.compare_exchange_weak(top, now)) {
  }
  return block + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  held -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

namespace pinwell::testing {
namespace {

constexpr int kEntries = 100000;

// The peak above what was held before one run over the machine, the copies
// left out (they would fill the user folder, which the prune then lists).
std::size_t RunPeak(Machine& m) {
  m.run = std::make_unique<StartupRun>(m.windows, m.view);
  const std::size_t before = held;
  peak = before;
  m.run->Run([](const std::string&, const std::string&) { return true; });
  return peak - before;
}

TEST(ListingMemoryTest, TheListingTakesLessThanItsNamesOwnSize) {
  std::size_t names_size = 0;
  std::size_t peaks[2] = {};
  for (const bool prune : {false, true}) {
    Machine m;
    m.GiveUserFolder({"Old.lnk", "Stale.lnk"});
    if (!prune) m.SetUserSwitch("0");
    names_size = 0;
    for (int i = 0; i < kEntries; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Shortcut %06d.lnk", i);
      m.windows.AddFile(InReference(name), "icon");
      names_size += 2 * ToUtf16(name)->size();
    }
    peaks[prune] = RunPeak(m);
    EXPECT_EQ(m.windows.List(kUserFolder).size(), prune ? 0u : 2u);
  }
  const std::size_t raised = peaks[1] > peaks[0] ? peaks[1] - peaks[0] : 0;
  std::printf(
      "peak without the prune %zu bytes, with it %zu: raised by %zu bytes, %.1f a name;"
      " the names' own size %zu bytes, %.1f a name\n",
      peaks[0], peaks[1], raised, static_cast<double>(raised) / kEntries, names_size,
      static_cast<double>(names_size) / kEntries);
  EXPECT_LT(raised, names_size);
}

}  // namespace
}  // namespace pinwell::testing
