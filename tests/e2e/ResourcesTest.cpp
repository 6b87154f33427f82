// The resources of the built Pinwell32.exe, read back as Windows reads them:
// the version information through the version API, the icon MAINICON through
// the resource API on the file loaded as data; the wide calls throughout.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string_view>

#include "E2eSupport.h"
#include "ProductInfo.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

// Checks the version block of the built executable. SetUp copies the whole block into version_
// before each test, and Query then looks up single entries in that copy by path, so the tests
// never go back to the file. IconTest below does not use this fixture: it loads the executable
// itself and walks from the icon group to the image bytes.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    exe_ = ExecutableUnderTest();
    // A fatal failure here or below makes gtest skip the test body, so no test queries an empty
    // version_.
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    const std::wstring exe = win32::WideText(exe_);
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information in " << exe_;
    version_.resize(size);
    ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, version_.data()));
  }

  // A block of the version information, or nullptr with its size 0 (a
  // string's size counts its wide characters).
  const void* Query(const std::string& path, UINT* size) {
    void* found = nullptr;
    *size = 0;
    // The pointer returned points into version_ and is not a copy: it holds only while the fixture
    // lives and version_ is not resized.
    if (!::VerQueryValueW(version_.data(), win32::WideText(path).c_str(), &found, size)) {
      return nullptr;
    }
    return found;
  }

  std::string exe_;
  std::vector<BYTE> version_;
};

TEST_F(ResourcesTest, FixedVersionIsThatOfAnApplicationWithoutFlags) {
  UINT size = 0;
  auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", &size));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit parts, the high word first: 0x00010000 is 1 and 0, 0x00000004
  // below is 0 and 4, together 1.0.0.4.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u) << "file version 1.0";
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000004u) << "file version .0.4";
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u) << "product version 1.0";
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000004u) << "product version .0.4";
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags, 0u);
}

TEST_F(ResourcesTest, OneTranslationFrenchFranceInCodePage1252) {
  UINT size = 0;
  auto* pairs = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", &size));
  ASSERT_NE(pairs, nullptr);
  // For this binary entry the size is in bytes: one pair of two WORDs, language then code page, is
  // 4.
  ASSERT_EQ(size, 4u) << "exactly one language and code page";
  EXPECT_EQ(pairs[0], 0x040C) << "French (France)";
  EXPECT_EQ(pairs[1], 1252);
}

TEST_F(ResourcesTest, VersionStringsHoldTheProductTexts) {
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"FileVersion", "1.0.0.4"},
      {"ProductVersion", "1.15"},
      {"ProductName", "Halvard"},
      {"LegalTrademarks", "Halvard"},
      {"OriginalFilename", "Halvard"},
      {"CompanyName", "Norvane"},
      {"Comments", ""},
      // Beside the values above, which stay the same in every release.
      {"PinwellRelease", PINWELL_RELEASE},
  };
  for (const Case& c : cases) {
    UINT size = 0;
    // The path's block name is the translation pair in hexadecimal: 040C for the language, 04E4
    // for code page 1252. A change of the pair must change this path too.
    const auto* text = static_cast<const wchar_t*>(
        Query(std::string("\\StringFileInfo\\040C04E4\\") + c.name, &size));
    ASSERT_NE(text, nullptr) << c.name << " is missing";
    // The reported size can include the terminating null, so the view stops at the first null and
    // never goes past size. An empty value gives an empty view, but its entry must still exist.
    const std::wstring_view value(text, size == 0 ? 0 : wcsnlen(text, size));
    EXPECT_EQ(win32::ShownText(value), c.value) << c.name;
  }
}

// The icon group MAINICON and its one image.
#pragma pack(push, 2)
struct IconGroupHeader {
  WORD reserved, type, count;
};
// Packed to 2 bytes the entry takes 14 bytes; default alignment would round it up to 16. It starts
// 6 bytes into the resource, right after the header.
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(IconTest, MainIconIsOneOpaque32By32ImageIn16StandardColours) {
  std::string exe = ExecutableUnderTest();
  ASSERT_FALSE(exe.empty()) << "PINWELL32_EXE must name the executable under test";
  // Loaded as data, the executable's resources can be read without running its code.
  HMODULE module =
      ::LoadLibraryExW(win32::WideText(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << exe;
  // A failed ASSERT returns from the test at once, so a destructor frees the module. The resource
  // pointers below are valid only until then.
  struct Unload {
    HMODULE module;
    ~Unload() { ::FreeLibrary(module); }
  } unload{module};

  HRSRC group = ::FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr) << "no icon group named MAINICON";
  auto* header = static_cast<const IconGroupHeader*>(::LockResource(::LoadResource(module, group)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->type, 1) << "an icon, not a cursor";
  ASSERT_EQ(header->count, 1) << "exactly one image";
  auto* entry = reinterpret_cast<const IconGroupEntry*>(header + 1);
  EXPECT_EQ(entry->width, 32);
  EXPECT_EQ(entry->height, 32);
  EXPECT_EQ(entry->colours, 16);

  // The group holds only a description; the pixels are a separate resource, found by the id in the
  // entry.
  HRSRC image =
      ::FindResourceW(module, MAKEINTRESOURCEW(entry->id), MAKEINTRESOURCEW(3) /* RT_ICON */);
  ASSERT_NE(image, nullptr) << "the group names image " << entry->id << ", which is missing";
  DWORD size = ::SizeofResource(module, image);
  auto* bits = static_cast<const BYTE*>(::LockResource(::LoadResource(module, image)));
  ASSERT_NE(bits, nullptr);
  ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER info;
  // Copied out, so that the fields are read without relying on the alignment of the resource
  // bytes.
  std::memcpy(&info, bits, sizeof info);
  EXPECT_EQ(info.biWidth, 32);
  EXPECT_EQ(info.biHeight, 64) << "colour image and mask, 32 rows each";
  EXPECT_EQ(info.biBitCount, 4);
  EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));

  // Header, 16 palette entries, 32 rows of 16 bytes of colour, 32 rows of 4 bytes of mask.
  const DWORD palette = info.biSize, colour = palette + 16 * 4, mask = colour + 32 * 16;
  // With a 40-byte header the palette starts at 40, the colour rows at 104 and the mask at 616,
  // for 744 bytes in all. This exact match bounds the reads below.
  ASSERT_EQ(size, mask + 32 * 4);
  std::set<DWORD> colours;
  for (int i = 0; i < 16; ++i) {
    // A palette entry is stored as blue, green, red and an unused byte: 00 00 80 00 becomes
    // 0x800000.
    DWORD rgb = bits[palette + 4 * i] | (bits[palette + 4 * i + 1] << 8) |
                (bits[palette + 4 * i + 2] << 16);
    // A repeated colour would leave fewer than sixteen in the set and fail the comparison below.
    colours.insert(rgb);
  }
  // The sixteen colours of the standard palette (as 0xRRGGBB, order free).
  const std::set<DWORD> standard = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  EXPECT_EQ(colours, standard) << "the palette is the standard 16-colour one";
  // A set mask bit lets the background through, so an opaque image has only zero bytes here.
  for (DWORD at = mask; at < size; ++at) {
    ASSERT_EQ(bits[at], 0) << "mask byte " << (at - mask) << " is not opaque";
  }
}

}  // namespace
}  // namespace pinwell::e2e
