#include "control/topic.h"

#include <algorithm>
#include <cstring>

#include <cstdio>

#include "database/database_file.h"
#include "display/cp866.h"
#include "index/titles.h"

namespace {

constexpr int kNumberLimit = 100000;  // past every count and line; larger numbers stop there

// Reads the digits at text[at..]; returns where they end, value capped at kNumberLimit.
int ReadNumber(const char* text, int at, int& value) {
  value = 0;
  while (text[at] >= '0' && text[at] <= '9') {
    value = std::min(value * 10 + (text[at] - '0'), kNumberLimit);
    ++at;
  }
  return at;
}

// The number N or N:LINE the topic is; false when it is neither.
bool ReadNumberTopic(const char* topic, int& number, int& line) {
  int end = ReadNumber(topic, 0, number);
  if (end == 0) return false;
  line = 0;
  if (topic[end] == ':') {
    const int start = end + 1;
    end = ReadNumber(topic, start, line);
    if (end == start) return false;
    line = std::max(line, 1);
  }
  return topic[end] == '\0';
}

// The topic in code page 866, without its blanks at both ends; false when it is no UTF-8, has a
// character code page 866 lacks, or is longer than a title can be.
bool Cp866Topic(const char* topic, Byte* text, int& length) {
  const auto* bytes = reinterpret_cast<const Byte*>(topic);
  const int size = static_cast<int>(std::strlen(topic));
  length = 0;
  for (int at = 0; at < size;) {
    char32_t character = 0;
    at += DecodeUtf8(bytes + at, size - at, character);
    const int code = character == kNotUtf8 ? -1 : UnicodeToCp866(character);
    if (code <= 0) return false;
    if (length == 0 && code == ' ') continue;
    if (length == kLineWidth) return false;
    text[length++] = static_cast<Byte>(code);
  }
  while (length > 0 && text[length - 1] == ' ')
    --length;
  return true;
}

bool Listed(const TitleList& titles, int subsection) {
  for (int k = 1; k <= titles.count; ++k) {
    if (titles.entries[k].subsection == subsection) return true;
  }
  return false;
}

}  // namespace

int WriteTitleList(const char* file) {
  static ProgramPath path;
  static RecordBuffer buffer;
  static SubsectionDirectory directory;
  std::int16_t status = 0;
  if (file != nullptr) {
    OpenDatabaseFile(file, status);
  } else {
    LocateProgramDirectory(path);
    OpenDatabase(path, status);
  }
  if (status < 0 || CheckDatabaseStart() != nullptr) return 1;
  Byte title[kTitleWidth];
  ReadDirectory(buffer, title, directory);
  const TitleList& titles = DatabaseTitles(directory);
  for (int k = 1; k <= titles.count; ++k) {
    const TitleEntry& entry = titles.entries[k];
    char line[4 * kLineWidth + 1];
    const int length =
        Cp866ToUtf8(entry.text, entry.length, ControlCodes::kAsGlyphs, line, 4 * kLineWidth);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

Topic FindTopic(const SubsectionDirectory& directory, const char* topic) {
  Topic found{};
  found.kind = TopicKind::kNone;
  const TitleList& titles = DatabaseTitles(directory);
  int number = 0;
  int line = 0;
  if (ReadNumberTopic(topic, number, line) && number >= 1 &&
      number <= std::min<int>(directory.count, kMaxSubsections)) {
    found.subsection = static_cast<std::int16_t>(number);
    found.line = static_cast<std::int16_t>(line);
    // Only a subsection the index lists can be shown: one with text that begins in the file.
    found.kind = Listed(titles, number) ? TopicKind::kSubsection : TopicKind::kNoText;
    return found;
  }
  int length = 0;
  if (!Cp866Topic(topic, found.filter, length)) return found;
  found.filter_length = static_cast<std::int16_t>(length);
  if (length == 0) {
    found.kind = titles.count > 0 ? TopicKind::kSeveral : TopicKind::kNone;
    return found;
  }
  switch (MatchTitle(titles, found.filter, length, found.subsection)) {
    case TitleMatch::kOne:
      found.kind = TopicKind::kSubsection;
      break;
    case TitleMatch::kSeveral:
      found.kind = TopicKind::kSeveral;
      break;
    case TitleMatch::kNone:
      break;
  }
  return found;
}
