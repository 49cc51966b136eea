#include "ovrin-db/html_export.h"

#include <algorithm>
#include <cstdio>

#include "database/database_format.h"
#include "display/cp866.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr int kColumns = 80;
constexpr int kPageHeight = 22;  // text lines the reader shows at once

constexpr Byte kTextAttribute = 0x17;
constexpr Byte kTitleLineAttribute = 0x79;
constexpr Byte kLinkAttribute = 0x1E;
constexpr Byte kSelectedAttribute = 0x70;
constexpr Byte kFrameTitleAttribute = 0x2F;
constexpr Byte kPageAttributes[] = {kTextAttribute, kTitleLineAttribute, kLinkAttribute,
                                    kSelectedAttribute, kFrameTitleAttribute};

// The colours of the PC's text modes, in the order of the attribute's colour numbers.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr auto kKeyHint = Cp866(u8" F1 - помощь ══ F10 - выход ");
constexpr int kKeyHintColumn = 47;
constexpr int kScrollMarkColumn = 4;

constexpr const char* kNoInformation = "Извините - нет информации";

std::string ClassOf(Byte attribute) {
  char name[8];
  std::snprintf(name, sizeof name, "a%02X", attribute);
  return name;
}

std::string ToHtml(const std::string& cp866) {
  return EscapeHtml(Cp866ToUtf8(cp866));
}

// Code page 866 text without its leading and trailing blanks.
std::string Trimmed(const std::string& cp866) {
  std::size_t first = cp866.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return cp866.substr(first, cp866.find_last_not_of(' ') - first + 1);
}

PageRow FrameLine(Byte left, Byte middle, Byte right) {
  PageRow row(kColumns + 1);
  for (int c = 1; c <= kColumns; ++c)
    row[c].character = middle;
  row[1].character = left;
  row[kColumns].character = right;
  return row;
}

// Characters into the row from column on, in attribute.
void PutText(PageRow& row, int column, const Byte* text, int length, Byte attribute) {
  for (int k = 0; k < length && column + k <= kColumns; ++k) {
    row[column + k].character = text[k];
    row[column + k].attribute = attribute;
  }
}

// The title centred in columns 2 to 79 as the reader's title line has it.
void PutTitleLine(PageRow& row, const TextLine& title) {
  int last = kLineWidth;
  while (last > 0 && title[last - 1] == ' ')
    --last;
  int start = std::max(1, (kLineWidth - 1 - last) / 2);
  Byte line[kLineWidth];
  std::fill(line, line + kLineWidth, Byte{' '});
  std::copy(title, title + last, line + start - 1);
  PutText(row, 2, line, kLineWidth, kTitleLineAttribute);
}

std::string DocumentTitle(const std::string& database_title, int number, const TextLine& title) {
  std::string name = Trimmed(std::string(title, title + kLineWidth));
  std::string text = name.empty() ? "Раздел " + std::to_string(number) : ToHtml(name);
  std::string database = Trimmed(database_title);
  if (!database.empty()) text += " — " + ToHtml(database);
  return text;
}

void RenderHead(std::string& html, const std::string& title) {
  html +=
      "<!DOCTYPE html>\n"
      "<html lang=\"ru\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<title>" +
      title +
      "</title>\n"
      "<link rel=\"stylesheet\" href=\"" +
      std::string(kStyleSheetName) + "\">\n</head>\n";
}

// One run of cells alike in attribute and reference.
void RenderRun(std::string& html, const PageRow& row, int from, int to, const LinkTable& links,
               const std::vector<bool>& has_page) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(row[c].character);
  std::string css = ClassOf(row[from].attribute);
  int link = row[from].link;
  if (link == 0) {
    html += "<span class=\"" + css + "\">" + ToHtml(text) + "</span>";
    return;
  }
  int target = links.entries[link].target;
  if (target >= 1 && target < static_cast<int>(has_page.size()) && has_page[target]) {
    html += "<a class=\"" + css + "\" href=\"" + SubsectionPageName(target) + "\">" + ToHtml(text) +
            "</a>";
  } else {
    html += "<span class=\"" + css + "\" title=\"" + std::string(kNoInformation) + "\">" +
            ToHtml(text) + "</span>";
  }
}

}  // namespace

std::string SubsectionPageName(int number) {
  return std::to_string(number) + ".html";
}

std::string EscapeHtml(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

PageScreen DrawSubsectionPage(const std::string& database_title, const TextBuffer& text,
                              const LinkTable& links) {
  PageScreen page;
  page.text_rows = std::max<int>(kPageHeight, text.count);
  page.rows.resize(page.text_rows + 4);

  // The top frame line with " title " from column 4, as far as the title's last character
  // and one blank behind it.
  page.rows[1] = FrameLine(0xD5, 0xCD, 0xB8);
  Byte field[kTitleWidth + 2];
  std::fill(field, field + sizeof field, Byte{' '});
  for (int k = 0; k < kTitleWidth && k < static_cast<int>(database_title.size()); ++k)
    field[k + 1] = static_cast<Byte>(database_title[k]);
  int length = kTitleWidth + 2;
  while (length > 0 && field[length - 1] == ' ')
    --length;
  PutText(page.rows[1], 4, field, length + 1, kFrameTitleAttribute);

  page.rows[2] = FrameLine(0xB3, ' ', 0xB3);
  PutTitleLine(page.rows[2], text.title);

  for (int k = 1; k <= page.text_rows; ++k) {
    PageRow& row = page.rows[2 + k];
    row = FrameLine(0xB3, ' ', 0xB3);
    if (k <= text.count) PutText(row, 2, text.lines[k], kLineWidth, kTextAttribute);
  }
  // Painted in table order, as the viewer paints them: a later reference covers an earlier.
  for (int n = 1; n <= links.count; ++n) {
    const LinkEntry& link = links.entries[n];
    if (link.line < 1 || link.line > text.count) continue;
    PageRow& row = page.rows[2 + link.line];
    for (int c = std::max<int>(1, link.column); c < link.column + link.length && c <= kLineWidth;
         ++c) {
      row[c + 1].attribute = kLinkAttribute;
      row[c + 1].link = n;
    }
  }

  PageRow& bottom = page.rows.back();
  bottom = FrameLine(0xD4, 0xCD, 0xBE);
  PutText(bottom, kKeyHintColumn, kKeyHint.bytes, kKeyHint.length, kTextAttribute);
  // The scroll mark shows no arrow: the page holds the whole text.
  const Byte blanks[2] = {' ', ' '};
  PutText(bottom, kScrollMarkColumn, blanks, 2, kSelectedAttribute);
  return page;
}

std::string RenderSubsectionPage(const std::string& database_title, int number,
                                 const TextBuffer& text, const LinkTable& links,
                                 const std::vector<bool>& has_page) {
  PageScreen page = DrawSubsectionPage(database_title, text, links);
  std::string html;
  RenderHead(html, DocumentTitle(database_title, number, text.title));
  html += "<body>\n<div class=\"screen\">\n";
  for (int r = 1; r < static_cast<int>(page.rows.size()); ++r) {
    const PageRow& row = page.rows[r];
    html += "<div class=\"row\" data-row=\"" + std::to_string(r) + "\"";
    if (r >= 3 && r <= 2 + page.text_rows) html += " data-line=\"" + std::to_string(r - 2) + "\"";
    html += ">";
    int from = 1;
    for (int c = 2; c <= kColumns + 1; ++c) {
      if (c <= kColumns && row[c].attribute == row[from].attribute &&
          row[c].link == row[from].link) {
        continue;
      }
      RenderRun(html, row, from, c - 1, links, has_page);
      from = c;
    }
    html += "</div>\n";
  }
  html += "</div>\n<p class=\"nav\"><a href=\"index.html\">Оглавление</a></p>\n</body>\n</html>\n";
  return html;
}

std::string RenderIndexPage(const std::string& database_title,
                            const std::vector<IndexEntry>& entries) {
  std::string name = Trimmed(database_title);
  std::string heading = name.empty() ? "Оглавление" : ToHtml(name);
  std::string html;
  RenderHead(html, heading);
  html += "<body class=\"index " + ClassOf(kTextAttribute) + "\">\n<h1><span class=\"" +
          ClassOf(kFrameTitleAttribute) + "\">" + heading + "</span></h1>\n<table>\n";
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const IndexEntry& entry = entries[k];
    std::string number = std::to_string(entry.number);
    std::string title = Trimmed(entry.title);
    std::string shown = title.empty() ? "(без заголовка)" : ToHtml(title);
    html += "<tr data-subsection=\"" + number + "\">";
    switch (entry.state) {
      case SubsectionState::kPage:
        html += "<td class=\"number\">" + number + "</td><td><a class=\"" +
                ClassOf(kLinkAttribute) + "\" href=\"" + SubsectionPageName(entry.number) + "\">" +
                shown + "</a></td>";
        break;
      case SubsectionState::kDamaged:
        html += "<td class=\"number\">" + number + "</td><td class=\"none\">" + shown +
                " — текст повреждён</td>";
        break;
      case SubsectionState::kNoText: {
        std::size_t last = k;
        while (last + 1 < entries.size() && entries[last + 1].state == SubsectionState::kNoText &&
               entries[last + 1].number == entries[last].number + 1) {
          ++last;
        }
        if (last > k) {
          number += "–" + std::to_string(entries[last].number);
          html += "<td class=\"number\" data-last=\"" + std::to_string(entries[last].number) +
                  "\">" + number + "</td><td class=\"none\">нет текста</td>";
          k = last;
        } else {
          html += "<td class=\"number\">" + number + "</td><td class=\"none\">нет текста</td>";
        }
        break;
      }
    }
    html += "</tr>\n";
  }
  html += "</table>\n</body>\n</html>\n";
  return html;
}

std::string RenderStyleSheet() {
  std::string css =
      "/* The reader's screen: 80 columns of monospace cells in the PC's text colours. */\n"
      "body { margin: 0; padding: 1em; background-color: #000000; }\n"
      ".screen { display: inline-block; font-family: \"DejaVu Sans Mono\", \"Liberation "
      "Mono\", \"Courier New\", monospace; font-size: 18px; line-height: 1.2em; }\n"
      ".row { white-space: pre; height: 1.2em; }\n"
      // Whole cells: an inline box's background would leave a gap between the rows.
      ".row > * { display: inline-block; height: 100%; vertical-align: top; }\n"
      ".screen a { text-decoration: none; }\n"
      ".nav a, .index a { color: " +
      std::string(kPalette[14]) +
      "; }\n"
      ".index { font-family: \"DejaVu Sans Mono\", monospace; }\n"
      ".index td { padding: 0 1em 0 0; }\n"
      ".index td.number { text-align: right; }\n";
  for (Byte attribute : kPageAttributes) {
    css += "." + ClassOf(attribute) + " { color: " + kPalette[attribute & 0x0F] +
           "; background-color: " + kPalette[(attribute >> 4) & 0x07] + "; }\n";
  }
  // The reference under the pointer or the keyboard focus looks like the reader's link cursor.
  css += ".screen a:hover, .screen a:focus { color: " +
         std::string(kPalette[kSelectedAttribute & 0x0F]) +
         "; background-color: " + kPalette[(kSelectedAttribute >> 4) & 0x07] +
         "; outline: none; }\n";
  return css;
}
