#include "control/command_loop.h"

#include <algorithm>

#include "control/history.h"
#include "control/startup.h"
#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/drawing.h"
#include "display/platform.h"
#include "index/index_screen.h"
#include "screens/help_screens.h"
#include "screens/message_boxes.h"
#include "screens/output_file.h"
#include "screens/user_screen.h"
#include "search/link_search.h"
#include "search/text_search.h"
#include "state/state_file.h"
#include "viewer/colours.h"
#include "viewer/command.h"
#include "viewer/viewer.h"

namespace {

constexpr auto kKeyHint = Cp866(u8" F1 - помощь ══ F10 - выход ");
static_assert(kKeyHint.length == 28);
// What m and ' ask in the bottom line of the frame, from its seventh column.
constexpr auto kSetMarkPrompt = Cp866(u8" Метка: буква a-z или A-Z ");
constexpr auto kGoToMarkPrompt = Cp866(u8" К метке: буква ");
constexpr int kPromptOffset = 6;
constexpr int kNoticeOffset = kPromptOffset;
static_assert(kNoticeOffset + kNoticeWidth < kKeyHintOffset);
static_assert(kPromptOffset + kSetMarkPrompt.length < kKeyHintOffset);

enum Stage { kDecode, kShow, kRedrawFrame };

// The actions other parts supply, by command code, with the stage that follows each.
using Action = void (*)(ProgramState&);

struct ActionEntry {
  Action action;
  Stage then;
};

void ShowHelp(ProgramState&) {
  ShowHelpScreens();
}

void SaveToFile(ProgramState& state) {
  WriteSubsectionToFile(state.output_file_open, state.output_file_name, state.centring_blanks,
                        state.text.title, state.text.lines, state.text.count);
}

void ShowUser(ProgramState& state) {
  ShowUserScreen(state.key_wait_timeout, state.last_key);
}

void Search(ProgramState& state) {
  SearchLinks(state.text.lines, state.text.count, state.links.entries, state.links.count,
              state.top_line, state.selected_link, state.command);
}

void RunShell(ProgramState&) {
  RunDosShell();
}

constexpr ActionEntry kActions[kLastCode + 1] = {
    {nullptr, kShow},          // 0: not a function key
    {ShowHelp, kRedrawFrame},  // F1
    {SaveToFile, kShow},       // F2
    {ShowHelp, kRedrawFrame},  // F3
    {ShowHelp, kRedrawFrame},  // F4
    {nullptr, kShow},          // F5: the loop's own
    {ShowUser, kRedrawFrame},  // F6
    {Search, kShow},           // F7
    {nullptr, kShow},          // F8: nothing
    {RunShell, kRedrawFrame},  // F9
    {nullptr, kShow},          // F10: the loop's own
    {Search, kShow},           // Shift/F7
    {Search, kShow},           // Ctrl/F7
};

void SetStreamFrom(ProgramState& state, std::int16_t subsection) {
  state.stream_record = state.directory.entries[subsection].record;
  state.stream_position = state.directory.entries[subsection].position;
}

void DrawMainFrame(const ProgramState& state) {
  const ScreenWindow& w = state.window;
  DrawFrame(w.top, w.left, w.bottom, w.right, state.frame_attribute);
  WriteText(w.top, w.left + 3, w.top, w.left + 3 + state.title_length, state.title_field,
            state.frame_title_attribute, false);
  WriteText(w.bottom, w.left + kKeyHintOffset, w.bottom, w.left + kKeyHintOffset + 27,
            kKeyHint.bytes, state.frame_attribute, false);
  if (state.notice_length > 0) {
    WriteText(w.bottom, w.left + kNoticeOffset, w.bottom,
              w.left + kNoticeOffset + state.notice_length - 1, state.notice, kNoticeAttribute,
              false);
  }
}

// Whether following a reference to target can show anything.
bool HasText(const ProgramState& state, int target) {
  return target >= 1 && target <= kMaxSubsections && state.directory.entries[target].record != 0;
}

// ENTER on link number command: the stage that follows.
Stage FollowReference(ProgramState& state) {
  if (state.links.count <= 0 || state.command > state.links.count) return kShow;
  state.previous_subsection = state.current_subsection;
  std::int16_t target = state.links.entries[state.command].target;
  if (!HasText(state, target)) {
    ShowNoInformationBox();
    return kShow;
  }
  SetStreamFrom(state, target);
  state.current_subsection = target;
  state.selected_link = state.command;
  PushHistory(state.previous_subsection, state.top_line, state.selected_link);
  state.top_line = 1;
  state.selected_link = 1;
  return kDecode;
}

// The end of the run: where it ended kept in the state file for the next, then LeaveProgram.
[[noreturn]] void EndRun(const ProgramState& state) {
  SaveLastPlace(Place{state.current_subsection, LastShownTopLine(), state.selected_link});
  LeaveProgram();
}

Stage GoBack(ProgramState& state) {
  PopHistory(state.current_subsection, state.top_line, state.selected_link, state.status);
  if (state.status < 0) EndRun(state);
  // A place kept from before the database was read anew may lie past its subsection's end now.
  state.fit_place = state.reloaded;
  SetStreamFrom(state, state.current_subsection);
  return kDecode;
}

Stage GoToMainMenu(ProgramState& state) {
  PushHistory(state.current_subsection, state.top_line, state.selected_link);
  SetStreamFrom(state, 1);
  state.top_line = 1;
  state.selected_link = 1;
  state.current_subsection = 1;
  return kDecode;
}

// A place from outside the run's history fitted to the subsection now decoded: a line asked for
// is shown as the text search shows a match, with the first reference from it on selected; else
// a top line past the last page's becomes that, a reference past the last one the last one.
void FitPlace(ProgramState& state) {
  state.fit_place = false;
  const int n = state.text.count;
  const int m = state.links.count;
  if (state.fit_line > 0) {
    const int line = std::min<int>(state.fit_line, std::max(n, 1));
    state.top_line = TopLineShowing(line, n);
    state.selected_link = static_cast<std::int16_t>(std::max(m, 1));
    for (int k = 1; k <= m; ++k) {
      if (state.links.entries[k].line >= line) {
        state.selected_link = static_cast<std::int16_t>(k);
        break;
      }
    }
    state.fit_line = 0;
    return;
  }
  const int last_top = std::max(1, n - PageHeight(state.window) + 1);
  state.top_line = static_cast<std::int16_t>(std::clamp<int>(state.top_line, 1, last_top));
  state.selected_link =
      static_cast<std::int16_t>(std::clamp<int>(state.selected_link, 1, std::max(m, 1)));
}

void DecodeCurrent(ProgramState& state) {
  state.links.count = 0;
  state.text.count = 0;
  DecodeSubsection(state.stream_record, state.stream_position, state.record_buffer, state.text,
                   state.links);
  if (state.fit_place) FitPlace(state);
}

// Goes to subsection target with a history step, exactly as a followed reference does, at the
// top line and reference given (fitted once it is decoded) or, with line > 0, at that line.
Stage GoToPlace(ProgramState& state, std::int16_t target, std::int16_t top_line,
                std::int16_t selected_link, std::int16_t line) {
  state.previous_subsection = state.current_subsection;
  PushHistory(state.current_subsection, state.top_line, state.selected_link);
  SetStreamFrom(state, target);
  state.current_subsection = target;
  state.top_line = top_line;
  state.selected_link = selected_link;
  state.fit_place = true;
  state.fit_line = line;
  return kDecode;
}

// The index, over the subsection shown: ENTER goes to the subsection chosen as a followed
// reference would, ESC changes nothing. Either way the main window is drawn again.
Stage ShowIndex(ProgramState& state, const Byte* filter, int filter_length) {
  std::int16_t chosen = 0;
  const bool go = RunIndex(state.directory, state.title_field, state.title_length,
                           state.current_subsection, filter, filter_length, chosen);
  DrawMainFrame(state);
  if (!go) return kShow;
  return GoToPlace(state, chosen, 1, 1, 0);
}

Stage OpenIndex(ProgramState& state) {
  return ShowIndex(state, nullptr, 0);
}

// Where the run begins, once subsection 1 is decoded: there, or at the TOPIC or the last place,
// with subsection 1 beneath it in the history, or in the index over subsection 1.
Stage BeginRun(ProgramState& state) {
  const RunStart& start = state.start;
  if (start.index) return ShowIndex(state, start.filter, start.filter_length);
  if (start.subsection == 0) return kShow;
  if (start.subsection == state.current_subsection) {
    // Subsection 1 itself: fitted in place, with nothing beneath it.
    state.top_line = start.top_line;
    state.selected_link = start.selected_link;
    state.fit_line = start.line;
    FitPlace(state);
    return kShow;
  }
  return GoToPlace(state, start.subsection, start.top_line, start.selected_link, start.line);
}

// The text search: a match elsewhere is shown as if a reference to it had been followed, one in
// the subsection shown only moves the page; either way its characters are marked until the
// next key.
Stage SearchAllText(ProgramState& state) {
  TextMatch match{};
  std::int16_t top_line = 1;
  std::int16_t selected_link = 1;
  if (!SearchText(state.directory, state.current_subsection, state.top_line, state.command, match,
                  top_line, selected_link)) {
    return kShow;
  }
  if (match.subsection != state.current_subsection) {
    PushHistory(state.current_subsection, state.top_line, state.selected_link);
    SetStreamFrom(state, match.subsection);
    state.current_subsection = match.subsection;
    DecodeCurrent(state);
  }
  state.top_line = top_line;
  state.selected_link = selected_link;
  const ScreenWindow& w = state.window;
  if (match.line == 0) {
    const int first = TitleColumn(w.left + 1, w.right - 1, state.text.title) + match.column - 1;
    MarkCellsOnce(w.top + 1, first, std::min<int>(first + match.length - 1, w.right - 1));
  } else {
    const int first = w.left + match.column;
    MarkCellsOnce(w.top + 2 + match.line - top_line, first,
                  std::min<int>(first + match.length - 1, w.right - 1));
  }
  return kShow;
}

// Asks for the letter of a mark in the bottom line of the frame, which then shows again as it
// was: the mark's number, or 0 for any other key, which gives up.
int AskMarkLetter(const ProgramState& state, const Byte* prompt, int length) {
  const ScreenWindow& w = state.window;
  const auto left = static_cast<std::int16_t>(w.left + kPromptOffset);
  const auto width = static_cast<std::int16_t>(w.right - w.left + 1);
  Byte line[2 * kScreenColumns];
  KeyRecord key{};
  ScreenService(kSaveRect, w.bottom, w.bottom, line, width, 0, 0,
                static_cast<std::int16_t>(w.left - 1), key, nullptr);
  WriteText(w.bottom, left, w.bottom, static_cast<std::int16_t>(left + length - 1), prompt,
            state.frame_attribute, false);
  SetHiddenCursorPlace(w.bottom, left + 1);
  ReadKey(key);
  SetHiddenCursorPlace(0, 0);
  KeyRecord unused{};
  ScreenService(kRestoreRect, w.bottom, w.bottom, line, width, 0, 0,
                static_cast<std::int16_t>(w.left - 1), unused, nullptr);
  return key.code == kMouseKey ? 0 : MarkNumber(CharacterCode(key));
}

Stage SetMarkHere(ProgramState& state) {
  const int mark = AskMarkLetter(state, kSetMarkPrompt.bytes, kSetMarkPrompt.length);
  if (mark != 0) {
    SetMark(mark, Place{state.current_subsection, state.top_line, state.selected_link});
  }
  return kShow;
}

// A mark goes to its place as a followed reference goes, fitted to the subsection as it is now;
// a letter without a mark, or one whose subsection has lost its text, sounds the tone.
Stage GoToMarkedPlace(ProgramState& state) {
  const int mark = AskMarkLetter(state, kGoToMarkPrompt.bytes, kGoToMarkPrompt.length);
  if (mark == 0) return kShow;
  const Place place = MarkedPlace(mark);
  if (!HasText(state, place.subsection)) {
    Beep();
    return kShow;
  }
  return GoToPlace(state, place.subsection, place.top_line, place.selected_link, 0);
}

// A notice sent since, in code page 866 between two blanks, cut to the room it has (a character
// the code page lacks shown as '?'); whether one came.
bool TakeNewNotice(ProgramState& state) {
  char text[4 * kNoticeWidth];
  const int length = TakeNotice(text, sizeof text);
  if (length < 0) return false;
  const auto* bytes = reinterpret_cast<const Byte*>(text);
  int n = 0;
  state.notice[n++] = kBlank;
  for (int k = 0; k < length && n < kNoticeWidth - 1;) {
    char32_t character = 0;
    k += DecodeUtf8(bytes + k, length - k, character);
    const int byte = UnicodeToCp866(character);  // -1 for kNotUtf8 too
    state.notice[n++] = byte >= 0x20 ? static_cast<Byte>(byte) : static_cast<Byte>('?');
  }
  state.notice[n++] = kBlank;
  state.notice_length = static_cast<std::int16_t>(length > 0 ? n : 0);
  return true;
}

// The database file changed under the reader: the new one is shown where the reader was, that
// subsection fitted to its new length (the main menu if it has no text now), with the history
// of subsections that still have text. A file that would not show changes nothing.
Stage FollowRebuild(ProgramState& state) {
  const bool noticed = TakeNewNotice(state);
  if (!ReopenDatabaseFile()) return noticed ? kRedrawFrame : kShow;
  ReadDirectory(state.record_buffer, state.title_field + 1, state.directory);
  state.title_length = FindNotChar(state.title_field, kBlank, kTitleFieldWidth, 1, -1);
  ForgetHistoryWithoutText(state.directory);
  state.reloaded = true;
  if (HasText(state, state.current_subsection)) {
    state.fit_place = true;
    state.fit_line = 0;
  } else {
    state.current_subsection = 1;
    state.top_line = 1;
    state.selected_link = 1;
  }
  SetStreamFrom(state, state.current_subsection);
  DrawMainFrame(state);
  return kDecode;
}

Stage ShowKeysPage(ProgramState&) {
  ShowAddedKeysPage();
  return kRedrawFrame;
}

// The actions on the keys beyond the DOS reader's, by command code from kTextSearchCode on; each
// says which stage follows.
using AddedAction = Stage (*)(ProgramState&);

constexpr AddedAction kAddedActions[kLastAddedCode - kTextSearchCode + 1] = {
    SearchAllText,    // / and Alt/F7
    SearchAllText,    // n
    SearchAllText,    // N
    OpenIndex,        // i
    ShowKeysPage,     // ?
    SetMarkHere,      // m
    GoToMarkedPlace,  // '
    FollowRebuild,    // a change of the database file
};

Stage Dispatch(ProgramState& state) {
  if (state.command == kBackCommand) return GoBack(state);
  if (state.command > 0) return FollowReference(state);
  state.command = static_cast<std::int16_t>(-state.command);
  if (state.command == kMainMenuCode) return GoToMainMenu(state);
  if (state.command == kEndCode) EndRun(state);
  if (state.command >= kTextSearchCode && state.command <= kLastAddedCode) {
    const AddedAction action = kAddedActions[state.command - kTextSearchCode];
    return action != nullptr ? action(state) : kShow;
  }
  if (state.command <= kLastCode && kActions[state.command].action != nullptr) {
    kActions[state.command].action(state);
    return kActions[state.command].then;
  }
  return kShow;
}

}  // namespace

void CommandLoop(ProgramState& state) {
  ResetHistory();
  DrawMainFrame(state);
  Stage stage = kDecode;  // the first subsection is decoded right after the frame
  bool begun = false;
  for (;;) {
    switch (stage) {
      case kDecode:
        DecodeCurrent(state);
        stage = begun ? kShow : BeginRun(state);
        begun = true;
        break;
      case kShow: {
        const ScreenWindow& w = state.window;
        DrawTitle(w.top + 1, w.left + 1, w.right - 1, state.text.title, state.title_line_attribute);
        TakeFileChanges(true);  // only the viewer shows a new database at once
        RunViewer(state.text.lines, state.text.count, state.links.entries, state.links.count, w,
                  state.top_line, state.selected_link, state.text_attribute, state.link_attribute,
                  state.selected_link_attribute, state.command);
        TakeFileChanges(false);
        stage = Dispatch(state);
        break;
      }
      case kRedrawFrame:
        DrawMainFrame(state);
        stage = kShow;
        break;
    }
  }
}
