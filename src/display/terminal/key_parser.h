// The bytes a terminal sends for its keys, turned into PC key codes: a table of the terminal's
// key sequences, the escape sequences it lacks, ESC and its delay, keys pressed with Alt (ESC and
// the key), and typed characters in UTF-8. Bytes in, keys out; the caller reads the terminal and
// tells when the delay has passed.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

inline constexpr int kMaxSequenceLength = 16;  // longer sequences are left out of the table
inline constexpr int kMaxKeySequences = 512;
inline constexpr int kHeldKeyBytes = 64;

struct KeySequence {
  Byte bytes[kMaxSequenceLength];
  int length;
  std::uint16_t key;  // the PC key code; 0 = a key of the terminal the PC keyboard lacks
};

// A mouse report as xterm's terminals send it, in the SGR form ESC [ < b ; x ; y M (m for a
// release) or the older ESC [ M and three bytes: the button code with the terminal's modifier
// and motion bits, the 1-based column and row (up to 9999), and whether a button was released.
struct MouseReport {
  int button;
  int column;
  int row;
  bool release;
};

struct KeyParser {
  KeySequence sequences[kMaxKeySequences + 1];  // 1-based
  int count;
  Byte held[kHeldKeyBytes];  // bytes received that have not yet made a key
  int held_count;
  bool delay_passed;         // the escape delay has passed since the last byte
  bool report_delay_passed;  // and so has the longer delay of a mouse report
  // Typed characters come in UTF-8, or in a locale's single-byte character set: one byte each,
  // the character given by this table (0 = none).
  bool single_byte;
  char32_t characters[256];
  MouseReport report;  // the last mouse report given
};

// How a sequence is bound to a key.
enum class Binding {
  kAsGiven,    // the terminal entry's own: replaces the same sequence
  kOverEntry,  // replaces the entry's key for the same sequence, unless a longer or shorter
               // sequence of the table clashes with it
  kFallback,   // only where the table has neither this sequence nor one clashing with it
};

// Empties the table and the bytes held; typed characters are taken as UTF-8.
void ResetKeyParser(KeyParser& parser);

// Takes typed characters as one byte each, byte b standing for characters[b] (0 = none).
void UseSingleByteCharacters(KeyParser& parser, const char32_t characters[256]);

// Binds a sequence (a C string) to a PC key code; returns whether it is bound.
bool BindKeySequence(KeyParser& parser, const char* sequence, std::uint16_t key, Binding binding);

// Binds the xterm and VT220 sequences that terminal entries often lack or give other meanings:
// Shift/F7 and Ctrl/F7 over the entry, the rest as fallbacks.
void BindFallbackKeys(KeyParser& parser);

// Binds what the Linux console's keymaps send for Shift/F7 (ESC [33~, F19 to other terminals)
// over the entry's key; for the Linux console only.
void BindLinuxConsoleKeys(KeyParser& parser);

// Takes one byte from the terminal; a byte that finds the held bytes full is dropped.
void PutKeyByte(KeyParser& parser, Byte byte);

// The escape delay has passed without a further byte: what is held is decided now, but for a
// mouse report begun, whose rest may come later.
void PassKeyDelay(KeyParser& parser);

// The longer delay of a mouse report (kReportDelay) has passed without a further byte: what is
// held is decided now, an unfinished report dropped.
void PassReportDelay(KeyParser& parser);

// How long the rest of a mouse report is waited for once ESC [ M or ESC [ < has come, in
// milliseconds: long enough for a slow line, short enough that a report cut off for good holds
// the keys after it no longer than a blink.
inline constexpr int kReportDelay = 1000;

enum class KeyStep {
  kKey,               // a key is given
  kMouse,             // a mouse report is given, in parser.report
  kNone,              // nothing is held
  kUnfinished,        // the bytes held may yet become a key: wait at most the escape delay for more
  kReportUnfinished,  // a mouse report has begun: wait at most kReportDelay for its rest
};

// Gives the next key or mouse report of the bytes held, if they make one; bytes that make no
// key are dropped, and so are mouse reports cut off by the delay or malformed.
KeyStep TakeKey(KeyParser& parser, std::uint16_t& key);
