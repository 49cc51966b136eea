#include "ovrin-db/html_export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "database/database_format.h"
#include "display/cp866.h"
#include "ovrin-db/text_codes.h"
#include "viewer/colours.h"
#include "viewer/viewer.h"

namespace {

constexpr int kColumns = kMainWindow.right - kMainWindow.left + 1;
constexpr int kPageHeight = PageHeight(kMainWindow);  // text lines the reader shows at once

// Every attribute a page's cells have, each given a class of the style sheet once.
constexpr Byte kPageAttributes[] = {kFrameAttribute, kTextAttribute,         kTitleLineAttribute,
                                    kLinkAttribute,  kSelectedLinkAttribute, kFrameTitleAttribute};

// The colours of the PC's text modes, in the order of the attribute's colour numbers.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr const char* kNoInformation = "Извините - нет информации";

std::string ClassOf(Byte attribute) {
  char name[8];
  std::snprintf(name, sizeof name, "a%02X", attribute);
  return name;
}

// ClassOf appended, for the many runs of a page.
void AppendClass(std::string& html, Byte attribute) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char name[3] = {'a', kHex[attribute >> 4], kHex[attribute & 0x0F]};
  html.append(name, sizeof name);
}

void AppendNumber(std::string& html, int number) {
  char digits[16];
  html.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Each byte of code page 866 as the HTML of its character: UTF-8, with & < > " as references.
struct HtmlForms {
  char bytes[256][8];
  Byte length[256];
};

constexpr HtmlForms kHtmlForms = [] {
  HtmlForms forms{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = kCp866ToUnicode[byte];
    const char* escape = code == U'&'   ? "&amp;"
                         : code == U'<' ? "&lt;"
                         : code == U'>' ? "&gt;"
                         : code == U'"' ? "&quot;"
                                        : nullptr;
    int length = 0;
    if (escape != nullptr) {
      while (escape[length] != '\0') {
        forms.bytes[byte][length] = escape[length];
        ++length;
      }
    } else {
      length = EncodeUtf8(code, forms.bytes[byte]);
    }
    forms.length[byte] = static_cast<Byte>(length);
  }
  return forms;
}();

// ToHtml of the characters of cells from to to of a row, appended.
void AppendCellsHtml(std::string& html, const PageRow& row, int from, int to) {
  const std::size_t start = html.size();
  html.resize(start + 8 * static_cast<std::size_t>(to - from + 1));
  char* out = html.data() + start;
  for (int c = from; c <= to; ++c) {
    const Byte byte = row[c].character;
    std::memcpy(out, kHtmlForms.bytes[byte], 8);
    out += kHtmlForms.length[byte];
  }
  html.resize(static_cast<std::size_t>(out - html.data()));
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

// A frame line into row, whose room is kept.
void FrameLine(PageRow& row, Byte left, Byte middle, Byte right) {
  row.assign(kColumns + 1, PageCell{});
  for (int c = 1; c <= kColumns; ++c)
    row[c].character = middle;
  row[1].character = left;
  row[kColumns].character = right;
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
  const Byte attribute = row[from].attribute;
  int link = row[from].link;
  const char* close = "</span>";
  if (link == 0) {
    html += "<span class=\"";
    AppendClass(html, attribute);
    html += "\">";
  } else if (int target = links.entries[link].target;
             target >= 1 && target < static_cast<int>(has_page.size()) && has_page[target]) {
    html += "<a class=\"";
    AppendClass(html, attribute);
    html += "\" href=\"";
    AppendNumber(html, target);
    html += ".html\">";
    close = "</a>";
  } else {
    html += "<span class=\"";
    AppendClass(html, attribute);
    html += "\" title=\"";
    html += kNoInformation;
    html += "\">";
  }
  AppendCellsHtml(html, row, from, to);
  html += close;
}

// How the bar and the list of referrers name a page: its title, or its number without one.
std::string PageLabel(int number, const SiteLinks& site) {
  if (number < static_cast<int>(site.labels.size()) && !site.labels[number].empty()) {
    return site.labels[number];
  }
  std::string title;
  if (number < static_cast<int>(site.titles.size())) title = Trimmed(site.titles[number]);
  return title.empty() ? "Раздел " + std::to_string(number) : ToHtml(title);
}

bool HasPage(const std::vector<bool>& has_page, int number) {
  return number >= 1 && number < static_cast<int>(has_page.size()) && has_page[number];
}

// One place of the bar: a link, or the text alone where there is no page to go to (or the
// page is this one).
void RenderBarItem(std::string& html, const char* role, const std::string& href,
                   const std::string& label, bool linked, const char* relation = nullptr) {
  if (linked) {
    html += "<a data-nav=\"" + std::string(role) + "\" href=\"" + href + "\"";
    if (relation != nullptr) html += " rel=\"" + std::string(relation) + "\"";
    html += ">" + label + "</a>";
  } else {
    html += "<span data-nav=\"" + std::string(role) + "\" class=\"none\">" + label + "</span>";
  }
}

// The navigation bar of subsection number's page, or of the index for number 0.
void RenderBar(std::string& html, int number, const std::vector<bool>& has_page,
               const SiteLinks& site) {
  html += "<nav class=\"bar\">";
  RenderBarItem(html, "main", SubsectionPageName(1), "Главное меню",
                number != 1 && HasPage(has_page, 1));
  RenderBarItem(html, "index", "index.html", "Оглавление", number != 0);
  if (number != 0) {
    int previous = number - 1;
    while (previous >= 1 && !HasPage(has_page, previous))
      --previous;
    int next = number + 1;
    while (next < static_cast<int>(has_page.size()) && !HasPage(has_page, next))
      ++next;
    html += "<span class=\"gap\"></span>";
    RenderBarItem(html, "previous", SubsectionPageName(previous),
                  previous >= 1 ? "◄ " + PageLabel(previous, site) : std::string("◄"),
                  previous >= 1, "prev");
    RenderBarItem(html, "next", SubsectionPageName(next),
                  HasPage(has_page, next) ? PageLabel(next, site) + " ►" : std::string("►"),
                  HasPage(has_page, next), "next");
  }
  html += "</nav>\n";
}

}  // namespace

SiteLinks CollectSiteLinks(const ScannedDatabase& database, const std::vector<bool>& has_page) {
  SiteLinks site;
  const int entries = static_cast<int>(has_page.size()) - 1;
  site.titles.resize(entries + 1);
  site.referrers.resize(entries + 1);
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  for (int k = 1; k <= entries && k <= database.entries; ++k) {
    if (!has_page[k]) continue;
    DecodeScannedSubsection(database.subsections[k], *text, *links);
    site.titles[k].assign(text->title, text->title + kLineWidth);
    for (int n = 1; n <= links->count; ++n) {
      int target = links->entries[n].target;
      if (target < 1 || target > entries) continue;
      std::vector<int>& from = site.referrers[target];
      if (from.empty() || from.back() != k) from.push_back(k);
    }
  }
  // Once each: a page may be named in the lists of thousands.
  site.labels.resize(entries + 1);
  for (int k = 1; k <= entries && k <= database.entries; ++k) {
    if (has_page[k]) site.labels[k] = PageLabel(k, site);
  }
  return site;
}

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
  DrawSubsectionPage(database_title, text, links, page);
  return page;
}

void DrawSubsectionPage(const std::string& database_title, const TextBuffer& text,
                        const LinkTable& links, PageScreen& page) {
  page.text_rows = std::max<int>(kPageHeight, text.count);
  page.rows.resize(page.text_rows + 4);

  // The top frame line with " title " from column 4, as far as the title's last character
  // and one blank behind it.
  FrameLine(page.rows[1], 0xD5, 0xCD, 0xB8);
  Byte field[kTitleWidth + 2];
  std::fill(field, field + sizeof field, Byte{' '});
  for (int k = 0; k < kTitleWidth && k < static_cast<int>(database_title.size()); ++k)
    field[k + 1] = static_cast<Byte>(database_title[k]);
  int length = kTitleWidth + 2;
  while (length > 0 && field[length - 1] == ' ')
    --length;
  PutText(page.rows[1], 4, field, length + 1, kFrameTitleAttribute);

  FrameLine(page.rows[2], 0xB3, ' ', 0xB3);
  PutTitleLine(page.rows[2], text.title);

  // Every text row starts as a copy of the frame's sides, made in the bottom line's room.
  const PageRow& sides = page.rows.back();
  FrameLine(page.rows.back(), 0xB3, ' ', 0xB3);
  for (int k = 1; k <= page.text_rows; ++k) {
    PageRow& row = page.rows[2 + k];
    row = sides;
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

  // The bottom line without the reader's key hints and scroll mark: a browser has neither
  // those keys nor a page to scroll within the screen.
  FrameLine(page.rows.back(), 0xD4, 0xCD, 0xBE);
}

std::string RenderSubsectionPage(const std::string& database_title, int number,
                                 const TextBuffer& text, const LinkTable& links,
                                 const std::vector<bool>& has_page) {
  return RenderSubsectionPage(database_title, number, text, links, has_page, SiteLinks{});
}

std::string RenderSubsectionPage(const std::string& database_title, int number,
                                 const TextBuffer& text, const LinkTable& links,
                                 const std::vector<bool>& has_page, const SiteLinks& site) {
  // The rows of one page after another, and the size of the last page's text to begin with.
  static PageScreen page;
  static std::size_t last_size = 0;
  DrawSubsectionPage(database_title, text, links, page);
  std::string html;
  html.reserve(last_size);
  RenderHead(html, DocumentTitle(database_title, number, text.title));
  html += "<body>\n<div class=\"page\">\n";
  RenderBar(html, number, has_page, site);
  html += "<div class=\"screen\">\n";
  for (int r = 1; r < static_cast<int>(page.rows.size()); ++r) {
    const PageRow& row = page.rows[r];
    html += "<div class=\"row\" data-row=\"";
    AppendNumber(html, r);
    html += '"';
    if (r >= 3 && r <= 2 + page.text_rows) {
      html += " data-line=\"";
      AppendNumber(html, r - 2);
      html += '"';
    }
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
  html += "</div>\n";
  if (number < static_cast<int>(site.referrers.size()) && !site.referrers[number].empty()) {
    html += "<p class=\"referrers\">Ссылки на этот раздел: ";
    const std::vector<int>& from = site.referrers[number];
    for (std::size_t k = 0; k < from.size(); ++k) {
      if (k > 0) html += ", ";
      html += "<a href=\"";
      AppendNumber(html, from[k]);
      html += ".html\">";
      html += PageLabel(from[k], site);
      html += "</a>";
    }
    html += "</p>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  last_size = html.size();
  return html;
}

std::string RenderIndexPage(const std::string& database_title,
                            const std::vector<IndexEntry>& entries) {
  std::string name = Trimmed(database_title);
  std::string heading = name.empty() ? "Оглавление" : ToHtml(name);
  std::string html;
  RenderHead(html, heading);
  html += "<body class=\"index " + ClassOf(kTextAttribute) + "\">\n";
  std::vector<bool> has_page(2, false);
  has_page[1] =
      !entries.empty() && entries[0].number == 1 && entries[0].state == SubsectionState::kPage;
  RenderBar(html, 0, has_page, SiteLinks{});
  html += "<h1><span class=\"" + ClassOf(kFrameTitleAttribute) + "\">" + heading +
          "</span></h1>\n<table>\n";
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
  const std::string link = kPalette[kLinkAttribute & 0x0F];
  const std::string bar = kPalette[(kSelectedLinkAttribute >> 4) & 0x07];
  std::string css =
      "/* The reader's screen: 80 columns of monospace cells in the PC's text colours. */\n"
      "body { margin: 0; padding: 1em; background-color: #000000; }\n"
      // The bar and the referrers use the screen's font, so the page reads as one screen.
      ".page, .index { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Courier "
      "New\", monospace; font-size: 18px; }\n"
      ".page { display: inline-block; }\n"
      // Rows exactly one em high: the box-drawing characters reach from one row into the
      // next, so the frame's vertical lines show no gaps.
      ".screen { line-height: 1em; }\n"
      ".row { white-space: pre; height: 1em; }\n"
      // Whole cells: an inline box's background would leave a gap between the rows.
      ".row > * { display: inline-block; height: 100%; vertical-align: top; }\n"
      ".screen a, .bar a, .referrers a { text-decoration: none; }\n"
      ".bar { display: flex; gap: 2ch; white-space: pre; line-height: 1.4em; padding: 0 1ch; "
      "color: #000000; background-color: " +
      bar +
      "; }\n"
      ".bar .gap { flex: 1; }\n"
      ".bar > * { overflow: hidden; text-overflow: ellipsis; }\n"
      ".bar a, .index .bar a { color: " +
      std::string(kPalette[1]) +
      "; }\n"
      ".bar .none { color: " +
      std::string(kPalette[8]) +
      "; }\n"
      ".bar a:hover, .bar a:focus { color: #ffffff; background-color: #000000; outline: none; "
      "}\n"
      ".referrers { margin: 0.5em 0 0; max-width: 80ch; color: " +
      std::string(kPalette[kTextAttribute & 0x0F]) +
      "; }\n"
      ".referrers a, .index a { color: " +
      link +
      "; }\n"
      ".index td { padding: 0 1em 0 0; }\n"
      ".index td.number { text-align: right; }\n";
  for (const Byte& attribute : kPageAttributes) {
    if (std::find(kPageAttributes, &attribute, attribute) != &attribute)
      continue;  // one class each
    css += "." + ClassOf(attribute) + " { color: " + kPalette[attribute & 0x0F] +
           "; background-color: " + kPalette[(attribute >> 4) & 0x07] + "; }\n";
  }
  // The reference under the pointer or the keyboard focus looks like the reader's link cursor.
  css += ".screen a:hover, .screen a:focus { color: " +
         std::string(kPalette[kSelectedLinkAttribute & 0x0F]) +
         "; background-color: " + kPalette[(kSelectedLinkAttribute >> 4) & 0x07] +
         "; outline: none; }\n";
  return css;
}
