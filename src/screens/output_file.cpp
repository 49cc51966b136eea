#include "screens/output_file.h"

#include <cerrno>
#include <cstddef>

#include "base/file_calls.h"
#include "display/char_fields.h"
#include "display/platform.h"

namespace {

constexpr int kNameWidth = 40;
constexpr int kPageWidth = 80;
constexpr Byte kFormFeed = 0x0C;

// The largest block: a heading of 80 characters, the empty line, every line at full width and the
// page-end line, each with its CR LF.
constexpr int kBlockCapacity = (kPageWidth + 2) + 2 + kMaxLines * (kLineWidth + 2) + 3;

int output_descriptor = -1;
off_t output_length = 0;           // the whole blocks written so far
char output_name[kNameWidth + 1];  // the name without its trailing blanks, terminated
Byte block[kBlockCapacity];

// Adds count characters of text at position length + 1 of the block.
void Append(int& length, const Byte* text, int count) {
  CopyChars(text, block + length, static_cast<std::int16_t>(count));
  length += count;
}

void AppendLineEnd(int& length) {
  block[length] = '\r';
  block[length + 1] = '\n';
  length += 2;
}

// Removes an old file of the name (a link of that name is removed itself, never followed) and
// creates the new one exclusively, so that nothing planted in its place is written through.
void CreateOutputFile(const Byte* name) {
  int length = FindNotChar(name, kBlank, kNameWidth, 1, -1);
  for (int i = 1; i <= length; ++i)
    output_name[i - 1] = static_cast<char>(name[i - 1]);
  output_name[length] = '\0';
  if (output_descriptor >= 0) close(output_descriptor);  // a file begun earlier in the process
  output_descriptor = -1;
  if (RemoveFile(output_name) != 0 && errno != ENOENT)
    FailIo("delete", output_name, errno, nullptr);
  output_descriptor = CreateNewFile(output_name);
  output_length = 0;
  if (output_descriptor < 0) FailIo("create", output_name, errno, nullptr);
}

// A write that failed part-way: the file is cut back to its whole blocks before the report.
[[noreturn]] void FailWrite(int error, const char* reason) {
  int ignored = ftruncate(output_descriptor, output_length);
  (void)ignored;
  FailIo("write", output_name, error, reason);
}

// Hands the whole block to the system at once, so that it is in the file even if the reader is
// killed afterwards.
void WriteBlock(int length) {
  int written = 0;
  while (written < length) {
    ssize_t n =
        write(output_descriptor, block + written, static_cast<std::size_t>(length - written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWrite(errno, nullptr);
    if (n == 0) FailWrite(0, "nothing could be written");
    written += static_cast<int>(n);
  }
  output_length += length;
}

}  // namespace

void WriteSubsectionToFile(std::int16_t& open_flag, const Byte* name, const Byte* centring_blanks,
                           const Byte* title, const TextLine* lines, std::int16_t line_count) {
  if (open_flag == 0) {
    open_flag = 1;
    CreateOutputFile(name);
  }
  int length = 0;

  // The heading: L is one past the title's last non-blank, n blanks centre it on 80 columns.
  int heading = FindNotChar(title, kBlank, kLineWidth, 1, -1) + 1;
  int centring = (kPageWidth - heading) / 2 + 1;
  Append(length, centring_blanks, centring);
  if (heading <= kLineWidth) {
    Append(length, title, heading);
  } else {
    // A title that fills all 78 positions: its characters and then the one blank that every
    // heading ends with.
    Append(length, title, kLineWidth);
    block[length++] = kBlank;
  }
  AppendLineEnd(length);
  AppendLineEnd(length);

  for (int line = 1; line <= line_count; ++line) {
    Append(length, lines[line], FindNotChar(lines[line], kBlank, kLineWidth, 1, -1));
    AppendLineEnd(length);
  }
  block[length++] = kFormFeed;
  AppendLineEnd(length);
  WriteBlock(length);
}
