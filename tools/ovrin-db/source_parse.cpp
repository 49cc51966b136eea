// Parsing help sources: a UTF-8 file line by line into named subsections, their lines in code
// page 866 and their references as written, with every problem reported where it stands.
#include "ovrin-db/source_format.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <span>

#include "database/database_format.h"
#include "display/cp866.h"
#include "ovrin-db/source_hints.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr int kMaxTitleLength = kLineWidth;  // a subsection title beyond this is never shown
constexpr int kMaxTarget = kMaxSubsections;

using Characters = std::span<const DecodedCharacter>;

// What a text may hold: a line's text, a subsection title, the database title.
enum class TextKind { kLine, kTitle, kHeader };

std::string HexCode(char32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

std::string ShowCharacter(char32_t code) {
  std::string out = "'";
  AppendUtf8(out, code);
  return out + "' (" + HexCode(code) + ")";
}

// The usual stand-ins of typography that cannot be stored (docs/source-format.md lists them).
struct Replacement {
  char32_t code;
  const char* text;  // UTF-8; empty: the character is left out
};
constexpr Replacement kReplacements[] = {
    {U'ё', "е"},  {U'Ё', "Е"},   {U'—', "-"}, {U'–', "-"},  {U'‒', "-"},  {U'―', "-"},
    {U'−', "-"},  {U'‐', "-"},   {U'‑', "-"}, {U'«', "\""}, {U'»', "\""}, {U'„', "\""},
    {U'“', "\""}, {U'”', "\""},  {U'‘', "'"}, {U'’', "'"},  {U'‚', "'"},  {U'№', "N"},
    {U'°', "o"},  {U'…', "..."}, {0xA0, " "}, {U'∙', "•"},  {U'·', "•"},  {0x301, ""},
};

const char* ReplacementFor(char32_t code) {
  for (const Replacement& r : kReplacements) {
    if (r.code == code) return r.text;
  }
  return nullptr;
}

// Appends the code page 866 bytes for one source character to out, or '?' after reporting why
// it cannot be stored (with its usual replacement as a note, or put in with a warning when the
// options say so). Returns the number of bytes appended.
int ConvertCharacter(const DecodedCharacter& c, TextKind kind, const SourcePlace& line_place,
                     int index, const SourceOptions& options, DiagnosticList& diagnostics,
                     std::string& out) {
  // Printable ASCII, most of a source, stands for itself in every kind of text.
  if (c.code >= 0x20 && c.code < 0x7F && c.valid) {
    out += static_cast<char>(c.code);
    return 1;
  }
  // The character's place, made only for a report: most characters have none.
  auto place = [&] {
    SourcePlace at = line_place;
    at.column = index + 1;
    return at;
  };
  auto fail = [&](const std::string& message) {
    ReportAt(diagnostics, place(), message);
    MarkLastReport(diagnostics, 1);
    out += '?';
    return 1;
  };
  if (!c.valid) return fail("invalid UTF-8 byte sequence");
  if (c.code == U'\t') return fail("tab character; use blanks");
  int byte = c.code == kSourceNul ? 0 : c.code == U'\0' ? -1 : UnicodeToCp866(c.code);
  std::string why;
  if (byte < 0) {
    why = " is not in code page 866";
  } else if (kind == TextKind::kLine && ReadsAsCode(static_cast<Byte>(byte))) {
    why = " cannot be stored in a help text: its byte reads as a code";
  } else if (kind == TextKind::kTitle && byte == kLineEndCode) {
    why = " cannot be stored in a title: it ends it";
  }
  if (why.empty()) {
    out += static_cast<char>(byte);
    return 1;
  }
  const char* replacement = ReplacementFor(c.code);
  if (replacement == nullptr) return fail(ShowCharacter(c.code) + why);
  const std::string instead =
      *replacement == '\0' ? "left out" : "written as '" + std::string(replacement) + "'";
  if (options.replace_unstorable) {
    ReportAt(diagnostics, place(), ShowCharacter(c.code) + why + "; " + instead,
             Severity::kWarning);
    MarkLastReport(diagnostics, 1);
    std::size_t before = out.size();
    for (const DecodedCharacter& r : DecodeUtf8(replacement))
      out += static_cast<char>(UnicodeToCp866(r.code));
    return static_cast<int>(out.size() - before);
  }
  fail(ShowCharacter(c.code) + why);
  ReportAt(
      diagnostics, place(),
      *replacement == '\0' ? "leave it out" : "write '" + std::string(replacement) + "' instead",
      Severity::kNote);
  MarkLastReport(diagnostics, 1, index + 1, 1, replacement);
  return 1;
}

// The byte of a character that a line stores as it is, with no report and no replacement; -1
// for any other, which ConvertCharacter deals with.
int StoredByte(const DecodedCharacter& c) {
  const int byte = c.valid && c.code != U'\t' ? UnicodeToCp866(c.code) : -1;
  return byte > 0 && !ReadsAsCode(static_cast<Byte>(byte)) ? byte : -1;
}

// Whether the reports have reached the number after which parsing stops adding to them.
bool ReportsFull(const DiagnosticList& diagnostics, const SourceOptions& options) {
  return options.max_reports != 0 && diagnostics.size() >= options.max_reports;
}

SourcePlace PlaceAt(const SourcePlace& line_place, int index) {
  SourcePlace place = line_place;
  place.column = index + 1;
  return place;
}

// Converts characters [from, to) of a line; returns the bytes and, per byte, its source column.
std::string ConvertPlain(const Characters& chars, std::size_t from, std::size_t to, TextKind kind,
                         const SourcePlace& line_place, const SourceOptions& options,
                         DiagnosticList& diagnostics, std::vector<int>* columns = nullptr) {
  std::string out;
  for (std::size_t i = from; i < to && !ReportsFull(diagnostics, options); ++i) {
    int count = ConvertCharacter(chars[i], kind, line_place, static_cast<int>(i), options,
                                 diagnostics, out);
    if (columns != nullptr) columns->insert(columns->end(), count, static_cast<int>(i) + 1);
  }
  return out;
}

std::string Utf8Of(const Characters& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < chars.size(); ++i)
    AppendUtf8(out, chars[i].code);
  return out;
}

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A subsection number written as digits; -1 if it is not one.
int ParseNumber(const std::string& digits) {
  if (digits.empty() || digits.size() > 6) return -1;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The target "#!N": any number a stored reference can hold, also one that no subsection can
// have (negative, above 4096), as old databases carry them. Returns false for other targets.
bool ParseStoredTarget(const std::string& target, const SourcePlace& place, SourceLink& link,
                       DiagnosticList& diagnostics) {
  if (target.compare(0, 2, "#!") != 0) return false;
  std::string digits = target.substr(2);
  bool negative = !digits.empty() && digits[0] == '-';
  int number = ParseNumber(negative ? digits.substr(1) : digits);
  if (number < 0 || (negative ? -number < INT16_MIN : number > INT16_MAX)) {
    ReportAt(diagnostics, place,
             "reference target '" + target + "': a stored number must be -32768 to 32767");
    return true;
  }
  link.number = negative ? -number : number;
  return true;
}

// Splits a stated length " =L" off the end of a target; returns kNoStatedLength if there is none,
// after reporting a malformed one.
int SplitStatedLength(std::string& target, const SourcePlace& place, DiagnosticList& diagnostics) {
  std::size_t blank = target.find(' ');
  if (blank == std::string::npos) return kNoStatedLength;
  std::string stated = TrimBlanks(target.substr(blank));
  target = TrimBlanks(target.substr(0, blank));
  bool negative = stated.size() > 1 && stated[1] == '-';
  int length =
      stated.size() > 1 && stated[0] == '=' ? ParseNumber(stated.substr(negative ? 2 : 1)) : -1;
  if (length < 0 || (negative ? -length < INT8_MIN : length > INT8_MAX)) {
    ReportAt(diagnostics, place,
             "'" + stated + "' after the target: write '=L' for a length of -128 to 127");
    return kNoStatedLength;
  }
  return negative ? -length : length;
}

// A stated length replaces the one the text gave, once the line's blanks are settled.
void ApplyStatedLengths(SourceLine& line) {
  for (SourceLink& link : line.links) {
    if (link.stated_length != kNoStatedLength) link.length = link.stated_length;
  }
}

// Reads the target inside "(...)": a name or #N.
void ParseTarget(const std::string& target, const SourcePlace& place, SourceLink& link,
                 DiagnosticList& diagnostics) {
  if (target.empty()) {
    ReportAt(diagnostics, place, "reference without a target");
    return;
  }
  if (ParseStoredTarget(target, place, link, diagnostics)) return;
  if (target[0] == '#') {
    int number = ParseNumber(target.substr(1));
    if (number < 0 || number > kMaxTarget) {
      ReportAt(diagnostics, place, "reference target '" + target + "': a number must be 0 to 4096");
      return;
    }
    link.number = number;
    return;
  }
  if (!IsValidName(target)) {
    ReportAt(diagnostics, place, "'" + target + "' is not a valid subsection name");
    MarkLastReport(diagnostics, static_cast<int>(DecodeUtf8(target).size()));
    return;
  }
  link.name = target;
}

// Parses the text of one line from index from on: characters, [text](target) references,
// [[ and ]] for the brackets themselves.
void ParseLineText(const Characters& chars, std::size_t from, const SourcePlace& line_place,
                   const SourceOptions& options, SourceLine& line, std::vector<int>& columns,
                   DiagnosticList& diagnostics) {
  const std::size_t n = chars.size();
  auto is = [&](std::size_t i, char32_t c) {
    return i < n && chars[i].valid && chars[i].code == c;
  };
  auto put = [&](std::size_t i) {
    int count = ConvertCharacter(chars[i], TextKind::kLine, line_place, static_cast<int>(i),
                                 options, diagnostics, line.text);
    if (count == 1) {
      columns.push_back(static_cast<int>(i) + 1);
    } else {
      columns.insert(columns.end(), count, static_cast<int>(i) + 1);
    }
  };
  std::size_t i = from;
  if (n > from) line.text.reserve(n - from);  // its length, but for the markup
  while (i < n && !ReportsFull(diagnostics, options)) {
    // A run of characters stored as they are, most of every line, at once.
    std::size_t run = i;
    for (; run < n && chars[run].code != U'[' && chars[run].code != U']'; ++run) {
      const int byte = StoredByte(chars[run]);
      if (byte < 0) break;
      line.text += static_cast<char>(byte);
    }
    if (run > i) {
      for (; i < run; ++i)
        columns.push_back(static_cast<int>(i) + 1);
      continue;
    }
    if (is(i, U'[') && is(i + 1, U'[')) {
      put(i);
      i += 2;
      continue;
    }
    if (is(i, U']')) {
      if (is(i + 1, U']')) {
        put(i);
        i += 2;
        continue;
      }
      ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
               "']' without a reference (write ']]' for a bracket)");
      MarkLastReport(diagnostics, 1, static_cast<int>(i) + 1, 0, "]");
      ++i;
      continue;
    }
    if (!is(i, U'[')) {
      put(i);
      ++i;
      continue;
    }
    SourceLink link;
    link.place = PlaceAt(line_place, static_cast<int>(i));
    link.column = static_cast<int>(line.text.size()) + 1;
    const std::size_t open = i;
    ++i;
    bool closed = false;
    while (i < n) {
      if (is(i, U'[') || is(i, U']')) {
        if (is(i + 1, chars[i].code)) {
          put(i);
          i += 2;
          continue;
        }
        if (is(i, U']')) {
          closed = true;
          ++i;
          break;
        }
        ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
                 "'[' inside a reference text (write '[[' for a bracket)");
        MarkLastReport(diagnostics, 1, static_cast<int>(i) + 1, 0, "[");
        ++i;
        continue;
      }
      put(i);
      ++i;
    }
    link.length = static_cast<int>(line.text.size()) + 1 - link.column;
    if (!closed) {
      ReportAt(diagnostics, link.place,
               "reference text without its closing ']' (write '[[' for a bracket)");
      MarkLastReport(diagnostics, 1, link.place.column, 0, "[");
      return;
    }
    if (!is(i, U'(')) {
      // Mostly a bracket in prose, as in a[i]: show how to write it.
      const std::string brackets = "[[" + Utf8Of(chars, open + 1, i - 1) + "]]";
      ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
               "expected '(' and a target after the reference text (write '" + brackets +
                   "' for brackets in the text)");
      MarkLastReport(diagnostics, i < n ? 1 : 0, static_cast<int>(open) + 1,
                     static_cast<int>(i - open), brackets);
      continue;
    }
    std::size_t close = i + 1;
    while (close < n && !is(close, U')'))
      ++close;
    if (close >= n) {
      ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
               "reference target without its closing ')'");
      return;
    }
    std::size_t name_from = i + 1;
    while (name_from < close && is(name_from, U' '))
      ++name_from;
    link.name_place = PlaceAt(line_place, static_cast<int>(name_from));
    std::string target = TrimBlanks(Utf8Of(chars, i + 1, close));
    std::size_t errors = diagnostics.size();
    link.stated_length = SplitStatedLength(target, link.name_place, diagnostics);
    ParseTarget(target, link.name_place, link, diagnostics);
    if (diagnostics.size() == errors) line.links.push_back(link);
    i = close + 1;
  }
}

// Stores a parsed line as the writer will write it: blanks that show nothing trimmed, the
// limits of a line checked.
void FinishLine(SourceLine& line, std::vector<int>& columns, DiagnosticList& diagnostics) {
  auto link_end = [](const SourceLink& link) { return link.column + link.length - 1; };
  // Blanks that no reference covers and that would not show.
  int keep_to = 0;
  int keep_from = static_cast<int>(line.text.size()) + 1;
  for (const SourceLink& link : line.links) {
    keep_to = std::max(keep_to, link_end(link));
    keep_from = std::min(keep_from, link.column);
  }
  int last = static_cast<int>(line.text.find_last_not_of(' ')) + 1;  // 0 if all blank
  int new_size = std::max(last, keep_to);
  line.text.resize(new_size);
  columns.resize(new_size);
  if (line.centred) {
    int lead = 0;
    while (lead < new_size && lead + 1 < keep_from && line.text[lead] == ' ')
      ++lead;
    line.text.erase(0, lead);
    columns.erase(columns.begin(), columns.begin() + lead);
    for (SourceLink& link : line.links)
      link.column -= lead;
  }
  if (!line.text.empty()) {
    auto first = static_cast<unsigned char>(line.text[0]);
    if (IsLineMark(first)) {
      if (line.centred) {
        // A blank ahead keeps the character from reading as a mark; centring ignores it.
        line.text.insert(line.text.begin(), ' ');
        columns.insert(columns.begin(), columns.front());
        for (SourceLink& link : line.links)
          link.column += 1;
      } else {
        SourcePlace place = line.place;
        place.column = columns.front();
        ReportAt(diagnostics, place,
                 std::string("'") + Cp866ByteToUtf8(first) + "' cannot start a line");
      }
    }
  }
  if (static_cast<int>(line.text.size()) > kLineWidth) {
    for (const SourceLink& link : line.links) {
      if (link_end(link) > kLineWidth) {
        ReportAt(diagnostics, link.place,
                 "reference text runs to column " + std::to_string(link_end(link)) +
                     ", past the 78 columns of a line");
        return;
      }
    }
    SourcePlace place = line.place;
    place.column = columns[kLineWidth];
    ReportAt(diagnostics, place,
             "line is " + std::to_string(line.text.size()) + " columns long, more than 78");
  }
}

// The name, number and title of "@section NAME [#N] [: TITLE]" or "@empty [NAME] [#N]".
void ParseDeclaration(const Characters& chars, std::size_t from, bool has_text,
                      const SourcePlace& line_place, const SourceOptions& options,
                      SourceSubsection& subsection, DiagnosticList& diagnostics) {
  const std::size_t n = chars.size();
  auto is = [&](std::size_t i, char32_t c) { return i < n && chars[i].code == c; };
  auto skip_blanks = [&](std::size_t& i) {
    while (is(i, U' '))
      ++i;
  };
  std::size_t i = from;
  skip_blanks(i);
  std::size_t name_from = i;
  while (i < n && !is(i, U' ') && !is(i, U':') && !is(i, U'#'))
    ++i;
  subsection.name = Utf8Of(chars, name_from, i);
  subsection.place = PlaceAt(line_place, static_cast<int>(name_from));
  if (!subsection.name.empty() && !IsValidName(subsection.name)) {
    ReportAt(diagnostics, subsection.place,
             "'" + subsection.name + "' is not a valid subsection name");
  }
  skip_blanks(i);
  if (is(i, U'#')) {
    std::size_t digits_from = i + 1;
    std::size_t end = digits_from;
    while (end < n && !is(end, U' ') && !is(end, U':'))
      ++end;
    int number = ParseNumber(Utf8Of(chars, digits_from, end));
    if (number < 1 || number > kMaxSubsections) {
      ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
               "subsection number must be 1 to 4096");
    } else {
      subsection.pinned = number;
    }
    i = end;
    skip_blanks(i);
  }
  if (subsection.name.empty() && (has_text || subsection.pinned == 0)) {
    ReportAt(diagnostics, subsection.place,
             has_text ? "@section needs a name" : "@empty needs a name or a number");
  }
  if (i >= n) return;
  if (!is(i, U':') || !has_text) {
    ReportAt(diagnostics, PlaceAt(line_place, static_cast<int>(i)),
             has_text ? "unexpected text (write ': ' before the title)"
                      : "unexpected text after a subsection without text");
    return;
  }
  ++i;
  if (is(i, U' ')) ++i;
  std::vector<int> columns;
  std::string title =
      ConvertPlain(chars, i, n, TextKind::kTitle, line_place, options, diagnostics, &columns);
  std::size_t last = title.find_last_not_of(' ');
  title.resize(last == std::string::npos ? 0 : last + 1);
  if (static_cast<int>(title.size()) > kMaxTitleLength) {
    ReportAt(
        diagnostics, PlaceAt(line_place, columns[kMaxTitleLength] - 1),
        "subsection title is " + std::to_string(title.size()) + " characters long, more than 78");
  }
  subsection.title = title;
  if (options.keep_columns) {
    columns.resize(title.size());
    subsection.title_columns = std::move(columns);
  }
}

constexpr const char* kDirectives[] = {"section", "empty",  "database", "extra",
                                       "centre",  "center", "text"};

// A comment line after a line of text, which is a slip if more text of the subsection follows.
struct PendingComment {
  SourcePlace place;
  std::string text;  // UTF-8, for the hint
};

struct FileState {
  SourceDatabase& database;
  DiagnosticList& diagnostics;
  const SourceOptions& options;
  bool in_subsection = false;
  bool in_block = false;
  std::vector<SourcePlace> pending_places;  // empty lines not yet known to be inside the text
  std::vector<PendingComment> pending_comments;
  std::vector<int> columns;  // of the line being parsed, its room kept from line to line
};

// "@centreTEXT": a directive that takes text, run into its text. Reported with the blank put in,
// unless what follows is a small Latin letter, which rather makes a misspelt word ("@centred").
bool ReportMissingBlank(FileState& state, const std::string& word, const SourcePlace& place) {
  std::string directive;
  for (const char* known : kDirectives) {
    const std::string name = known;
    if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
        name.size() > directive.size() && name != "extra")
      directive = name;
  }
  if (directive.empty()) return false;
  const std::string rest = word.substr(directive.size());
  if (rest[0] >= 'a' && rest[0] <= 'z') return false;
  ReportAt(state.diagnostics, place,
           "unknown directive '@" + word + "'; did you mean '@" + directive + " " + rest + "'?");
  const int length = 1 + static_cast<int>(DecodeUtf8(word).size());
  MarkLastReport(state.diagnostics, length, 2 + static_cast<int>(directive.size()), 0, " ");
  return true;
}

SourceSubsection& Current(FileState& state) {
  return state.database.subsections.back();
}

// A comment between two lines of text is most likely a heading written as Markdown has it
// ("# Step 1"), which the author expects to see.
void WarnAboutComments(FileState& state) {
  for (const PendingComment& comment : state.pending_comments) {
    ReportAt(state.diagnostics, comment.place,
             "this line between lines of text is a comment and does not show; write '@text " +
                 comment.text + "' to show it",
             Severity::kWarning);
    MarkLastReport(state.diagnostics, 1, 1, 0, "@text ");
  }
  state.pending_comments.clear();
}

// Two references that stand in one column of the editor, in lines one under the other, stand in
// one column of the screen only if the markup before them is as long in both lines: the menu in
// two columns made in the editor comes out ragged. A note, not a warning: it may be meant.
void NoteAlignment(FileState& state, const SourceLine& above, const SourceLine& line) {
  if (above.centred || line.centred || above.place.line + 1 != line.place.line) return;
  for (const SourceLink& link : line.links) {
    for (const SourceLink& over : above.links) {
      if (over.place.column != link.place.column || over.column == link.column) continue;
      ReportAt(state.diagnostics, link.place,
               "this reference stands under the one on line " + std::to_string(above.place.line) +
                   " in the source, but on the screen it starts in column " +
                   std::to_string(link.column) + " and that one in column " +
                   std::to_string(over.column) +
                   " (the markup takes no room there; pad inside the brackets to align them)",
               Severity::kNote);
      MarkLastReport(state.diagnostics, 1);
      return;
    }
  }
}

void AddLine(FileState& state, SourceLine line) {
  SourceSubsection& subsection = Current(state);
  WarnAboutComments(state);
  if (state.pending_places.empty() && !subsection.lines.empty()) {
    NoteAlignment(state, subsection.lines.back(), line);
  }
  for (const SourcePlace& place : state.pending_places) {
    SourceLine blank;
    blank.block = state.in_block;
    blank.place = place;
    subsection.lines.push_back(std::move(blank));
  }
  state.pending_places.clear();
  line.block = state.in_block;
  subsection.lines.push_back(std::move(line));
}

void StartSubsection(FileState& state, const Characters& chars, std::size_t from, bool has_text,
                     const SourcePlace& place) {
  state.pending_places.clear();
  state.pending_comments.clear();
  SourceSubsection subsection;
  subsection.has_text = has_text;
  ParseDeclaration(chars, from, has_text, place, state.options, subsection, state.diagnostics);
  state.database.subsections.push_back(std::move(subsection));
  state.in_subsection = has_text;
  state.in_block = false;
}

bool NeedSubsection(FileState& state, const SourcePlace& place) {
  if (state.in_subsection) return true;
  ReportAt(state.diagnostics, place, "text outside a subsection (begin one with @section)");
  return false;
}

void ParseSourceLine(FileState& state, const Characters& chars, const SourcePlace& place) {
  auto is = [&](std::size_t i, char32_t c) { return i < chars.size() && chars[i].code == c; };
  if (chars.empty()) {
    if (state.in_subsection) state.pending_places.push_back(place);
    return;
  }
  if (is(0, U'#')) {  // a comment
    if (state.in_subsection && !Current(state).lines.empty() &&
        Current(state).lines.back().block == state.in_block) {
      constexpr std::size_t kShownCharacters = 40;
      std::string text = Utf8Of(chars, 0, std::min(chars.size(), kShownCharacters));
      if (chars.size() > kShownCharacters) text += "...";
      state.pending_comments.push_back({place, text});
    }
    return;
  }
  std::size_t text_from = 0;
  bool centred = false;
  if (is(0, U'@')) {
    std::size_t end = 1;
    while (end < chars.size() && !is(end, U' '))
      ++end;
    std::string word = Utf8Of(chars, 1, end);
    std::size_t rest = end < chars.size() ? end + 1 : end;
    if (word == "section" || word == "empty") {
      StartSubsection(state, chars, rest, word == "section", place);
      return;
    }
    if (word == "database") {
      if (state.database.has_title) {
        ReportAt(state.diagnostics, place,
                 "second database title (the first is at " +
                     state.database.title_place.file.name() + ":" +
                     std::to_string(state.database.title_place.line) + ")");
        return;
      }
      std::vector<int> columns;
      std::string title = ConvertPlain(chars, rest, chars.size(), TextKind::kHeader, place,
                                       state.options, state.diagnostics, &columns);
      std::size_t last = title.find_last_not_of(' ');
      title.resize(last == std::string::npos ? 0 : last + 1);
      if (static_cast<int>(title.size()) > kTitleWidth) {
        ReportAt(
            state.diagnostics, PlaceAt(place, columns[kTitleWidth] - 1),
            "database title is " + std::to_string(title.size()) + " characters long, more than 32");
      }
      state.database.title = title;
      state.database.has_title = true;
      state.database.title_place = place;
      return;
    }
    if (word == "extra") {
      if (!NeedSubsection(state, place)) return;
      if (rest < chars.size()) {
        ReportAt(state.diagnostics, PlaceAt(place, static_cast<int>(rest)),
                 "unexpected text after @extra");
      }
      if (state.in_block) {
        ReportAt(state.diagnostics, place, "second @extra in one subsection");
      }
      state.pending_places.clear();
      state.pending_comments.clear();
      state.in_block = true;
      return;
    }
    if (word == "centre" || word == "center") {
      centred = true;
    } else if (word != "text") {
      if (ReportMissingBlank(state, word, place)) return;
      std::string nearest = NearestWord(word, kDirectives);
      ReportAt(state.diagnostics, place,
               "unknown directive '@" + word + "'" +
                   (nearest.empty() ? " (write '@text @...' for such a line)"
                                    : "; did you mean '@" + nearest + "'?"));
      MarkLastReport(state.diagnostics, static_cast<int>(end), 2,
                     nearest.empty() ? -1 : static_cast<int>(end) - 1, nearest);
      return;
    }
    text_from = rest;
  }
  if (!NeedSubsection(state, place)) return;
  SourceLine line;
  line.place = place;
  line.centred = centred;
  std::vector<int>& columns = state.columns;
  columns.clear();
  ParseLineText(chars, text_from, place, state.options, line, columns, state.diagnostics);
  FinishLine(line, columns, state.diagnostics);
  ApplyStatedLengths(line);
  if (state.options.keep_columns) line.columns = columns;
  AddLine(state, std::move(line));
}

// A file name as one word of a shell command.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty() && word[0] != '-' && word[0] != '~' && word[0] != '#';
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string("._/+-#@%=,:").find(c) == std::string::npos)
      plain = false;
  }
  if (plain) return word;
  std::string out = "'";
  for (char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A text with more bytes that are not UTF-8 than characters that are is a whole file in an 8-bit
// code page: one error at its first bad byte, naming the code page and how to convert the
// file, instead of one per byte. A stray bad byte in UTF-8 is reported where it stands.
bool ReportNotUtf8(const std::string& file, int order, const std::string& text, std::size_t start,
                   DiagnosticList& diagnostics) {
  Utf8Survey survey = SurveyUtf8(text.substr(start));
  if (survey.bad_bytes == 0 || survey.bad_bytes <= survey.multibyte) return false;
  std::size_t bad = survey.first_bad + start;
  std::size_t line_start = text.rfind('\n', bad);
  line_start = line_start == std::string::npos ? start : line_start + 1;
  SourcePlace place{
      file, order,
      1 + static_cast<int>(std::count(text.begin() + static_cast<long>(start),
                                      text.begin() + static_cast<long>(bad), '\n')),
      1 + static_cast<int>(DecodeUtf8(text.substr(line_start, bad - line_start)).size())};
  char byte[8];
  std::snprintf(byte, sizeof byte, "%02Xh", static_cast<unsigned char>(text[bad]));
  const std::string encoding = GuessEncoding(text);
  ReportAt(diagnostics, place,
           std::string("invalid UTF-8 (byte ") + byte + "): the file is not in UTF-8" +
               (encoding.empty() ? std::string() : "; it looks like " + encoding));
  std::string converted = file;
  if (converted.size() > 4 && converted.compare(converted.size() - 4, 4, ".ovh") == 0)
    converted.resize(converted.size() - 4);
  converted += "-utf8.ovh";
  ReportAt(diagnostics, place,
           "convert it with: iconv -f " + (encoding.empty() ? "ENCODING" : encoding) +
               " -t UTF-8 " + ShellWord(file) + " > " + ShellWord(converted),
           Severity::kNote);
  return true;
}

}  // namespace

bool IsValidName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c == ' ' || c == '#' || c == ':' || c == '[' || c == ']' || c == '(' || c == ')' ||
        static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

bool ParseTextLine(const std::string& text, SourceLine& line, DiagnosticList& diagnostics,
                   TextLineRoom& room) {
  if (room.decoded.size() < text.size()) room.decoded.resize(text.size());
  bool well_formed = true;
  const Characters chars(room.decoded.data(), DecodeComposed(text.data(), text.size(),
                                                             room.decoded.data(), well_formed));
  if (!well_formed) return false;
  std::vector<SourceSubsection>& subsections = room.database.subsections;
  subsections.resize(1);
  subsections[0].lines.clear();
  static const SourceOptions kOptions;
  FileState state{room.database, diagnostics, kOptions, true, false, {}, {}, {}};
  state.columns.swap(room.columns);
  ParseSourceLine(state, chars, SourcePlace{{}, 0, 2, 1});
  state.columns.swap(room.columns);
  if (!state.pending_places.empty()) {
    line = SourceLine{};
    line.place = state.pending_places[0];
    return true;
  }
  if (subsections.size() != 1 || subsections[0].lines.size() != 1) return false;
  line = std::move(subsections[0].lines[0]);
  return true;
}

bool ParseSource(const std::string& file, int order, const std::string& text,
                 SourceDatabase& database, DiagnosticList& diagnostics,
                 const SourceOptions& options) {
  database.files.push_back(file);
  FileState state{database, diagnostics, options, false, false, {}, {}, {}};
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // Whether the text is in UTF-8 at all is asked at its first malformed byte, and what was
  // parsed before is taken back when it is not.
  const std::size_t subsections_before = database.subsections.size();
  const std::size_t reports_before = diagnostics.size();
  const std::string title_before = database.title;
  const bool had_title = database.has_title;
  const SourcePlace title_place_before = database.title_place;
  const std::size_t text_start = start;
  bool surveyed = false;
  const PlaceFile name(file);  // once, for every line's place
  int number = 0;
  std::vector<DecodedCharacter> decoded;  // room for a line's characters, kept from line to line
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t size = end - start;
    if (size > 0 && text[end - 1] == '\r') --size;
    ++number;
    SourcePlace place{name, order, number, 1};
    if (decoded.size() < size) decoded.resize(size);
    bool well_formed = true;
    const Characters chars(decoded.data(),
                           DecodeComposed(text.data() + start, size, decoded.data(), well_formed));
    if (!well_formed && !surveyed) {
      surveyed = true;
      DiagnosticList report;
      if (ReportNotUtf8(file, order, text, text_start, report)) {
        database.subsections.resize(subsections_before);
        database.title = title_before;
        database.has_title = had_title;
        database.title_place = title_place_before;
        diagnostics.resize(reports_before);
        diagnostics.insert(diagnostics.end(), report.begin(), report.end());
        return false;
      }
    }
    ParseSourceLine(state, chars, place);
    start = end + 1;
    if (ReportsFull(diagnostics, options)) {
      ReportAt(diagnostics, place,
               std::to_string(diagnostics.size()) + " reports: the file is not checked past here");
      return false;
    }
  }
  return true;
}
