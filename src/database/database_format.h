// The help database's file format, for everything that reads or writes it: the records, the
// header and the directory, the codes of a subsection's stream, and where the decoded text puts
// the additional-information block.
#pragma once

#include <algorithm>
#include <cstdint>

#include "database/help_types.h"
#include "display/cp866.h"

// The file is a sequence of records, numbered from 1, read whole.
inline constexpr int kRecordSize = 2048;

// Integers in the file: 16-bit two's complement, least significant byte first.
constexpr std::int16_t FileWord(Byte low, Byte high) {
  return static_cast<std::int16_t>(high << 8 | low);
}

// Record 1 begins with the header; the directory follows it without a gap and runs on across
// records as far as N requires. Other header bytes are never read.
inline constexpr int kTitleOffset = 32;  // the database title, blank padded
inline constexpr int kTitleWidth = 32;
inline constexpr int kCountOffset = 66;       // N, the number of directory entries
inline constexpr int kFirstEntryOffset = 94;  // entry 1
inline constexpr int kEntrySize = 4;          // record, then position: two integers

// The file offset of directory entry k (1-based).
constexpr long EntryOffset(int k) {
  return kFirstEntryOffset + static_cast<long>(kEntrySize) * (k - 1);
}

// The file offset of a stream's first byte: position bytes into record (1-based); position
// 2048 is the first byte of the next record.
constexpr long StreamOffset(long record, long position) {
  return (record - 1) * kRecordSize + position;
}

// A subsection's stream: the title, FCh, lines each ended by FCh, FFh. In the title only FCh
// is a code; in the lines every byte from F0h on is one, FDh and FEh only at a line's beginning
// (no column filled or skipped yet).
inline constexpr Byte kFirstBlankRun = 0xF0;  // 12 blanks
inline constexpr Byte kLastBlankRun = 0xFA;   // 2 blanks
inline constexpr Byte kLinkMark = 0xFB;       // then the target (an integer) and the length of the
                                              // highlighted chain (one byte, signed), both as data
inline constexpr Byte kLineEndCode = 0xFC;
inline constexpr Byte kBlockMark = 0xFD;   // the line belongs to the additional-information block
inline constexpr Byte kCentreMark = 0xFE;  // the line is centred
inline constexpr Byte kStreamEndCode = 0xFF;

constexpr bool IsBlankRun(Byte byte) {
  return byte >= kFirstBlankRun && byte <= kLastBlankRun;
}

// The columns a blank-run code skips, and the code for a run of 2 to 12.
constexpr int BlankRunLength(Byte code) {
  return 252 - code;
}
constexpr Byte BlankRunCode(int blanks) {
  return static_cast<Byte>(252 - blanks);
}
inline constexpr int kLongestBlankRun = BlankRunLength(kFirstBlankRun);

constexpr bool IsLineMark(Byte byte) {
  return byte == kBlockMark || byte == kCentreMark;
}

// Whether a byte cannot be a character of a line's text anywhere, since it reads as a code
// (FDh and FEh can, except at the line's beginning).
constexpr bool ReadsAsCode(Byte byte) {
  return (byte >= kFirstBlankRun && byte <= kLineEndCode) || byte == kStreamEndCode;
}

// The decoded text: the main lines; then, with an additional-information block of block_lines
// lines, blank lines up to line 21 - block_lines (so that the block ends on line 22 or later,
// the last line of the first page), the separator line, and the block's lines.
constexpr int FilledMainLines(int main_lines, int block_lines) {
  return std::max(main_lines, 21 - block_lines);
}
constexpr int DecodedLineCount(int main_lines, int block_lines) {
  return block_lines == 0 ? main_lines : FilledMainLines(main_lines, block_lines) + 1 + block_lines;
}

// The separator line: ─ throughout, with its text from column 26 on.
inline constexpr Byte kSeparatorRule = 0xC4;
inline constexpr int kSeparatorColumn = 26;
inline constexpr auto kSeparatorText = Cp866(u8"ДОПОЛНИТЕЛЬНАЯ  ИНФОРМАЦИЯ");
