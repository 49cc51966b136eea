// File input and output for ovrin-db: sources read whole and bounded, databases opened to be
// read in place, and outputs that replace their target only when they are complete.
#pragma once

#include <string>

// The longest source read; anything longer is not a help source.
inline constexpr long kMaxSourceBytes = 64L * 1024 * 1024;

// Reads a whole source file into bytes ("-" is standard input). A directory, a device, or a
// file of more than kMaxSourceBytes is refused at once. On failure returns false with the
// reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);

// Opens a database for reading in place: only a regular file (a device or a FIFO never ends),
// standard input ("-") too when it is one. Returns the descriptor and the file's size, or -1
// with the reason.
int OpenDatabaseInput(const std::string& path, long& size, std::string& reason);

// Writes bytes as the whole file: into a new file beside the target, synced, then renamed over
// it, so that a reader of the old file keeps the old file and a failure leaves the target as it
// was. An existing target keeps its permissions; a new one gets 0666 less the umask. A symbolic
// link is followed to the file it names; a device or FIFO is written as it is. On failure
// returns false with the reason.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& reason);

// Whether both paths name one existing file (the same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);
