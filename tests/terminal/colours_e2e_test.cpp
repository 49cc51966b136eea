// The reader's colours as the terminal receives them: on 256-colour terminals the PC's own
// palette from the fixed colours 16 to 255, on 8-colour terminals the ANSI colours with bold for
// the bright foregrounds. The reader runs in tmux with the bundled sample beside it, and the
// pane's cells are read back with their SGR codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace {

// A cell's colours as the SGR codes that set them ("38;5;19", "44"; empty = the default).
struct CellColours {
  std::string foreground;
  std::string background;
  bool bold = false;
};

struct Cell {
  std::string text;  // one character, UTF-8
  CellColours colours;
};

using Screen = std::vector<std::vector<Cell>>;

void ApplySgr(const std::string& parameters, CellColours& colours) {
  std::vector<std::string> codes;
  std::string code;
  for (char c : parameters + ";") {
    if (c == ';') {
      codes.push_back(code.empty() ? "0" : code);
      code.clear();
    } else {
      code += c;
    }
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& c = codes[i];
    int n = std::stoi(c);
    if ((n == 38 || n == 48) && i + 2 < codes.size() && codes[i + 1] == "5") {
      (n == 38 ? colours.foreground : colours.background) = c + ";5;" + codes[i + 2];
      i += 2;
    } else if (n == 0) {
      colours = CellColours{};
    } else if (n == 1) {
      colours.bold = true;
    } else if (n == 22) {
      colours.bold = false;
    } else if (n == 39) {
      colours.foreground.clear();
    } else if (n == 49) {
      colours.background.clear();
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      colours.foreground = c;
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      colours.background = c;
    }
  }
}

// The cells of a capture with colours; tmux carries the colours on from one row to the next.
Screen ParseCapture(const std::string& capture) {
  Screen screen(1);
  CellColours colours;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      screen.emplace_back();
      ++i;
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end =
          capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), colours);
      i = end + 1;
    } else {
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      screen.back().push_back(Cell{capture.substr(i, length), colours});
      i += length;
    }
  }
  return screen;
}

// The colours of the first character of the first place that shows text; fails when none does.
testing::AssertionResult ColoursOf(const Screen& screen, const std::string& text,
                                   CellColours& found) {
  for (const std::vector<Cell>& row : screen) {
    for (std::size_t start = 0; start < row.size(); ++start) {
      std::string here;
      for (std::size_t k = start; k < row.size() && here.size() < text.size(); ++k)
        here += row[k].text;
      if (here == text) {
        found = row[start].colours;
        return testing::AssertionSuccess();
      }
    }
  }
  return testing::AssertionFailure() << "no \"" << text << "\" on the screen";
}

struct Place {
  const char* text;
  const char* where;  // and its attribute
  CellColours palette;
  CellColours sixteen;
  CellColours eight;
};

// The expected codes worked out from the VGA colours: blue 0000AAh is nearest to cube colour
// (0,0,175) = 19, light grey AAAAAAh to grey 168 = 248, green 00AA00h to (0,175,0) = 34, light
// blue 5555FFh to (95,95,255) = 63, yellow FFFF55h to (255,255,95) = 227, white to 231, black to
// 16. In the ANSI order CGA blue is 4, light grey 7, green 2, brown 3; with sixteen colours the
// bright ones are 90 to 97, with eight they are bold.
const Place kPlaces[] = {
    {"╒", "frame, 17h", {"38;5;248", "48;5;19", false}, {"37", "44", false}, {"37", "44", false}},
    {"Справочник ОВРИН",
     "database title, 2Fh",
     {"38;5;231", "48;5;34", false},
     {"97", "42", false},
     {"37", "42", true}},
    {"Главное меню",
     "title line, 79h",
     {"38;5;63", "48;5;248", false},
     {"94", "47", false},
     {"34", "47", true}},
    {"Здесь собраны",
     "text, 17h",
     {"38;5;248", "48;5;19", false},
     {"37", "44", false},
     {"37", "44", false}},
    {"О программе",
     "selected reference, 70h",
     {"38;5;16", "48;5;248", false},
     {"30", "47", false},
     {"30", "47", false}},
    {"Руководство пользователя",
     "reference, 1Eh",
     {"38;5;227", "48;5;19", false},
     {"93", "44", false},
     {"33", "44", true}},
};

enum class Expected { kPalette, kSixteen, kEight };

struct Terminal {
  const char* term;
  const char* arguments;
  Expected expected;
};

TEST(ColoursTest, TheSampleScreenInTheTerminalsColours) {
  const Terminal terminals[] = {
      {"tmux-256color", "", Expected::kPalette},
      {"xterm-256color", "", Expected::kPalette},
      {"tmux-256color", " --theme-colours", Expected::kSixteen},
      {"xterm-256color", " --theme-colours", Expected::kSixteen},
      {"xterm", "", Expected::kEight},
      {"screen", "", Expected::kEight},
      {"xterm", " --theme-colours", Expected::kEight},
  };
  for (const Terminal& terminal : terminals) {
    SCOPED_TRACE(std::string(terminal.term) + terminal.arguments);
    TmuxOptions options;
    options.command = std::string("'") + OVRIN_READER + "'" + terminal.arguments;
    options.term = terminal.term;
    TmuxSession session(options);
    ASSERT_TRUE(session.WaitForText("Главное меню")) << session.Capture();
    session.WaitUntilStable();
    std::string capture = session.Capture(true);
    Screen screen = ParseCapture(capture);
    for (const Place& place : kPlaces) {
      SCOPED_TRACE(place.where);
      CellColours found;
      ASSERT_TRUE(ColoursOf(screen, place.text, found)) << capture;
      const CellColours& expected = terminal.expected == Expected::kPalette   ? place.palette
                                    : terminal.expected == Expected::kSixteen ? place.sixteen
                                                                              : place.eight;
      EXPECT_EQ(found.foreground, expected.foreground);
      EXPECT_EQ(found.background, expected.background);
      EXPECT_EQ(found.bold, expected.bold);
    }
  }
}

}  // namespace
