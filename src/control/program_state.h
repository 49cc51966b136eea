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
};

// Gives every field its initial value.
void InitialiseProgramState(ProgramState& state);
