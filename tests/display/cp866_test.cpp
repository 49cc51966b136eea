#include "display/cp866.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t character;  // kNotUtf8 for a malformed or cut-off start
  int used;
  bool unfinished;  // whether more bytes could complete it
};

const DecodeCase kDecodeCases[] = {
    {"ASCII", "A", U'A', 1, false},
    {"two bytes", "\xD0\xB6", U'ж', 2, false},
    {"three bytes", "\xE2\x95\x90", U'═', 3, false},
    {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, false},
    {"the last character", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, false},
    {"only the character in front", "\xD0\xB6x", U'ж', 2, false},
    {"lead byte alone", "\xD0", kNotUtf8, 1, true},
    {"three-byte lead and one continuation", "\xE2\x95", kNotUtf8, 1, true},
    {"four-byte lead and two continuations", "\xF0\x9F\x98", kNotUtf8, 1, true},
    {"a lead byte broken by ASCII", "\xD0x", kNotUtf8, 1, false},
    {"a stray continuation byte", "\x80", kNotUtf8, 1, false},
    {"overlong two bytes", "\xC1\xBF", kNotUtf8, 1, false},
    {"overlong three bytes", "\xE0\x9F\xBF", kNotUtf8, 1, false},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", kNotUtf8, 1, false},
    {"a surrogate", "\xED\xA0\x80", kNotUtf8, 1, false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", kNotUtf8, 1, false},
    {"F5h starts nothing", "\xF5\x80\x80\x80", kNotUtf8, 1, false},
    {"FFh starts nothing", "\xFF", kNotUtf8, 1, false},
};

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, TakesTheCharacterInFront) {
  const DecodeCase& c = GetParam();
  const Byte* bytes = reinterpret_cast<const Byte*>(c.bytes.data());
  const int length = static_cast<int>(c.bytes.size());
  char32_t character = 0;
  EXPECT_EQ(DecodeUtf8(bytes, length, character), c.used) << c.name;
  EXPECT_EQ(character, c.character) << c.name;
  EXPECT_EQ(Utf8Unfinished(bytes, length), c.unfinished) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecodeUtf8Test, testing::ValuesIn(kDecodeCases));

TEST(EncodeUtf8Test, EveryLengthDecodesBackToItsCharacter) {
  for (char32_t c : {U'\0', U'~', U'\u0080', U'ж', U'\u07FF', U'\u0800', U'═', U'\uFFFF',
                     U'\U00010000', U'\U0010FFFF'}) {
    char bytes[4] = {};
    int n = EncodeUtf8(c, bytes);
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8(reinterpret_cast<const Byte*>(bytes), n, back), n)
        << static_cast<std::uint32_t>(c);
    EXPECT_EQ(back, c);
    EXPECT_EQ(n, c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
  }
}

TEST(Cp866ToUtf8Test, EveryByteComesBackThroughTheGlyphTable) {
  for (int byte = 1; byte < 256; ++byte) {
    Byte text[1] = {static_cast<Byte>(byte)};
    char out[4] = {};
    int n = Cp866ToUtf8(text, 1, ControlCodes::kAsGlyphs, out, sizeof out);
    char32_t back = 0;
    DecodeUtf8(reinterpret_cast<const Byte*>(out), n, back);
    EXPECT_EQ(UnicodeToCp866(back), byte);
  }
}

TEST(UnicodeToCp866Test, EveryCharacterAsTheGlyphTableHasIt) {
  // The direct table against a search of the glyph table, over every plane a source can use.
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    int expected = -1;
    for (int byte = 1; byte < 256 && expected < 0; ++byte) {
      if (kCp866ToUnicode[byte] == c) expected = byte;
    }
    ASSERT_EQ(UnicodeToCp866(c), expected) << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(UnicodeToCp866(0x10FFFF), -1);
  EXPECT_EQ(UnicodeToCp866(0xFFFFFFFF), -1) << "what a bad UTF-8 sequence decodes to";
}

TEST(Cp866ToUtf8Test, ControlCodesAsGlyphsOrAsThemselves) {
  static constexpr Byte kText[] = {0x18, '\n', 0x7F, 0x80};
  char out[16] = {};
  int n = Cp866ToUtf8(kText, 4, ControlCodes::kAsGlyphs, out, sizeof out);
  EXPECT_EQ(std::string(out, n), "↑◙⌂А");
  n = Cp866ToUtf8(kText, 4, ControlCodes::kAsThemselves, out, sizeof out);
  EXPECT_EQ(std::string(out, n),
            "\x18\n\x7F"
            "А");
}

TEST(Cp866ToUtf8Test, WritesOnlyWholeCharactersThatFit) {
  static constexpr auto kText = Cp866(u8"aжb");
  char out[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  EXPECT_EQ(Cp866ToUtf8(kText.data(), kText.length, ControlCodes::kAsGlyphs, out, 2), 1);
  EXPECT_EQ(std::string(out, 3), "a--");
  EXPECT_EQ(Cp866ToUtf8(kText.data(), kText.length, ControlCodes::kAsGlyphs, out, 3), 3);
  EXPECT_EQ(std::string(out, 4), "aж-");
}

}  // namespace
