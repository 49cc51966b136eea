// The pages of ovrin-db export-html: every subsection drawn as the reader draws it on its
// 80-column screen (frame, database title, title line, text, references), in the reader's
// colours, and an index of the subsections. Texts come in as code page 866 and go out as
// UTF-8 HTML.
#pragma once

#include <string>
#include <vector>

#include "database/help_types.h"
#include "ovrin-db/database_scan.h"
#include "viewer/colours.h"

// One cell of a drawn page: a code page 866 character, its attribute, and the number of the
// reference (in the subsection's LinkTable) it belongs to, 0 for none.
struct PageCell {
  Byte character = ' ';
  Byte attribute = kFrameAttribute;
  int link = 0;
};

using PageRow = std::vector<PageCell>;  // [c] for column c; [0] unused

// A subsection drawn: row 1 the top frame line, row 2 the title line, rows 3 on the lines of
// the text (at least the reader's 22), the last row the bottom frame line.
struct PageScreen {
  std::vector<PageRow> rows;  // [r] for row r; [0] unused
  int text_rows = 0;          // rows 3 to 2 + text_rows hold lines 1 to text_rows
};

// How the index names a subsection.
enum class SubsectionState { kPage, kNoText, kDamaged };

struct IndexEntry {
  int number = 0;
  SubsectionState state = SubsectionState::kNoText;
  std::string title;  // code page 866, as decoded (78 characters) or empty
};

// The file name of subsection number's page, relative to the output directory.
std::string SubsectionPageName(int number);

// Text with & < > " written as HTML references, for element content and attribute values.
std::string EscapeHtml(const std::string& utf8);

// Draws a decoded subsection with the frame and title line of the reader's main window;
// database_title is the 32 characters of the header.
PageScreen DrawSubsectionPage(const std::string& database_title, const TextBuffer& text,
                              const LinkTable& links);
// The same into page, whose rows' room is used again.
void DrawSubsectionPage(const std::string& database_title, const TextBuffer& text,
                        const LinkTable& links, PageScreen& page);

// What ties the pages together besides their own references: every page's title and the
// pages whose references lead to each subsection.
struct SiteLinks {
  std::vector<std::string> titles;          // [n] code page 866, 78 characters, for a page
  std::vector<std::vector<int>> referrers;  // [t] the pages referring to t, in number order
  std::vector<std::string> labels;  // [n] the HTML that names page n in the bar and the lists
};

// The site links of the subsections that have_page, decoded from the database opened last
// (OpenScannedDatabase), which the scan found them readable in.
SiteLinks CollectSiteLinks(const ScannedDatabase& database, const std::vector<bool>& has_page);

// The page of a drawn subsection: a navigation bar (the main menu, the index, the pages before
// and after by number), the screen, and the pages that refer to it. has_page[t] says whether
// subsection t has a page; a reference to any other target is shown without a link, as the
// reader's "no information".
std::string RenderSubsectionPage(const std::string& database_title, int number,
                                 const TextBuffer& text, const LinkTable& links,
                                 const std::vector<bool>& has_page, const SiteLinks& site);

// The same without site links: the bar names its neighbours by number, no referrers are listed.
std::string RenderSubsectionPage(const std::string& database_title, int number,
                                 const TextBuffer& text, const LinkTable& links,
                                 const std::vector<bool>& has_page);

// The index: a navigation bar to the main menu, the database title and every subsection by
// number, subsection 1 first, those with a page linked to it; consecutive subsections without
// text share one entry.
std::string RenderIndexPage(const std::string& database_title,
                            const std::vector<IndexEntry>& entries);

// The style sheet the pages share: the attributes' colours from the PC's 16-colour palette.
std::string RenderStyleSheet();

// The name of the style sheet beside the pages.
inline constexpr const char* kStyleSheetName = "ovrin.css";
