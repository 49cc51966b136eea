#include "control/program_state.h"

#include <cstring>

#include "display/char_fields.h"
#include "display/cp866.h"
#include "viewer/colours.h"
#include "viewer/viewer.h"

namespace {
constexpr auto kOutputFileName = Cp866(u8"vatrek.txt");
}

void InitialiseProgramState(ProgramState& state) {
  std::memset(&state, 0, sizeof state);
  state.window = kMainWindow;
  state.frame_attribute = kFrameAttribute;
  state.title_line_attribute = kTitleLineAttribute;
  state.text_attribute = kTextAttribute;
  state.link_attribute = kLinkAttribute;
  state.selected_link_attribute = kSelectedLinkAttribute;
  state.frame_title_attribute = kFrameTitleAttribute;
  state.current_subsection = 1;
  state.top_line = 1;
  state.selected_link = 1;
  state.command = 1;
  FillChars(kBlank, state.title_field, kTitleFieldWidth);
  FillChars(kBlank, state.path.text, kPathCapacity);
  state.status = 0;
  FillChars(kBlank, state.output_file_name, kOutputNameWidth);
  CopyChars(kOutputFileName.bytes, state.output_file_name,
            static_cast<std::int16_t>(kOutputFileName.length));
  state.output_file_open = 0;
  FillChars(kBlank, state.centring_blanks, kCentringBlanksWidth);
  state.key_wait_timeout = 32000;
  state.last_key = KeyRecord{0, 0};
}
