// ovrin-db lsp in-process: the framing of messages, then scripted exchanges with the server as
// an editor would have them, over sources in a scratch folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ovrin-db/lsp_server.h"
#include "ovrin-db/tool_files.h"
#include "support/scratch_directory.h"

using Json = nlohmann::json;

namespace {

// --- Framing ---------------------------------------------------------------------------------

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What a reader makes of bytes fed in pieces of the given size: "message:BODY", "bad", "long".
std::vector<std::string> Events(const std::string& bytes, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> events;
  for (std::size_t k = 0; k < bytes.size(); k += piece) {
    FeedFrames(reader, bytes.data() + k, std::min(piece, bytes.size() - k));
    std::string body;
    for (FrameEvent e; (e = NextFrame(reader, body)) != FrameEvent::kNone;)
      events.push_back(e == FrameEvent::kMessage     ? "message:" + body
                       : e == FrameEvent::kBadHeader ? "bad"
                                                     : "long");
  }
  return events;
}

struct FrameCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> events;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.what;
}

class Framing : public testing::TestWithParam<FrameCase> {};

// The messages alone, and whether anything was wrong.
std::vector<std::string> MessagesAndProblems(const std::vector<std::string>& events) {
  std::vector<std::string> out;
  for (const std::string& event : events) {
    if (event.rfind("message:", 0) == 0) {
      out.push_back(event);
    } else if (out.empty() || out.back() != "wrong") {
      out.push_back("wrong");
    }
  }
  return out;
}

TEST_P(Framing, GivesTheMessagesWhateverThePieces) {
  const FrameCase& c = GetParam();
  EXPECT_EQ(Events(c.bytes, c.bytes.size()), c.events);
  // In smaller pieces a bad stretch may be found bad in parts.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}})
    EXPECT_EQ(MessagesAndProblems(Events(c.bytes, piece)), MessagesAndProblems(c.events))
        << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, Framing,
    testing::Values(
        FrameCase{"one", Framed("{}"), {"message:{}"}},
        FrameCase{"two",
                  Framed("[1]") + Framed("{\"a\":\"б\"}"),
                  {"message:[1]", "message:{\"a\":\"б\"}"}},
        FrameCase{"other headers, any case",
                  "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: "
                  "2\r\n\r\n{}",
                  {"message:{}"}},
        // The body of a header without a length is no header either.
        FrameCase{
            "no length", "Content-Type: x\r\n\r\n{}" + Framed("1"), {"bad", "bad", "message:1"}},
        FrameCase{"length not a number",
                  "Content-Length: 2x\r\n\r\n{}" + Framed("1"),
                  {"bad", "bad", "message:1"}},
        FrameCase{"length too short",
                  "Content-Length: 3\r\n\r\n{\"a\":1}" + Framed("2"),
                  {"message:{\"a", "bad", "message:2"}},
        FrameCase{"garbage first", "hello\r\n\r\n" + Framed("3"), {"bad", "message:3"}},
        FrameCase{"header without end", std::string(9000, 'x') + Framed("4"), {"bad", "message:4"}},
        FrameCase{"too long", "Content-Length: 999999999999\r\n\r\n", {"long"}},
        FrameCase{"incomplete", "Content-Length: 10\r\n\r\n{}", {}}),
    [](const testing::TestParamInfo<FrameCase>& info) {
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(Framing, ABodyTooLongIsDroppedAsItComes) {
  FrameReader reader;
  const std::string header =
      "Content-Length: " + std::to_string(kMaxMessageBytes + 10) + "\r\n\r\n";
  FeedFrames(reader, header.data(), header.size());
  std::string body;
  EXPECT_EQ(NextFrame(reader, body), FrameEvent::kTooLong);
  const std::string chunk(1 << 20, 'x');
  for (long long sent = 0; sent < kMaxMessageBytes + 10;
       sent += static_cast<long long>(chunk.size())) {
    const std::size_t n =
        std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(kMaxMessageBytes + 10 - sent));
    FeedFrames(reader, chunk.data(), n);
    EXPECT_EQ(NextFrame(reader, body), FrameEvent::kNone);
    ASSERT_LE(reader.buffer.size(), chunk.size()) << "kept what it drops";
  }
  const std::string next = Framed("{}");
  FeedFrames(reader, next.data(), next.size());
  EXPECT_EQ(NextFrame(reader, body), FrameEvent::kMessage);
  EXPECT_EQ(body, "{}");
}

// --- Exchanges -------------------------------------------------------------------------------

// An editor talking to the server: what it sends, and every message it got back.
struct Editor {
  LspServer server;
  std::vector<Json> received;
  int next_id = 1;

  void SendBytes(const std::string& bytes) {
    std::string out;
    ServeBytes(server, bytes.data(), bytes.size(), out);
    FrameReader reader;
    FeedFrames(reader, out.data(), out.size());
    std::string body;
    for (FrameEvent e; (e = NextFrame(reader, body)) != FrameEvent::kNone;) {
      ASSERT_EQ(e, FrameEvent::kMessage) << out;
      received.push_back(Json::parse(body));
    }
    EXPECT_TRUE(reader.buffer.empty()) << "a message cut: " << out;
  }
  Json Request(const std::string& method, const Json& params) {
    const int id = next_id++;
    SendBytes(Framed(
        Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump()));
    for (const Json& m : received) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    ADD_FAILURE() << method << ": no answer";
    return Json();
  }
  void Notify(const std::string& method, const Json& params) {
    SendBytes(Framed(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump()));
  }
  // The diagnostics sent last for a document, or null if none were.
  Json Diagnostics(const std::string& uri) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (it->value("method", "") == "textDocument/publishDiagnostics" &&
          (*it)["params"]["uri"] == uri)
        return (*it)["params"]["diagnostics"];
    }
    return nullptr;
  }
  void Initialize(const std::string& root) {
    Json reply =
        Request("initialize", {{"rootUri", UriFromPath(root)}, {"capabilities", Json::object()}});
    ASSERT_TRUE(reply.contains("result")) << reply;
    Notify("initialized", Json::object());
  }
  void Open(const std::string& uri, const std::string& text) {
    Notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "ovrin"}, {"version", 1}, {"text", text}}}});
  }
  // Replaces the characters [from, to) of a line with text, as an editor's incremental change.
  void Change(const std::string& uri, int line, int from, int to, const std::string& text) {
    Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges",
                                       {{{"range",
                                          {{"start", {{"line", line}, {"character", from}}},
                                           {"end", {{"line", line}, {"character", to}}}}},
                                         {"text", text}}}}});
  }
  Json At(const std::string& method, const std::string& uri, int line, int character,
          Json extra = Json::object()) {
    extra["textDocument"] = {{"uri", uri}};
    extra["position"] = {{"line", line}, {"character", character}};
    return Request(method, extra);
  }
};

// The (line, character) of a range's start, and its end's character.
std::string Where(const Json& range) {
  return std::to_string(range["start"]["line"].get<int>()) + ":" +
         std::to_string(range["start"]["character"].get<int>()) + "-" +
         std::to_string(range["end"]["character"].get<int>());
}

std::string Messages(const Json& diagnostics) {
  std::string out;
  for (const Json& d : diagnostics)
    out += Where(d["range"]) + " " + std::to_string(d["severity"].get<int>()) + " " +
           d["message"].get<std::string>() + "\n";
  return out;
}

// Two files of one database in a folder: the menu, and a page the menu leads to.
constexpr char kMenu[] =
    "@database Проба\n"
    "@section main: Меню\n"
    "@centre МЕНЮ\n"
    "  [Клавиши  ](keys)  [Елка](#2)\n";
constexpr char kKeys[] =
    "@section keys #2: Клавиши управления\n"
    "  Стрелки, ENTER, ESC: [назад](main).\n";

struct Fixture {
  ScratchDirectory folder;
  std::string menu = folder.Write("a.ovh", kMenu);
  std::string keys = folder.Write("b.ovh", kKeys);
  std::string menu_uri = UriFromPath(menu);
  std::string keys_uri = UriFromPath(keys);
  Editor editor;
  Fixture() {
    editor.Initialize(folder.path);
    editor.Open(menu_uri, kMenu);
  }
};

TEST(LspExchange, DiagnosticsAsTheAuthorTypes) {
  Fixture f;
  Editor& e = f.editor;
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)), "");
  EXPECT_EQ(Messages(e.Diagnostics(f.keys_uri)), "") << "the other file of the folder, from disk";
  // A slip in the target: at its columns, with the hint.
  e.Change(f.menu_uri, 3, 14, 18, "kyes");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)),
            "3:14-18 1 reference to unknown name 'kyes'; did you mean 'keys'?\n");
  // Typography: in UTF-16 units after Cyrillic text, with its note.
  e.Change(f.menu_uri, 3, 14, 18, "keys");
  e.Change(f.menu_uri, 1, 15, 19, "Меню — всё");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)),
            "1:20-21 1 '—' (U+2014) is not in code page 866\n"
            "1:20-21 3 write '-' instead\n")
      << "a title may not hold it either";
  e.Change(f.menu_uri, 1, 15, 25, "Меню");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)), "");
}

TEST(LspExchange, AnotherFilesChangeReachesTheDiagnostics) {
  Fixture f;
  Editor& e = f.editor;
  e.Open(f.keys_uri, kKeys);
  // keys is renamed in its own file: the menu's reference now leads nowhere.
  e.Change(f.keys_uri, 0, 9, 13, "help");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)), "3:14-18 1 reference to unknown name 'keys'\n");
  e.Change(f.keys_uri, 0, 9, 13, "keys");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)), "");
  // check's warnings too: a subsection nothing leads to.
  e.Change(f.keys_uri, 1, 36, 36, "\n@section lonely: Один");
  EXPECT_EQ(Messages(e.Diagnostics(f.keys_uri)),
            "2:9-15 2 subsection 'lonely' is unreachable from subsection 1\n");
}

TEST(LspExchange, DefinitionReferencesAndRename) {
  Fixture f;
  Editor& e = f.editor;
  // On the reference's text or its target: the @section line of keys, in the other file.
  for (int character : {4, 15}) {
    Json reply = e.At("textDocument/definition", f.menu_uri, 3, character);
    ASSERT_TRUE(reply["result"].is_object()) << reply;
    EXPECT_EQ(reply["result"]["uri"], f.keys_uri);
    EXPECT_EQ(Where(reply["result"]["range"]), "0:9-13");
  }
  Json numeric = e.At("textDocument/definition", f.menu_uri, 3, 24);
  EXPECT_EQ(numeric["result"]["uri"], f.keys_uri) << "#2 is keys" << numeric;
  EXPECT_TRUE(e.At("textDocument/definition", f.menu_uri, 0, 3)["result"].is_null());

  Json references = e.At("textDocument/references", f.keys_uri, 0, 10,
                         {{"context", {{"includeDeclaration", true}}}});
  ASSERT_EQ(references["result"].size(), 3u) << references;
  EXPECT_EQ(Where(references["result"][1]["range"]), "3:14-18");
  EXPECT_EQ(Where(references["result"][2]["range"]), "3:28-30") << "#2";

  Json prepare = e.At("textDocument/prepareRename", f.menu_uri, 3, 15);
  EXPECT_EQ(prepare["result"]["placeholder"], "keys") << prepare;
  Json rename = e.At("textDocument/rename", f.menu_uri, 3, 15, {{"newName", "клавиши"}});
  const Json& changes = rename["result"]["changes"];
  ASSERT_EQ(changes.size(), 2u) << rename;
  EXPECT_EQ(Where(changes[f.keys_uri][0]["range"]), "0:9-13");
  EXPECT_EQ(Where(changes[f.menu_uri][0]["range"]), "3:14-18");
  EXPECT_EQ(changes[f.menu_uri][0]["newText"], "клавиши");
  for (const char* wrong : {"main", "two words", "a(b"}) {
    Json refused = e.At("textDocument/rename", f.menu_uri, 3, 15, {{"newName", wrong}});
    EXPECT_EQ(refused["error"]["code"], -32803) << wrong << refused;
  }
}

TEST(LspExchange, CompletionOfNamesAndDirectives) {
  Fixture f;
  Editor& e = f.editor;
  e.Change(f.menu_uri, 3, 31, 31, " [x](k");
  Json names = e.At("textDocument/completion", f.menu_uri, 3, 37);
  std::vector<std::string> labels;
  for (const Json& item : names["result"]["items"])
    labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"main", "keys"})) << names;
  EXPECT_EQ(names["result"]["items"][1]["detail"], "#2 Клавиши управления");
  EXPECT_EQ(Where(names["result"]["items"][1]["textEdit"]["range"]), "3:36-37");
  e.Change(f.menu_uri, 4, 0, 0, "@ce");
  Json directives = e.At("textDocument/completion", f.menu_uri, 4, 3);
  ASSERT_EQ(directives["result"]["items"].size(), 7u) << directives;
  EXPECT_EQ(directives["result"]["items"][4]["label"], "centre");
  EXPECT_EQ(Where(directives["result"]["items"][4]["textEdit"]["range"]), "4:1-3");
  EXPECT_TRUE(e.At("textDocument/completion", f.menu_uri, 3, 5)["result"]["items"].empty());
}

TEST(LspExchange, HoverShowsTheScreenColumns) {
  Fixture f;
  Editor& e = f.editor;
  Json reference = e.At("textDocument/hover", f.menu_uri, 3, 5);
  const std::string text = reference["result"]["contents"]["value"];
  EXPECT_NE(text.find("**#2** Клавиши управления"), std::string::npos) << text;
  EXPECT_NE(text.find("the reader shows columns 1 to 17 of 78"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Клавиши    Елка\n"), std::string::npos) << text;
  EXPECT_NE(text.find("- columns 3–11 `Клавиши  ` → `keys` #2 Клавиши управления"),
            std::string::npos)
      << text;
  EXPECT_EQ(Where(reference["result"]["range"]), "3:2-19") << "from [ to )";
  // A centred line: where the reader puts it.
  Json centred = e.At("textDocument/hover", f.menu_uri, 2, 9);
  const std::string view = centred["result"]["contents"]["value"];
  EXPECT_NE(view.find("\n" + std::string(36, ' ') + "МЕНЮ\n"), std::string::npos) << view;
  // A file of the set that is not open: its lines are known all the same.
  Json section = e.At("textDocument/hover", f.keys_uri, 0, 10);
  EXPECT_EQ(section["result"]["contents"]["value"],
            "**#2** Клавиши управления\n\n`keys`: 2 references\n");
}

TEST(LspExchange, SymbolsAndFixes) {
  Fixture f;
  Editor& e = f.editor;
  e.Open(f.keys_uri, kKeys);
  e.Change(f.keys_uri, 1, 2, 9, "Всё, a[i]");
  Json symbols =
      e.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", f.keys_uri}}}});
  ASSERT_EQ(symbols["result"].size(), 1u) << symbols;
  EXPECT_EQ(symbols["result"][0]["name"], "keys");
  EXPECT_EQ(symbols["result"][0]["detail"], "#2 Клавиши управления");
  Json actions = e.Request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", f.keys_uri}}},
       {"range",
        {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
       {"context", {{"diagnostics", Json::array()}}}});
  ASSERT_EQ(actions["result"].size(), 2u) << actions;
  EXPECT_EQ(actions["result"][0]["title"], "Write 'е' for 'ё'");
  const Json& yo = actions["result"][0]["edit"]["changes"][f.keys_uri][0];
  EXPECT_EQ(Where(yo["range"]), "1:4-5");
  EXPECT_EQ(yo["newText"], "е");
  EXPECT_EQ(actions["result"][1]["title"], "Write '[[i]]' for '[i]'");
}

TEST(LspExchange, SlipsThatWouldVanishWithTheirFixes) {
  Fixture f;
  Editor& e = f.editor;
  // A menu aligned in the editor only, and a heading written as Markdown has it.
  e.Change(f.menu_uri, 3, 32, 32, "\n  [Поиск](#2)        [Выход](#2)\n# Шаг 1\n  x");
  EXPECT_EQ(Messages(e.Diagnostics(f.menu_uri)),
            "4:21-22 3 this reference stands under the one on line 4 in the source, but on the "
            "screen it starts in column 16 and that one in column 14 (the markup takes no room "
            "there; pad inside the brackets to align them)\n"
            "5:0-1 2 this line between lines of text is a comment and does not show; write '@text "
            "# Шаг 1' to show it\n");
  Json actions = e.Request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", f.menu_uri}}},
       {"range",
        {{"start", {{"line", 5}, {"character", 0}}}, {"end", {{"line", 5}, {"character", 0}}}}},
       {"context", {{"diagnostics", Json::array()}}}});
  ASSERT_EQ(actions["result"].size(), 1u) << actions;
  EXPECT_EQ(actions["result"][0]["title"], "Insert '@text '");
  const Json& edit = actions["result"][0]["edit"]["changes"][f.menu_uri][0];
  EXPECT_EQ(Where(edit["range"]), "5:0-0");
  EXPECT_EQ(edit["newText"], "@text ");
  // Without its @database line: a line with the main menu's title to put in.
  e.Change(f.menu_uri, 0, 0, 15, "");
  Json title = e.Request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", f.menu_uri}}},
       {"range",
        {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
       {"context", {{"diagnostics", Json::array()}}}});
  ASSERT_EQ(title["result"].size(), 1u) << title;
  EXPECT_EQ(title["result"][0]["title"], "Insert the line '@database Меню'");
  const Json& line = title["result"][0]["edit"]["changes"][f.menu_uri][0];
  EXPECT_EQ(Where(line["range"]), "0:0-0");
  EXPECT_EQ(line["newText"], "@database Меню\n");
}

TEST(LspExchange, ProtocolErrorsAndTheEnd) {
  Editor e;
  EXPECT_EQ(e.Request("textDocument/hover", Json::object())["error"]["code"], -32002);
  e.Initialize("/nonexistent-folder");
  EXPECT_EQ(e.Request("textDocument/frobnicate", Json::object())["error"]["code"], -32601);
  EXPECT_EQ(e.Request("textDocument/definition", {{"position", 3}})["error"]["code"], -32602);
  EXPECT_EQ(e.Request("initialize", Json::object())["error"]["code"], -32600);
  // A position of a number no text has: an error, whatever the number.
  for (const Json& line : {Json(1e50), Json(-1e50), Json(0.5), Json("1"), Json(1ull << 63)}) {
    const Json reply =
        e.Request("textDocument/hover", {{"textDocument", {{"uri", "file:///x.ovh"}}},
                                         {"position", {{"line", line}, {"character", 0}}}});
    EXPECT_TRUE(line.is_number_unsigned() ? reply["result"].is_null()
                                          : reply["error"]["code"] == -32602)
        << line << reply;
  }
  e.received.clear();
  e.SendBytes(Framed("{\"jsonrpc\":\"2.0\",\"id\":1,"));
  e.SendBytes(Framed("[1,2]"));
  e.SendBytes("Content-Length: x\r\n\r\n");
  ASSERT_EQ(e.received.size(), 3u);
  EXPECT_EQ(e.received[0]["error"]["code"], -32700);
  EXPECT_EQ(e.received[1]["error"]["code"], -32600);
  EXPECT_EQ(e.received[2]["error"]["code"], -32700);
  e.Notify("$/unknown", Json::object());
  EXPECT_EQ(e.Request("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(e.Request("textDocument/hover", Json::object())["error"]["code"], -32600);
  e.Notify("exit", nullptr);
  EXPECT_TRUE(e.server.exited);
  EXPECT_EQ(e.server.exit_status, 0);
}

TEST(LspExchange, FilesThatCannotBeChecked) {
  ScratchDirectory folder;
  // On disk in code page 1251, and a project file that names a file that is not there.
  const std::string a = folder.Write("a.ovh", "@section main\n  \xCF\xF0\xE8\xE2\xE5\xF2!\n");
  const std::string c = folder.Write("c.ovh", "@section c\n");
  folder.Write(kProjectFileName, "# the database\na.ovh\nmissing.ovh\nc.ovh\n");
  const std::string b = folder.Write("b.ovh", "@section b\n  [x](main)\n");
  Editor e;
  e.Initialize(folder.path);
  e.Open(UriFromPath(a), "@section main\n  [x](b)\n");
  e.Open(UriFromPath(b), "@section b\n  [x](main)\n");
  e.Open(UriFromPath(c), "@section c\n");
  EXPECT_EQ(Messages(e.Diagnostics(UriFromPath(folder.path + kProjectFileName))),
            "2:0-0 1 cannot read the source file: No such file or directory\n");
  EXPECT_EQ(Messages(e.Diagnostics(UriFromPath(a))), "") << "the editor's text, not the file's";
  EXPECT_EQ(Messages(e.Diagnostics(UriFromPath(b))), "1:6-10 1 reference to unknown name 'main'\n")
      << "b.ovh is not in the project: alone";
  // The editor closes a.ovh: the file on disk is checked, one error for its code page.
  e.Notify("textDocument/didClose", {{"textDocument", {{"uri", UriFromPath(a)}}}});
  const std::string reports = Messages(e.Diagnostics(UriFromPath(a)));
  EXPECT_EQ(reports.substr(0, reports.find('\n')),
            "1:2-3 1 invalid UTF-8 (byte CFh): the file is not in UTF-8; it looks like CP1251")
      << reports;
  EXPECT_NE(reports.find("3 convert it with: iconv -f CP1251 -t UTF-8"), std::string::npos)
      << reports;
  e.Notify("textDocument/didClose", {{"textDocument", {{"uri", UriFromPath(b)}}}});
  EXPECT_EQ(Messages(e.Diagnostics(UriFromPath(b))), "") << "no longer open: nothing to show";
}

TEST(LspExchange, AProjectFileAboveTheSource) {
  ScratchDirectory folder;
  std::filesystem::create_directory(folder.path + "part");
  folder.Write(kProjectFileName, "--replace-unstorable\n\nb.ovh\n  part/a.ovh  \n");
  const std::string a = folder.Write("part/a.ovh", "@section main\n  [x](b) ё\n");
  folder.Write("b.ovh", "@section b\n  [x](main)\n");
  Editor e;
  e.Initialize(folder.path);
  e.Open(UriFromPath(a), "@section main\n  [x](b) ё\n");
  EXPECT_EQ(Messages(e.Diagnostics(UriFromPath(a))),
            "1:9-10 2 'ё' (U+0451) cannot be stored in a help text: its byte reads as a code; "
            "written as 'е'\n")
      << "b.ovh is known; ё replaced as the project says";
  Json hover = e.At("textDocument/hover", UriFromPath(a), 1, 3);
  EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find("**#2**"),
            std::string::npos)
      << "b.ovh comes first: main is 1 all the same, b is 2" << hover;
}

TEST(LspExchange, ADocumentPastTheLimitIsOneDiagnostic) {
  ScratchDirectory folder;
  Editor e;
  e.Initialize(folder.path);
  const std::string uri = UriFromPath(folder.path + "big.ovh");
  // 64 MiB of text lines, each with a slip: checked, the diagnostics sent bounded.
  const std::string line = "  Строка текста со ссылкой [сюда](main) и ошибкой: a]b.\n";
  std::string text = "@section main\n";
  while (text.size() + line.size() <= static_cast<std::size_t>(kMaxSourceBytes))
    text += line;
  text += std::string(static_cast<std::size_t>(kMaxSourceBytes) - text.size(), '#');
  e.Open(uri, text);
  const Json diagnostics = e.Diagnostics(uri);
  ASSERT_EQ(diagnostics.size(), kMaxFileReports + 1);
  EXPECT_EQ(Messages(Json::array({diagnostics[0]})),
            "1:52-53 1 ']' without a reference (write ']]' for a bracket)\n");
  EXPECT_EQ(diagnostics.back()["message"],
            std::to_string(kMaxSetReports + 1 - kMaxFileReports) + " more reports are not shown");
  // One byte more: too large to check.
  e.Change(uri, 1, 0, 0, "y");
  EXPECT_EQ(Messages(e.Diagnostics(uri)),
            "0:0-0 1 cannot read the source file: larger than 64 MiB, the most a source may be\n");
  e.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 3}}},
            {"contentChanges", {{{"text", "@database T\n@section main\n"}}}}});
  EXPECT_EQ(Messages(e.Diagnostics(uri)), "") << "sent whole again";
}

}  // namespace
