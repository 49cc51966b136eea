#include "ovrin-db/lsp_workspace.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/pc_types.h"
#include "display/cp866.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 strings in the tool; the file system library takes them as such explicitly.
fs::path FsPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string PathString(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// A path made absolute and normal, without a separator at its end (but for a root's).
std::string NormalPath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(FsPath(path), error);
  if (error) absolute = FsPath(path);
  fs::path normal = absolute.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return PathString(normal);
}

std::string Folder(const std::string& path) {
  return PathString(FsPath(path).parent_path());
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  const std::string prefix = EndsWith(folder, "/") ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One source of a set, and the line of the project file naming it.
struct Member {
  std::string path;
  int project_line = 0;
};

struct SetPlan {
  std::string key;
  std::string project;
  std::vector<Member> members;
  SourceOptions options;
};

// Reads a project file: its sources, relative to its folder, and its options. False if there
// is none.
bool ReadProject(const std::string& project, SetPlan& plan) {
  std::string text;
  std::string reason;
  std::error_code error;
  if (!fs::is_regular_file(FsPath(project), error) || !ReadWholeFile(project, text, reason))
    return false;
  plan.key = project;
  plan.project = project;
  const std::string folder = Folder(project);
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    if (line == "--replace-unstorable") {
      plan.options.replace_unstorable = true;
      continue;
    }
    const fs::path named = FsPath(line);
    plan.members.push_back(
        {NormalPath(named.is_absolute() ? line : PathString(FsPath(folder) / named)), number});
  }
  return true;
}

// The sources a document is checked with: those of the first project file, from its folder up
// to the workspace's, that names it; else, where there is no project file, its folder's *.ovh;
// else itself alone.
SetPlan PlanFor(const Workspace& workspace, const std::string& path) {
  SetPlan plan;
  std::string folder = Folder(path);
  const bool in_root = IsUnder(path, workspace.root);
  bool in_a_project = false;
  for (;;) {
    SetPlan project;
    if (ReadProject(PathString(FsPath(folder) / kProjectFileName), project)) {
      for (const Member& member : project.members) {
        if (member.path == path) return project;
      }
      in_a_project = true;
    }
    if (!in_root || folder == workspace.root || !IsUnder(folder, workspace.root)) break;
    const std::string up = Folder(folder);
    if (up == folder) break;
    folder = up;
  }
  // A file that no project names, though one is there, is no source of its database.
  if (!EndsWith(path, ".ovh") || in_a_project) {
    plan.key = path;
    plan.members.push_back({path, 0});
    return plan;
  }
  plan.key = Folder(path);
  std::error_code error;
  for (fs::directory_iterator it(FsPath(plan.key), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = PathString(it->path());
    if (EndsWith(name, ".ovh") && it->is_regular_file(error))
      plan.members.push_back({NormalPath(name), 0});
  }
  if (std::none_of(plan.members.begin(), plan.members.end(),
                   [&](const Member& m) { return m.path == path; }))
    plan.members.push_back({path, 0});
  std::sort(plan.members.begin(), plan.members.end(),
            [](const Member& a, const Member& b) { return a.path < b.path; });
  return plan;
}

// Reads a source from disk again when its size or time changed; returns whether it did.
bool RefreshDiskSource(DiskSource& source, const std::string& path) {
  std::error_code error;
  const fs::path name = FsPath(path);
  const long long size = static_cast<long long>(fs::file_size(name, error));
  const long long stamp =
      error ? -2
            : static_cast<long long>(fs::last_write_time(name, error).time_since_epoch().count());
  if (!error && source.stamp == stamp && source.size == size) return false;
  source.stamp = error ? -2 : stamp;
  source.size = error ? -2 : size;
  source.text.clear();
  source.read = ReadWholeFile(path, source.text, source.reason);
  if (!source.read) source.text.clear();
  return true;
}

std::vector<std::size_t> LineStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  starts.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1))
    starts.push_back(k + 1);
  return starts;
}

void IndexLines(CheckedSet& set) {
  const std::vector<SourceSubsection>& all = set.database.subsections;
  for (CheckedFile& file : set.files) {
    const std::size_t lines = file.line_starts.size();
    file.text_lines.assign(lines, {-1, -1});
    file.declares.assign(lines, -1);
  }
  auto in_file = [&](const SourcePlace& place) -> CheckedFile* {
    if (place.order < 0 || place.order >= static_cast<int>(set.files.size())) return nullptr;
    CheckedFile& file = set.files[static_cast<std::size_t>(place.order)];
    if (place.line < 1 || place.line > static_cast<int>(file.declares.size())) return nullptr;
    return &file;
  };
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (CheckedFile* file = in_file(all[k].place))
      file->declares[static_cast<std::size_t>(all[k].place.line - 1)] = static_cast<int>(k);
    for (std::size_t j = 0; j < all[k].lines.size(); ++j) {
      const SourcePlace& place = all[k].lines[j].place;
      if (CheckedFile* file = in_file(place))
        file->text_lines[static_cast<std::size_t>(place.line - 1)] = {static_cast<int>(k),
                                                                      static_cast<int>(j)};
    }
  }
}

// The code units of one character in the editor's encoding.
int Units(char32_t code, int bytes, PositionEncoding encoding) {
  switch (encoding) {
    case PositionEncoding::kUtf8:
      return bytes;
    case PositionEncoding::kUtf32:
      return 1;
    default:
      return code >= 0x10000 && code != kNotUtf8 ? 2 : 1;
  }
}

}  // namespace

std::string PathFromUri(const std::string& uri) {
  if (uri.compare(0, 7, "file://") != 0) return "";
  std::size_t start = uri.find('/', 7);
  if (start == std::string::npos) return "";
  std::string path;
  for (std::size_t k = start; k < uri.size(); ++k) {
    if (uri[k] == '%' && k + 2 < uri.size() && HexValue(uri[k + 1]) >= 0 &&
        HexValue(uri[k + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[k + 1]) * 16 + HexValue(uri[k + 2]));
      k += 2;
    } else if (uri[k] == '?' || uri[k] == '#') {
      break;
    } else {
      path += uri[k];
    }
  }
  // file:///C:/dir/file names C:/dir/file.
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':')
    path.erase(0, 1);
  if (path.find('\0') != std::string::npos) return "";
  return NormalPath(path);
}

std::string UriFromPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = path.empty() || path[0] != '/' ? "file:///" : "file://";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string("-._~/:").find(c) != std::string::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

bool CheckWorkspace(Workspace& workspace) {
  std::vector<SetPlan> plans;
  if (!workspace.use_disk) {
    SetPlan plan;
    plan.key = "editor";
    for (const auto& [path, document] : workspace.documents)
      plan.members.push_back({path, 0});
    if (!plan.members.empty()) plans.push_back(plan);
  } else {
    for (const auto& [path, document] : workspace.documents) {
      bool planned = false;
      for (const SetPlan& plan : plans) {
        for (const Member& member : plan.members)
          planned = planned || member.path == path;
      }
      if (!planned) plans.push_back(PlanFor(workspace, path));
    }
  }
  bool changed = workspace.changed || plans.size() != workspace.sets.size();
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const SetPlan& plan = plans[k];
    if (k < workspace.sets.size()) {
      const CheckedSet& old = workspace.sets[k];
      changed = changed || old.key != plan.key || old.files.size() != plan.members.size() ||
                old.options.replace_unstorable != plan.options.replace_unstorable;
      for (std::size_t f = 0; !changed && f < plan.members.size(); ++f)
        changed = old.files[f].path != plan.members[f].path;
    }
    for (const Member& member : plan.members) {
      if (workspace.documents.count(member.path) == 0 && workspace.use_disk)
        changed = RefreshDiskSource(workspace.disk[member.path], member.path) || changed;
    }
  }
  if (!changed) return false;
  workspace.changed = false;
  workspace.checked = true;
  workspace.sets.clear();
  for (const SetPlan& plan : plans) {
    workspace.sets.emplace_back();
    CheckedSet& set = workspace.sets.back();
    set.key = plan.key;
    set.project = plan.project;
    if (!plan.project.empty()) set.project_uri = UriFromPath(plan.project);
    set.options = plan.options;
    set.options.max_reports = kMaxSetReports;
    std::vector<SourceText> sources;
    for (const Member& member : plan.members) {
      CheckedFile file;
      file.path = member.path;
      file.project_line = member.project_line;
      SourceText source;
      source.file = member.path;
      auto open = workspace.documents.find(member.path);
      if (open != workspace.documents.end()) {
        file.uri = open->second.uri;
        if (open->second.too_large) {
          source.reason = "larger than " + std::to_string(kMaxSourceBytes / (1024 * 1024)) +
                          " MiB, the most a source may be";
        } else {
          file.text = &open->second.text;
        }
      } else {
        file.uri = UriFromPath(member.path);
        const DiskSource& disk = workspace.disk[member.path];
        if (disk.read) file.text = &disk.text;
        source.reason = disk.reason;
      }
      source.text = file.text;
      if (file.text != nullptr) file.line_starts = LineStarts(*file.text);
      sources.push_back(source);
      set.files.push_back(std::move(file));
    }
    CheckSourceTexts(sources, set.diagnostics, &set.database, set.options);
    IndexLines(set);
  }
  // Sources of disk no set holds any more are forgotten.
  for (auto it = workspace.disk.begin(); it != workspace.disk.end();) {
    bool held = false;
    for (const CheckedSet& set : workspace.sets) {
      for (const CheckedFile& file : set.files)
        held = held || file.path == it->first;
    }
    it = held ? std::next(it) : workspace.disk.erase(it);
  }
  return true;
}

std::string LineText(const CheckedFile& file, int line) {
  if (file.text == nullptr || line < 1 || line > static_cast<int>(file.line_starts.size()))
    return "";
  const std::size_t start = file.line_starts[static_cast<std::size_t>(line - 1)];
  std::size_t end = file.text->find('\n', start);
  if (end == std::string::npos) end = file.text->size();
  if (end > start && (*file.text)[end - 1] == '\r') --end;
  return file.text->substr(start, end - start);
}

namespace {

// One step along the counter's line, as the parser counts characters (a letter and the mark
// that composes with it are one): false at the end of the line.
bool StepLine(ColumnCounter& walk) {
  const std::string& text = walk.text;
  if (walk.byte >= text.size()) return false;
  auto bytes = reinterpret_cast<const Byte*>(text.data());
  const int rest = static_cast<int>(std::min<std::size_t>(text.size() - walk.byte, 1 << 30));
  char32_t code = 0;
  const int length = DecodeUtf8(bytes + walk.byte, rest, code);
  walk.units += Units(code, length, walk.encoding);
  walk.byte += static_cast<std::size_t>(length);
  if (walk.byte < text.size() && code != kNotUtf8) {
    char32_t mark = 0;
    const int mark_length = DecodeUtf8(bytes + walk.byte, rest - length, mark);
    if (mark >= 0x300 && mark <= 0x36F &&
        ComposeLetters({{code, true}, {mark, true}}).size() == 1) {
      walk.units += Units(mark, mark_length, walk.encoding);
      walk.byte += static_cast<std::size_t>(mark_length);
    }
  }
  ++walk.column;
  return true;
}

void StartLine(ColumnCounter& counter, int line) {
  counter.line = line;
  counter.text = LineText(*counter.file, line);
  counter.byte = 0;
  counter.column = 1;
  counter.units = 0;
}

}  // namespace

int CharacterOf(ColumnCounter& counter, int line, int column) {
  if (line != counter.line || column < counter.column) StartLine(counter, line);
  while (counter.column < column && StepLine(counter)) {
  }
  return counter.units;
}

int CharacterOf(const CheckedFile& file, int line, int column, PositionEncoding encoding) {
  ColumnCounter counter;
  counter.file = &file;
  counter.encoding = encoding;
  return CharacterOf(counter, line, column);
}

bool FindSpot(const Workspace& workspace, const std::string& uri, int line, int character,
              SourceSpot& spot) {
  const std::string path = PathFromUri(uri);
  for (const CheckedSet& set : workspace.sets) {
    for (std::size_t k = 0; k < set.files.size(); ++k) {
      const CheckedFile& file = set.files[k];
      if (file.path != path || file.text == nullptr) continue;
      if (line < 0 || line >= static_cast<int>(file.line_starts.size())) return false;
      spot.set = &set;
      spot.file = static_cast<int>(k);
      spot.line = line + 1;
      ColumnCounter walk;
      walk.file = &file;
      walk.encoding = workspace.encoding;
      StartLine(walk, spot.line);
      // The character that the position stands before.
      int column = 1;
      while (walk.units <= character) {
        column = walk.column;
        if (!StepLine(walk)) break;
      }
      spot.column = column;
      return true;
    }
  }
  return false;
}
