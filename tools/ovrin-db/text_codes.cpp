#include "ovrin-db/text_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/cp866.h"
#include "display/printable_text.h"

namespace {

// Whether bytes[0..1] (size at least 2) are a whole sequence of two, as all of Cyrillic is.
bool IsTwoByteSequence(const Byte* bytes) {
  return bytes[0] >= 0xC2 && bytes[0] < 0xE0 && (bytes[1] & 0xC0) == 0x80;
}

// Whether ComposeLetters may change a text holding the character: a combining mark it joins, or
// a singleton it replaces.
bool MayCompose(char32_t c) {
  return c == 0x306 || c == 0x308 || c == 0x37E || c == 0x387 || c == 0x1FEF || c == 0x212A;
}

// The UTF-8 form of each byte of code page 866, as the screen shows it, and as a source writes it.
struct Utf8Forms {
  char bytes[256][4];
  Byte length[256];
};

constexpr Utf8Forms MakeUtf8Forms(bool source) {
  Utf8Forms forms{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = source && byte == 0 ? kSourceNul : kCp866ToUnicode[byte];
    forms.length[byte] = static_cast<Byte>(EncodeUtf8(code, forms.bytes[byte]));
  }
  return forms;
}

constexpr Utf8Forms kShownForms = MakeUtf8Forms(false);
constexpr Utf8Forms kSourceForms = MakeUtf8Forms(true);

void AppendForms(const Utf8Forms& forms, std::string& out, const char* bytes, std::size_t count) {
  // Room for the longest forms at once, given back after: no character grows the string.
  const std::size_t start = out.size();
  out.resize(start + 3 * count);
  char* to = out.data() + start;
  for (std::size_t k = 0; k < count; ++k) {
    const auto byte = static_cast<Byte>(bytes[k]);
    std::memcpy(to, forms.bytes[byte], 4);
    to += forms.length[byte];
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

void AppendCp866ToUtf8(std::string& out, const char* bytes, std::size_t count) {
  AppendForms(kShownForms, out, bytes, count);
}

void AppendCp866ToSource(std::string& out, const char* bytes, std::size_t count) {
  AppendForms(kSourceForms, out, bytes, count);
}

std::size_t DecodeComposed(const char* text, std::size_t size, DecodedCharacter* out,
                           bool& well_formed) {
  const Byte* bytes = reinterpret_cast<const Byte*>(text);
  std::size_t count = 0;
  bool compose = false;
  well_formed = true;
  for (std::size_t i = 0; i < size;) {
    if (bytes[i] < 0x80) {
      out[count++] = {bytes[i++], true};
      continue;
    }
    if (i + 1 < size && IsTwoByteSequence(bytes + i)) {
      const auto code = static_cast<char32_t>((bytes[i] & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
      out[count++] = {code, true};
      compose = compose || (code >= 0x306 && code < 0x388 && MayCompose(code));
      i += 2;
      continue;
    }
    char32_t code = 0;
    i += static_cast<std::size_t>(DecodeUtf8(bytes + i, static_cast<int>(size - i), code));
    out[count++] =
        code == kNotUtf8 ? DecodedCharacter{U'\uFFFD', false} : DecodedCharacter{code, true};
    compose = compose || MayCompose(code);
    well_formed = well_formed && code != kNotUtf8;
  }
  return compose ? ComposeLettersInPlace(out, count) : count;
}

std::vector<DecodedCharacter> DecodeUtf8(const std::string& text) {
  std::vector<DecodedCharacter> out;
  out.reserve(text.size());
  const Byte* bytes = reinterpret_cast<const Byte*>(text.data());
  const int size = static_cast<int>(text.size());
  for (int i = 0; i < size;) {
    char32_t code = 0;
    i += DecodeUtf8(bytes + i, size - i, code);
    out.push_back(code == kNotUtf8 ? DecodedCharacter{U'\uFFFD', false}
                                   : DecodedCharacter{code, true});
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(EncodeUtf8(code, bytes)));
}

std::string Cp866ByteToUtf8(unsigned char byte) {
  std::string out;
  AppendUtf8(out, kCp866ToUnicode[byte]);
  return out;
}

std::string Cp866ToUtf8(const std::string& bytes) {
  std::string out;
  AppendCp866ToUtf8(out, bytes.data(), bytes.size());
  return out;
}

std::string Cp866ByteToSource(unsigned char byte) {
  std::string out;
  AppendUtf8(out, byte == 0 ? kSourceNul : kCp866ToUnicode[byte]);
  return out;
}

std::string Cp866ToSource(const std::string& bytes) {
  std::string out;
  AppendCp866ToSource(out, bytes.data(), bytes.size());
  return out;
}

std::string EscapeNonPrinting(const std::string& text) {
  std::string out;
  const int size = static_cast<int>(text.size());
  char shown[kShownCharacterRoom];
  for (int i = 0; i < size;) {
    // Printable ASCII, most of any message, shows as itself.
    int plain = i;
    while (plain < size && text[plain] >= 0x20 && text[plain] < 0x7F)
      ++plain;
    out.append(text, static_cast<std::size_t>(i), static_cast<std::size_t>(plain - i));
    if (plain == size) break;
    i = plain + ShowCharacter(text.data() + plain, size - plain, shown);
    out += shown;
  }
  return out;
}

std::size_t ComposeLettersInPlace(DecodedCharacter* chars, std::size_t count) {
  // Every character of code page 866 that has a canonical decomposition, as base and mark,
  // and the singletons whose canonical form code page 866 holds: so this is what full
  // composition (NFC) gives wherever its result can be stored at all.
  struct Composition {
    char32_t base;
    char32_t mark;  // 0 for a singleton
    char32_t composed;
  };
  static constexpr Composition kCompositions[] = {
      {U'и', 0x306, U'й'}, {U'И', 0x306, U'Й'}, {U'у', 0x306, U'ў'}, {U'У', 0x306, U'Ў'},
      {U'е', 0x308, U'ё'}, {U'Е', 0x308, U'Ё'}, {U'і', 0x308, U'ї'}, {U'І', 0x308, U'Ї'},
      {0x37E, 0, U';'},    {0x387, 0, 0xB7},    {0x1FEF, 0, U'`'},   {0x212A, 0, U'K'},
  };
  // Only a singleton, or a character before one of the marks, is looked up in the table:
  // letters are passed by at once.
  auto may_compose = [&](std::size_t i) {
    const char32_t c = chars[i].code;
    if (c == 0x37E || c == 0x387 || c == 0x1FEF || c == 0x212A) return true;
    return i + 1 < count && (chars[i + 1].code == 0x306 || chars[i + 1].code == 0x308);
  };
  // Most lines have neither: they are left as they are after one look at each character.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    DecodedCharacter c = chars[i];
    if (c.code >= 0x37E && c.valid && may_compose(i)) {
      for (const Composition& k : kCompositions) {
        if (c.code != k.base) continue;
        if (k.mark == 0) {
          c.code = k.composed;
          break;
        }
        if (chars[i + 1].valid && chars[i + 1].code == k.mark) {
          c.code = k.composed;
          ++i;
          break;
        }
      }
    }
    chars[kept++] = c;
  }
  return kept;
}

std::vector<DecodedCharacter> ComposeLetters(const std::vector<DecodedCharacter>& chars) {
  std::vector<DecodedCharacter> out = chars;
  out.resize(ComposeLettersInPlace(out.data(), out.size()));
  return out;
}

Utf8Survey SurveyUtf8(const std::string& text) {
  Utf8Survey survey;
  survey.first_bad = text.size();
  const Byte* bytes = reinterpret_cast<const Byte*>(text.data());
  const int size = static_cast<int>(text.size());
  for (int i = 0; i < size;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 < size && IsTwoByteSequence(bytes + i)) {
      ++survey.multibyte;
      i += 2;
      continue;
    }
    char32_t code = 0;
    int length = DecodeUtf8(bytes + i, size - i, code);
    if (code == kNotUtf8) {
      if (survey.bad_bytes++ == 0) survey.first_bad = static_cast<std::size_t>(i);
    } else if (length > 1) {
      ++survey.multibyte;
    }
    i += length;
  }
  return survey;
}

std::string GuessEncoding(const std::string& bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    return "UTF-16";
  }
  // How often each small letter а..я occurs in Russian text, per thousand letters.
  static constexpr int kFrequency[32] = {80, 16, 45, 17,  30, 85, 9,  16, 74, 12, 35,
                                         44, 32, 67, 110, 28, 47, 55, 63, 26, 3,  10,
                                         5,  14, 7,  4,   1,  19, 17, 3,  6,  20};
  // KOI8-R orders its letters by the Latin ones they sound like: юабцдефгхийклмнопярстужвьызшэщчъ.
  static constexpr int kKoi8Order[32] = {30, 0,  1,  22, 4,  5,  20, 3,  21, 8,  9,
                                         10, 11, 12, 13, 14, 15, 31, 16, 17, 18, 19,
                                         6,  2,  28, 27, 7,  24, 29, 25, 23, 26};
  enum { kCp1251, kCp866, kKoi8, kCandidates };
  static constexpr const char* kNames[kCandidates] = {"CP1251", "CP866", "KOI8-R"};
  // Scores a byte read as a letter: small letters by their frequency, capitals a little.
  auto score = [](int candidate, int byte) {
    int small = -1;
    bool capital = false;
    switch (candidate) {
      case kCp1251:
        if (byte >= 0xE0) small = byte - 0xE0;
        capital = byte >= 0xC0 && byte < 0xE0;
        break;
      case kCp866:
        if (byte >= 0xA0 && byte <= 0xAF) small = byte - 0xA0;
        if (byte >= 0xE0 && byte <= 0xEF) small = byte - 0xE0 + 16;
        capital = byte >= 0x80 && byte <= 0x9F;
        break;
      default:
        if (byte >= 0xC0 && byte < 0xE0) small = kKoi8Order[byte - 0xC0];
        capital = byte >= 0xE0;
        break;
    }
    return small >= 0 ? kFrequency[small] : capital ? 5 : 0;
  };
  long totals[kCandidates] = {};
  long high = 0;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) continue;
    ++high;
    for (int k = 0; k < kCandidates; ++k)
      totals[k] += score(k, byte);
  }
  int best = 0;
  for (int k = 1; k < kCandidates; ++k) {
    if (totals[k] > totals[best]) best = k;
  }
  // Russian text averages some 50 per letter; far less is no Cyrillic code page of these.
  if (high == 0 || totals[best] < high * 15) return "";
  return kNames[best];
}
