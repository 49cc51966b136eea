#include "ovrin-db/text_codes.h"

#include "display/cp866.h"

std::vector<DecodedCharacter> DecodeUtf8(const std::string& text) {
  std::vector<DecodedCharacter> out;
  const Byte* bytes = reinterpret_cast<const Byte*>(text.data());
  const int size = static_cast<int>(text.size());
  for (int i = 0; i < size;) {
    char32_t code = 0;
    i += DecodeUtf8(bytes + i, size - i, code);
    if (code == kNotUtf8) {
      out.push_back({U'\uFFFD', false});
    } else {
      out.push_back({code, true});
    }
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
  for (char c : bytes)
    AppendUtf8(out, kCp866ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Cp866ByteToSource(unsigned char byte) {
  std::string out;
  AppendUtf8(out, byte == 0 ? kSourceNul : kCp866ToUnicode[byte]);
  return out;
}

std::string Cp866ToSource(const std::string& bytes) {
  std::string out;
  for (char c : bytes)
    out += Cp866ByteToSource(static_cast<unsigned char>(c));
  return out;
}
