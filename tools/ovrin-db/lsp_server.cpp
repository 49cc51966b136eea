#include "ovrin-db/lsp_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "build_version.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "display/char_fields.h"
#include "display/cp866.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

using Json = nlohmann::json;

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// The protocol's numbers for kinds of things.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;
constexpr int kSymbolNamespace = 3;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionReference = 18;
constexpr int kSyncIncremental = 2;

// A request that cannot be answered, with the error to answer it with.
struct RequestError {
  int code;
  std::string message;
};

void Send(std::string& out, const Json& message) {
  out += FrameMessage(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Respond(std::string& out, const Json& id, const Json& result) {
  Send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void RespondError(std::string& out, const Json& id, int code, const std::string& message) {
  Send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Notify(std::string& out, const char* method, const Json& params) {
  Send(out, {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// --- Positions -------------------------------------------------------------------------------

// A line or a character: a whole number, held to what a text can have.
int IntOf(const Json& value) {
  if (value.is_number_unsigned())
    return static_cast<int>(std::min<unsigned long long>(value.get<unsigned long long>(), 1 << 30));
  if (!value.is_number_integer())
    throw RequestError{kInvalidParams, "a line or character that is not a whole number"};
  return static_cast<int>(std::clamp<long long>(value.get<long long>(), -1, 1 << 30));
}

Json Position(int line, int character) {
  return {{"line", line}, {"character", character}};
}

Json Range(int line, int start, int end) {
  return {{"start", Position(line, start)}, {"end", Position(line, end)}};
}

// The editor's range of columns [column, column + length) on a line of a checked file.
Json ColumnsRange(const Workspace& workspace, const CheckedFile& file, int line, int column,
                  int length) {
  ColumnCounter counter;
  counter.file = &file;
  counter.encoding = workspace.encoding;
  const int start = CharacterOf(counter, line, column);
  return Range(line - 1, start, CharacterOf(counter, line, column + length));
}

// The byte offset in text of the editor's position (clamped to the text and to its line).
std::size_t OffsetOf(const std::string& text, int line, int character, PositionEncoding encoding) {
  std::size_t start = 0;
  for (int k = 0; k < line; ++k) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return text.size();
    start = end + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  auto bytes = reinterpret_cast<const Byte*>(text.data());
  int units = 0;
  while (start < end && units < character) {
    char32_t code = 0;
    const int length =
        DecodeUtf8(bytes + start, static_cast<int>(std::min<std::size_t>(end - start, 8)), code);
    units += encoding == PositionEncoding::kUtf8    ? length
             : encoding == PositionEncoding::kUtf32 ? 1
             : code >= 0x10000 && code != kNotUtf8  ? 2
                                                    : 1;
    start += static_cast<std::size_t>(length);
  }
  return start;
}

// --- What stands where -------------------------------------------------------------------------

using Characters = std::vector<DecodedCharacter>;

Characters LineCharacters(const CheckedFile& file, int line) {
  return ComposeLetters(DecodeUtf8(LineText(file, line)));
}

int NameLength(const std::string& name) {
  return static_cast<int>(DecodeUtf8(name).size());
}

const CheckedFile& FileOf(const SourceSpot& spot) {
  return spot.set->files[static_cast<std::size_t>(spot.file)];
}

// The columns a reference takes in its source line: from its '[' to its ')'.
struct LinkSpan {
  int from = 0;
  int to = 0;
  int target_length = 0;  // of the target as written, from name_place
};

LinkSpan SpanOf(const SourceLink& link, const Characters& chars) {
  LinkSpan span;
  span.from = link.place.column;
  int k = link.name_place.column - 1;
  while (k < static_cast<int>(chars.size()) && chars[static_cast<std::size_t>(k)].code != U')' &&
         chars[static_cast<std::size_t>(k)].code != U' ')
    ++k;
  span.target_length = k - (link.name_place.column - 1);
  while (k < static_cast<int>(chars.size()) && chars[static_cast<std::size_t>(k)].code != U')')
    ++k;
  span.to = k + 1;
  return span;
}

const SourceLine* LineAt(const SourceSpot& spot) {
  const CheckedFile& file = FileOf(spot);
  if (spot.line < 1 || spot.line > static_cast<int>(file.text_lines.size())) return nullptr;
  const auto [k, j] = file.text_lines[static_cast<std::size_t>(spot.line - 1)];
  if (k < 0) return nullptr;
  return &spot.set->database.subsections[static_cast<std::size_t>(k)]
              .lines[static_cast<std::size_t>(j)];
}

const SourceLink* LinkAt(const SourceSpot& spot, LinkSpan* span_out = nullptr) {
  const SourceLine* line = LineAt(spot);
  if (line == nullptr) return nullptr;
  const Characters chars = LineCharacters(FileOf(spot), spot.line);
  for (const SourceLink& link : line->links) {
    const LinkSpan span = SpanOf(link, chars);
    if (spot.column >= span.from && spot.column <= span.to) {
      if (span_out != nullptr) *span_out = span;
      return &link;
    }
  }
  return nullptr;
}

int DeclaredAt(const SourceSpot& spot) {
  const CheckedFile& file = FileOf(spot);
  if (spot.line < 1 || spot.line > static_cast<int>(file.declares.size())) return -1;
  return file.declares[static_cast<std::size_t>(spot.line - 1)];
}

// The subsection a reference leads to, or -1.
int TargetOf(const CheckedSet& set, const SourceLink& link) {
  const std::vector<SourceSubsection>& all = set.database.subsections;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (link.name.empty() ? link.number > 0 && all[k].number == link.number
                          : all[k].name == link.name)
      return static_cast<int>(k);
  }
  return -1;
}

// The subsection the spot names: declared on its line, or the target of the reference there.
int SubsectionAt(const SourceSpot& spot) {
  const int declared = DeclaredAt(spot);
  if (declared >= 0) return declared;
  const SourceLink* link = LinkAt(spot);
  return link == nullptr ? -1 : TargetOf(*spot.set, *link);
}

bool Refers(const SourceLink& link, const SourceSubsection& subsection) {
  return link.name.empty() ? link.number > 0 && link.number == subsection.number
                           : link.name == subsection.name;
}

Json LocationOfName(const Workspace& workspace, const CheckedSet& set,
                    const SourceSubsection& subsection) {
  const CheckedFile& file = set.files[static_cast<std::size_t>(subsection.place.order)];
  return {{"uri", file.uri},
          {"range", ColumnsRange(workspace, file, subsection.place.line, subsection.place.column,
                                 NameLength(subsection.name))}};
}

// Calls visit(file, link, span) for every reference of the set.
template <typename Visit>
void ForEachLink(const CheckedSet& set, Visit visit) {
  for (const SourceSubsection& subsection : set.database.subsections) {
    for (const SourceLine& line : subsection.lines) {
      if (line.links.empty()) continue;
      const CheckedFile& file = set.files[static_cast<std::size_t>(line.place.order)];
      const Characters chars = LineCharacters(file, line.place.line);
      for (const SourceLink& link : line.links)
        visit(file, link, SpanOf(link, chars));
    }
  }
}

// --- Requests -----------------------------------------------------------------------------------

SourceSpot SpotOf(LspServer& server, const Json& params) {
  CheckWorkspace(server.workspace);
  SourceSpot spot;
  const Json& position = params.at("position");
  if (!FindSpot(server.workspace, params.at("textDocument").at("uri").get<std::string>(),
                IntOf(position.at("line")), IntOf(position.at("character")), spot))
    spot.set = nullptr;
  return spot;
}

Json Definition(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  if (spot.set == nullptr) return nullptr;
  const int k = SubsectionAt(spot);
  if (k < 0) return nullptr;
  return LocationOfName(server.workspace, *spot.set,
                        spot.set->database.subsections[static_cast<std::size_t>(k)]);
}

Json References(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  if (spot.set == nullptr) return nullptr;
  const int k = SubsectionAt(spot);
  if (k < 0) return nullptr;
  const CheckedSet& set = *spot.set;
  const SourceSubsection& subsection = set.database.subsections[static_cast<std::size_t>(k)];
  Json locations = Json::array();
  if (params.contains("context") && params["context"].value("includeDeclaration", false))
    locations.push_back(LocationOfName(server.workspace, set, subsection));
  ForEachLink(set, [&](const CheckedFile& file, const SourceLink& link, const LinkSpan& span) {
    if (!Refers(link, subsection)) return;
    locations.push_back({{"uri", file.uri},
                         {"range", ColumnsRange(server.workspace, file, link.place.line,
                                                link.name_place.column, span.target_length)}});
  });
  return locations;
}

// The name under the spot that a rename changes: a subsection's where it is declared, or a
// reference's target. Gives its range.
std::string NameAt(const LspServer& server, const SourceSpot& spot, Json& range) {
  const CheckedFile& file = FileOf(spot);
  const int declared = DeclaredAt(spot);
  if (declared >= 0) {
    const SourceSubsection& s = spot.set->database.subsections[static_cast<std::size_t>(declared)];
    const int length = NameLength(s.name);
    if (s.name.empty() || spot.column < s.place.column || spot.column > s.place.column + length)
      return "";
    range = ColumnsRange(server.workspace, file, spot.line, s.place.column, length);
    return s.name;
  }
  LinkSpan span;
  const SourceLink* link = LinkAt(spot, &span);
  if (link == nullptr || link->name.empty()) return "";
  range = ColumnsRange(server.workspace, file, spot.line, link->name_place.column,
                       NameLength(link->name));
  return link->name;
}

Json PrepareRename(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  if (spot.set == nullptr) return nullptr;
  Json range;
  const std::string name = NameAt(server, spot, range);
  if (name.empty()) return nullptr;
  return {{"range", range}, {"placeholder", name}};
}

Json Rename(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  if (spot.set == nullptr) throw RequestError{kRequestFailed, "no help source here"};
  Json range;
  const std::string name = NameAt(server, spot, range);
  if (name.empty()) throw RequestError{kRequestFailed, "no subsection name here"};
  const std::string new_name = params.at("newName").get<std::string>();
  if (!IsValidName(new_name))
    throw RequestError{kRequestFailed, "'" + EscapeNonPrinting(new_name) +
                                           "' is not a valid subsection name (no blanks, none "
                                           "of # : [ ] ( ))"};
  const CheckedSet& set = *spot.set;
  for (const SourceSubsection& s : set.database.subsections) {
    if (s.name == new_name && new_name != name)
      throw RequestError{kRequestFailed, "the name '" + new_name + "' is taken"};
  }
  Json changes = Json::object();
  auto edit = [&](const CheckedFile& file, int line, int column, int length) {
    changes[file.uri].push_back(
        {{"range", ColumnsRange(server.workspace, file, line, column, length)},
         {"newText", new_name}});
  };
  for (const SourceSubsection& s : set.database.subsections) {
    if (s.name == name)
      edit(set.files[static_cast<std::size_t>(s.place.order)], s.place.line, s.place.column,
           NameLength(name));
  }
  ForEachLink(set, [&](const CheckedFile& file, const SourceLink& link, const LinkSpan&) {
    if (link.name == name) edit(file, link.place.line, link.name_place.column, NameLength(name));
  });
  return {{"changes", changes}};
}

constexpr struct {
  const char* word;
  const char* detail;
} kDirectives[] = {
    {"section", "@section NAME [#N] [: TITLE]: begins a subsection"},
    {"empty", "@empty NAME [#N]: a subsection without text"},
    {"database", "@database TITLE: the database title, at most 32 characters"},
    {"extra", "@extra: the additional-information block follows"},
    {"centre", "@centre TEXT: a centred line"},
    {"center", "@center TEXT: a centred line"},
    {"text", "@text TEXT: a line as it stands, for text that begins with @ or #"},
};

std::string TitleOf(const SourceSubsection& subsection) {
  return Cp866ToUtf8(subsection.title);
}

std::string NumberAndTitle(const SourceSubsection& subsection) {
  std::string out = subsection.number > 0 ? "#" + std::to_string(subsection.number) : "";
  if (!subsection.has_text) return out + (out.empty() ? "" : " ") + "(no text)";
  const std::string title = TitleOf(subsection);
  return out + (title.empty() || out.empty() ? "" : " ") + title;
}

Json Completion(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  Json items = Json::array();
  if (spot.set == nullptr) return {{"isIncomplete", false}, {"items", items}};
  const CheckedFile& file = FileOf(spot);
  const Characters chars = LineCharacters(file, spot.line);
  const int before = std::min(spot.column - 1, static_cast<int>(chars.size()));
  auto is = [&](int k, char32_t c) {
    return k >= 0 && k < static_cast<int>(chars.size()) &&
           chars[static_cast<std::size_t>(k)].code == c;
  };
  // After "](", with nothing but the name begun between it and the cursor.
  int open = before - 1;
  while (open >= 0 && !is(open, U'(') && !is(open, U')') && !is(open, U' ') && !is(open, U'['))
    --open;
  if (open >= 1 && is(open, U'(') && is(open - 1, U']')) {
    const Json range = ColumnsRange(server.workspace, file, spot.line, open + 2, before - open - 1);
    for (const SourceSubsection& s : spot.set->database.subsections) {
      if (s.name.empty()) continue;
      items.push_back({{"label", s.name},
                       {"kind", kCompletionReference},
                       {"detail", NumberAndTitle(s)},
                       {"textEdit", {{"range", range}, {"newText", s.name}}}});
    }
  } else if (is(0, U'@') &&
             std::none_of(chars.begin(), chars.begin() + before,
                          [](const DecodedCharacter& c) { return c.code == U' '; })) {
    const Json range = ColumnsRange(server.workspace, file, spot.line, 2, before - 1);
    for (const auto& directive : kDirectives) {
      items.push_back({{"label", directive.word},
                       {"kind", kCompletionKeyword},
                       {"detail", directive.detail},
                       {"textEdit", {{"range", range}, {"newText", directive.word}}}});
    }
  }
  return {{"isIncomplete", false}, {"items", items}};
}

// "····+····1····+····2…": the 78 columns of a line, numbered for counting.
std::string ColumnRuler() {
  std::string ruler;
  for (int column = 1; column <= kLineWidth; ++column)
    ruler += column % 10 == 0  ? std::string(1, static_cast<char>('0' + column / 10 % 10))
             : column % 5 == 0 ? std::string("+")
                               : std::string("·");
  return ruler;
}

// What the reader shows of a line: its 78 columns, and each reference's columns there.
std::string ScreenView(const CheckedSet& set, const SourceLine& line) {
  TextLine shown;
  std::fill(std::begin(shown), std::end(shown), kBlank);
  const int stored = std::min<int>(static_cast<int>(line.text.size()), kLineWidth);
  std::copy(line.text.begin(), line.text.begin() + stored, std::begin(shown));
  int shift = 0;
  if (line.centred) {
    shift = CentringShift(shown);
    TextLine moved;
    std::fill(std::begin(moved), std::end(moved), kBlank);
    for (int k = 0; k < kLineWidth; ++k) {
      if (k + shift >= 0 && k + shift < kLineWidth) moved[k + shift] = shown[k];
    }
    std::copy(std::begin(moved), std::end(moved), std::begin(shown));
  }
  // The columns to the last that is not blank or is highlighted.
  int last = kLineWidth;
  while (last > 0 && shown[last - 1] == kBlank)
    --last;
  for (const SourceLink& link : line.links)
    last = std::clamp(std::max(1, link.column + shift) + link.length - 1, last, kLineWidth);
  const std::string text(reinterpret_cast<const char*>(shown), static_cast<std::size_t>(last));
  std::string out = std::string(line.block ? "In the additional block, " : "") +
                    (line.centred ? "centred, " : "") + "the reader shows " +
                    (last == 0 ? "a blank line" : "columns 1 to " + std::to_string(last)) +
                    " of 78" +
                    (static_cast<int>(line.text.size()) > kLineWidth
                         ? " (the line is " + std::to_string(line.text.size()) + " columns long)"
                         : "") +
                    ":\n\n```text\n" + ColumnRuler() + "\n" + Cp866ToUtf8(text) + "\n```\n";
  for (const SourceLink& link : line.links) {
    const int column = std::max(1, link.column + shift);
    const int end = column + std::max(link.length, 0) - 1;
    std::string highlighted;
    for (int k = column; k <= std::min(end, kLineWidth); ++k)
      highlighted += Cp866ByteToUtf8(shown[k - 1]);
    out += "- columns " + std::to_string(column) + (end > column ? "–" + std::to_string(end) : "") +
           (highlighted.empty() ? "" : " `" + highlighted + "`") + " → ";
    const int k = TargetOf(set, link);
    if (k >= 0) {
      const SourceSubsection& target = set.database.subsections[static_cast<std::size_t>(k)];
      out += (target.name.empty() ? "" : "`" + target.name + "` ") + NumberAndTitle(target);
    } else if (!link.name.empty()) {
      out += "`" + link.name + "`, an unknown name";
    } else {
      out += "#" + std::to_string(link.number) + (link.number == 0 ? " (no information)" : "");
    }
    out += "\n";
  }
  return out;
}

std::string SubsectionHover(const CheckedSet& set, const SourceSubsection& s) {
  std::string out =
      "**" + (s.number > 0 ? "#" + std::to_string(s.number) : std::string("#?")) + "** " +
      (s.has_text ? TitleOf(s) : "(no text: the reader says there is no information)");
  int count = 0;
  ForEachLink(set, [&](const CheckedFile&, const SourceLink& link, const LinkSpan&) {
    count += Refers(link, s) ? 1 : 0;
  });
  out += "\n\n`" + (s.name.empty() ? "#" + std::to_string(s.pinned) : s.name) +
         "`: " + std::to_string(count) + (count == 1 ? " reference" : " references") + "\n";
  return out;
}

Json Hover(LspServer& server, const Json& params) {
  SourceSpot spot = SpotOf(server, params);
  if (spot.set == nullptr) return nullptr;
  const CheckedSet& set = *spot.set;
  const CheckedFile& file = FileOf(spot);
  std::string text;
  Json range;
  const int declared = DeclaredAt(spot);
  if (declared >= 0) {
    text = SubsectionHover(set, set.database.subsections[static_cast<std::size_t>(declared)]);
  } else if (const SourceLine* line = LineAt(spot)) {
    LinkSpan span;
    if (const SourceLink* link = LinkAt(spot, &span)) {
      const int k = TargetOf(set, *link);
      if (k >= 0)
        text = SubsectionHover(set, set.database.subsections[static_cast<std::size_t>(k)]) + "\n";
      range = ColumnsRange(server.workspace, file, spot.line, span.from, span.to - span.from + 1);
    }
    text += ScreenView(set, *line);
  } else {
    return nullptr;
  }
  Json hover = {{"contents", {{"kind", "markdown"}, {"value", text}}}};
  if (!range.is_null()) hover["range"] = range;
  return hover;
}

Json DocumentSymbols(LspServer& server, const Json& params) {
  CheckWorkspace(server.workspace);
  const std::string path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  Json symbols = Json::array();
  for (const CheckedSet& set : server.workspace.sets) {
    for (std::size_t f = 0; f < set.files.size(); ++f) {
      const CheckedFile& file = set.files[f];
      if (file.path != path) continue;
      std::vector<const SourceSubsection*> here;
      for (const SourceSubsection& s : set.database.subsections) {
        if (s.place.order == static_cast<int>(f)) here.push_back(&s);
      }
      const int lines = static_cast<int>(file.line_starts.size());
      for (std::size_t k = 0; k < here.size(); ++k) {
        const SourceSubsection& s = *here[k];
        const int last = k + 1 < here.size() ? here[k + 1]->place.line - 1 : lines;
        const int end = CharacterOf(file, last, 1 << 30, server.workspace.encoding);
        symbols.push_back(
            {{"name", s.name.empty() ? "#" + std::to_string(s.pinned) : s.name},
             {"detail", NumberAndTitle(s)},
             {"kind", kSymbolNamespace},
             {"range",
              {{"start", Position(s.place.line - 1, 0)}, {"end", Position(last - 1, end)}}},
             {"selectionRange", ColumnsRange(server.workspace, file, s.place.line, s.place.column,
                                             NameLength(s.name))}});
      }
      return symbols;
    }
  }
  return symbols;
}

// The file a report is shown in and its range there: a source that could not be read is shown
// at the line of the project file naming it.
struct Shown {
  std::string uri;
  Json range;
};

Shown ShownAt(const Workspace& workspace, const CheckedSet& set, const Diagnostic& d,
              ColumnCounter* counters) {
  const int order = std::clamp(d.place.order, 0, static_cast<int>(set.files.size()) - 1);
  const CheckedFile& file = set.files[static_cast<std::size_t>(order)];
  if (d.place.line <= 0) {
    if (!set.project.empty() && file.project_line > 0)
      return {set.project_uri, Range(file.project_line - 1, 0, 0)};
    return {file.uri, Range(0, 0, 0)};
  }
  ColumnCounter local[2];
  if (counters == nullptr) counters = local;
  counters[0].file = counters[1].file = &file;
  counters[0].encoding = counters[1].encoding = workspace.encoding;
  const int column = std::max(d.place.column, 1);
  const int start = CharacterOf(counters[0], d.place.line, column);
  const int end = CharacterOf(counters[1], d.place.line, column + std::max(d.length, 1));
  return {file.uri, Range(d.place.line - 1, start, end)};
}

Json DiagnosticJson(const Diagnostic& d, const Json& range) {
  return {{"range", range},
          {"severity", d.severity == Severity::kError     ? kSeverityError
                       : d.severity == Severity::kWarning ? kSeverityWarning
                                                          : kSeverityInformation},
          {"source", "ovrin-db"},
          {"message", EscapeNonPrinting(d.message)}};
}

Json CodeActions(LspServer& server, const Json& params) {
  CheckWorkspace(server.workspace);
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const std::string path = PathFromUri(uri);
  const int first = IntOf(params.at("range").at("start").at("line"));
  const int last = IntOf(params.at("range").at("end").at("line"));
  Json actions = Json::array();
  for (const CheckedSet& set : server.workspace.sets) {
    for (const Diagnostic& d : set.diagnostics) {
      if (d.fix.length < 0 || d.place.line - 1 < first || d.place.line - 1 > last) continue;
      const CheckedFile& file = set.files[static_cast<std::size_t>(d.place.order)];
      if (file.path != path) continue;
      const Characters chars = LineCharacters(file, d.place.line);
      std::string replaced;
      for (int k = d.fix.column;
           k < d.fix.column + d.fix.length && k <= static_cast<int>(chars.size()); ++k)
        AppendUtf8(replaced, chars[static_cast<std::size_t>(k - 1)].code);
      // A whole line put in (the missing @database line) is named without its line end.
      const bool line = d.fix.length == 0 && d.fix.text.ends_with('\n');
      const std::string title =
          line ? "Insert the line '" + d.fix.text.substr(0, d.fix.text.size() - 1) + "'"
          : d.fix.length == 0  ? "Insert '" + d.fix.text + "'"
          : d.fix.text.empty() ? "Leave out '" + replaced + "'"
                               : "Write '" + d.fix.text + "' for '" + replaced + "'";
      const Json edit = {
          {"range", ColumnsRange(server.workspace, file, d.place.line, d.fix.column, d.fix.length)},
          {"newText", d.fix.text}};
      actions.push_back(
          {{"title", EscapeNonPrinting(title)},
           {"kind", "quickfix"},
           {"isPreferred", true},
           {"diagnostics", {DiagnosticJson(d, ShownAt(server.workspace, set, d, nullptr).range)}},
           {"edit", {{"changes", {{file.uri, {edit}}}}}}});
    }
  }
  return actions;
}

Json Initialize(LspServer& server, const Json& params) {
  Workspace& workspace = server.workspace;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty())
    workspace.root = PathFromUri(params["workspaceFolders"][0].at("uri").get<std::string>());
  if (workspace.root.empty() && params.contains("rootUri") && params["rootUri"].is_string())
    workspace.root = PathFromUri(params["rootUri"].get<std::string>());
  std::string encoding = "utf-16";
  if (params.contains("capabilities") && params["capabilities"].contains("general") &&
      params["capabilities"]["general"].contains("positionEncodings")) {
    const Json& offered = params["capabilities"]["general"]["positionEncodings"];
    if (offered.is_array() && !offered.empty() &&
        std::find(offered.begin(), offered.end(), "utf-16") == offered.end()) {
      if (std::find(offered.begin(), offered.end(), "utf-32") != offered.end()) encoding = "utf-32";
      if (std::find(offered.begin(), offered.end(), "utf-8") != offered.end()) encoding = "utf-8";
    }
  }
  workspace.encoding = encoding == "utf-8"    ? PositionEncoding::kUtf8
                       : encoding == "utf-32" ? PositionEncoding::kUtf32
                                              : PositionEncoding::kUtf16;
  server.initialized = true;
  return {
      {"capabilities",
       {{"positionEncoding", encoding},
        {"textDocumentSync",
         {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"completionProvider", {{"triggerCharacters", {"(", "@"}}}},
        {"hoverProvider", true},
        {"documentSymbolProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
      {"serverInfo", {{"name", "ovrin-db"}, {"version", kProjectVersion}}}};
}

// --- Notifications -----------------------------------------------------------------------------

std::string DocumentPath(const std::string& uri) {
  const std::string path = PathFromUri(uri);
  return path.empty() ? uri : path;
}

void SetText(OpenDocument& document, std::string text) {
  document.too_large = static_cast<long>(text.size()) > kMaxSourceBytes;
  document.text = document.too_large ? std::string() : std::move(text);
}

void DidOpen(LspServer& server, const Json& params) {
  const Json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  OpenDocument& document = server.workspace.documents[DocumentPath(uri)];
  document.uri = uri;
  SetText(document, item.at("text").get<std::string>());
  server.workspace.changed = true;
}

void DidChange(LspServer& server, const Json& params) {
  auto it = server.workspace.documents.find(
      DocumentPath(params.at("textDocument").at("uri").get<std::string>()));
  if (it == server.workspace.documents.end()) return;
  OpenDocument& document = it->second;
  for (const Json& change : params.at("contentChanges")) {
    std::string text = change.at("text").get<std::string>();
    if (!change.contains("range")) {
      SetText(document, std::move(text));
      continue;
    }
    // A part of a text that was too long to keep cannot be put in: it stays unchecked until
    // the editor sends it whole.
    if (document.too_large) continue;
    const Json& range = change["range"];
    const PositionEncoding encoding = server.workspace.encoding;
    std::size_t start = OffsetOf(document.text, IntOf(range.at("start").at("line")),
                                 IntOf(range.at("start").at("character")), encoding);
    std::size_t end = OffsetOf(document.text, IntOf(range.at("end").at("line")),
                               IntOf(range.at("end").at("character")), encoding);
    if (end < start) std::swap(start, end);
    if (static_cast<long>(document.text.size() - (end - start) + text.size()) > kMaxSourceBytes) {
      SetText(document, std::string(static_cast<std::size_t>(kMaxSourceBytes) + 1, ' '));
      continue;
    }
    document.text.replace(start, end - start, text);
  }
  server.workspace.changed = true;
}

void DidClose(LspServer& server, const Json& params) {
  server.workspace.documents.erase(
      DocumentPath(params.at("textDocument").at("uri").get<std::string>()));
  server.workspace.changed = true;
}

void HandleRequest(LspServer& server, const std::string& method, const Json& id, const Json& params,
                   std::string& out) {
  if (method == "initialize") {
    if (server.initialized) throw RequestError{kInvalidRequest, "initialize came twice"};
    Respond(out, id, Initialize(server, params));
    return;
  }
  if (!server.initialized) throw RequestError{kServerNotInitialized, "not initialized yet"};
  if (server.shut_down) throw RequestError{kInvalidRequest, "the server is shut down"};
  // What the changes before the request did comes before its answer.
  PublishDiagnostics(server, out);
  if (method == "shutdown") {
    server.shut_down = true;
    Respond(out, id, nullptr);
  } else if (method == "textDocument/definition") {
    Respond(out, id, Definition(server, params));
  } else if (method == "textDocument/references") {
    Respond(out, id, References(server, params));
  } else if (method == "textDocument/prepareRename") {
    Respond(out, id, PrepareRename(server, params));
  } else if (method == "textDocument/rename") {
    Respond(out, id, Rename(server, params));
  } else if (method == "textDocument/completion") {
    Respond(out, id, Completion(server, params));
  } else if (method == "textDocument/hover") {
    Respond(out, id, Hover(server, params));
  } else if (method == "textDocument/documentSymbol") {
    Respond(out, id, DocumentSymbols(server, params));
  } else if (method == "textDocument/codeAction") {
    Respond(out, id, CodeActions(server, params));
  } else {
    throw RequestError{kMethodNotFound, "no method " + method};
  }
}

void HandleNotification(LspServer& server, const std::string& method, const Json& params) {
  if (method == "exit") {
    server.exited = true;
    server.exit_status = server.shut_down ? 0 : 1;
    return;
  }
  if (!server.initialized || server.shut_down) return;
  if (method == "textDocument/didOpen") {
    DidOpen(server, params);
  } else if (method == "textDocument/didChange") {
    DidChange(server, params);
  } else if (method == "textDocument/didClose") {
    DidClose(server, params);
  } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    server.workspace.changed = true;
  }
  // Others ($/cancelRequest, initialized, configuration) need nothing.
}

}  // namespace

void HandleMessage(LspServer& server, const std::string& body, std::string& out) {
  Json message;
  try {
    message = Json::parse(body);
  } catch (const Json::exception& error) {
    RespondError(out, nullptr, kParseError, error.what());
    return;
  }
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // An answer to a request of ours (the server makes none) needs no answer either.
    if (message.is_object() && message.contains("id") && !message.contains("method") &&
        (message.contains("result") || message.contains("error")))
      return;
    RespondError(out, message.is_object() && message.contains("id") ? message["id"] : Json(),
                 kInvalidRequest, "not a request or a notification");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const Json params = message.contains("params") ? message["params"] : Json::object();
  const bool request = message.contains("id");
  const Json id = request ? message["id"] : Json();
  if (request && !id.is_number_integer() && !id.is_string()) {
    RespondError(out, nullptr, kInvalidRequest, "an id must be a number or a string");
    return;
  }
  try {
    if (request) {
      HandleRequest(server, method, id, params, out);
    } else {
      HandleNotification(server, method, params);
    }
  } catch (const RequestError& error) {
    if (request) RespondError(out, id, error.code, error.message);
  } catch (const Json::exception& error) {
    if (request) RespondError(out, id, kInvalidParams, error.what());
  }
}

void PublishDiagnostics(LspServer& server, std::string& out) {
  if (!server.initialized || server.shut_down) return;
  Workspace& workspace = server.workspace;
  CheckWorkspace(workspace);
  if (!workspace.checked) return;
  workspace.checked = false;
  std::map<std::string, Json> shown;
  std::map<std::string, std::size_t> left_out;
  for (const CheckedSet& set : workspace.sets) {
    for (const CheckedFile& file : set.files)
      shown[file.uri] = Json::array();
    if (!set.project.empty()) shown[set.project_uri] = Json::array();
    ColumnCounter counters[2];
    int counted_file = -1;
    for (const Diagnostic& d : set.diagnostics) {
      if (d.place.order != counted_file) {
        counters[0] = counters[1] = ColumnCounter();
        counted_file = d.place.order;
      }
      const Shown at = ShownAt(workspace, set, d, counters);
      Json& list = shown[at.uri];
      if (list.size() < kMaxFileReports) {
        list.push_back(DiagnosticJson(d, at.range));
      } else {
        ++left_out[at.uri];
      }
    }
  }
  for (const auto& [uri, count] : left_out) {
    shown[uri].push_back({{"range", Range(0, 0, 0)},
                          {"severity", kSeverityInformation},
                          {"source", "ovrin-db"},
                          {"message", std::to_string(count) + " more reports are not shown"}});
  }
  for (auto it = workspace.published.begin(); it != workspace.published.end();) {
    if (shown.count(it->first) != 0) {
      ++it;
      continue;
    }
    Notify(out, "textDocument/publishDiagnostics",
           {{"uri", it->first}, {"diagnostics", Json::array()}});
    it = workspace.published.erase(it);
  }
  for (const auto& [uri, list] : shown) {
    std::string text = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto it = workspace.published.find(uri);
    if (it != workspace.published.end() && it->second == text) continue;
    Notify(out, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", list}});
    workspace.published[uri] = std::move(text);
  }
}

void ServeBytes(LspServer& server, const char* bytes, std::size_t count, std::string& out) {
  FeedFrames(server.frames, bytes, count);
  std::string body;
  for (;;) {
    const FrameEvent event = NextFrame(server.frames, body);
    if (event == FrameEvent::kNone) break;
    if (event == FrameEvent::kMessage) {
      HandleMessage(server, body, out);
      if (server.exited) return;
    } else {
      RespondError(out, nullptr, event == FrameEvent::kTooLong ? kInvalidRequest : kParseError,
                   server.frames.problem);
    }
  }
  PublishDiagnostics(server, out);
}
