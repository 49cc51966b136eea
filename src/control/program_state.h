// All state of the reader, owned by the program entry for the whole run and handed to the
// other parts by reference.
#pragma once

#include <cstdint>

#include "database/database_file.h"
#include "database/help_types.h"
#include "display/screen_service.h"

inline constexpr int kTitleFieldWidth = 34;  // a blank, the database title, a blank
inline constexpr int kOutputNameWidth = 40;
inline constexpr int kCentringBlanksWidth = 40;
// A notice in the bottom line of the frame, from its seventh column (past the scroll mark) to
// before the key hints.
inline constexpr int kNoticeWidth = 39;

// Where a run begins when not at subsection 1 as the DOS reader's did: the start-up sets it from
// the command line (a TOPIC, --resume), the command loop takes it once subsection 1 is decoded.
struct RunStart {
  std::int16_t subsection;  // 0: subsection 1, as ever
  std::int16_t top_line;
  std::int16_t selected_link;
  std::int16_t line;  // > 0: the page that shows this line, as the text search shows a match
  bool index;         // instead, the index over subsection 1, filtered by filter
  Byte filter[kLineWidth];
  std::int16_t filter_length;
};

struct ProgramState {
  ScreenWindow window;
  CellAttribute frame_attribute;
  CellAttribute title_line_attribute;
  CellAttribute text_attribute;
  CellAttribute link_attribute;
  CellAttribute selected_link_attribute;
  CellAttribute frame_title_attribute;
  std::int16_t current_subsection;
  std::int16_t top_line;
  std::int16_t selected_link;
  std::int16_t command;
  std::int16_t stream_record;
  std::int16_t stream_position;
  std::int16_t previous_subsection;
  Byte title_field[kTitleFieldWidth];
  std::int16_t title_length;
  ProgramPath path;
  std::int16_t status;
  Byte output_file_name[kOutputNameWidth];
  std::int16_t output_file_open;
  Byte centring_blanks[kCentringBlanksWidth];
  std::uint16_t key_wait_timeout;  // hundredths of a second
  KeyRecord last_key;
  SubsectionDirectory directory;
  RecordBuffer record_buffer;
  TextBuffer text;
  LinkTable links;
  // Beyond the DOS reader: where the run begins, and a place from outside the run's history (a
  // TOPIC, a mark, the last place) still to be fitted to its subsection once that is decoded.
  RunStart start;
  bool fit_place;
  std::int16_t fit_line;  // > 0: show this line rather than the top line and reference given
  bool reloaded;          // the database was read anew during the run: its history is fitted too
  Byte notice[kNoticeWidth];  // what the program that started the reader has it show, if any
  std::int16_t notice_length;
};

// Gives every field its initial value.
void InitialiseProgramState(ProgramState& state);
