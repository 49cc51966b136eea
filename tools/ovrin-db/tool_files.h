// File input and output for ovrin-db: sources read whole and bounded, databases opened to be
// read in place, and outputs that replace their target only when they are complete.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// An output being written: a new file beside its target, which takes the target's place only
// when complete, so that a reader of the old file keeps the old file and a failure, a signal or
// a kill leaves the target as it was and nothing beside it. An existing target keeps its
// permissions; a new one gets 0666 less the umask. A symbolic link is followed to the file it
// names; a device or FIFO is written as it is.
struct OutputFile {
  int fd = -1;
  bool special = false;   // a device or FIFO
  bool unnamed = false;   // made without a name (Linux's O_TMPFILE), linked in when complete
  std::string target;     // the file replaced
  std::string temporary;  // the new file's name beside the target, while it has one
};

// Starts output to path. On failure returns false with the reason.
bool OpenOutputFile(const std::string& path, OutputFile& file, std::string& reason);

// The same with the new file made under a name of its own beside the target (".NAME.XXXXXX"),
// the way where the file system makes no file without a name; the ending signals (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT) remove it before the process ends.
bool OpenNamedOutputFile(const std::string& path, OutputFile& file, std::string& reason);

// Appends bytes to the output. On failure returns false with the reason.
bool WriteOutputFile(OutputFile& file, const char* bytes, std::size_t count, std::string& reason);

// Syncs the new file and puts it in the target's place. On failure (the new file then removed)
// returns false with the reason.
bool FinishOutputFile(OutputFile& file, std::string& reason);

// Gives the output up: the new file is removed, the target stays as it was.
void AbandonOutputFile(OutputFile& file);

// Writes bytes as the whole file through an OutputFile. On failure returns false with the
// reason.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& reason);

// Whether both paths name one existing file (the same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

// What an output does with a symbolic link at its name: writes the file it names (an output the
// user named), or replaces the link (a name of the tool's own in a directory it fills).
enum class LinkAtOutput { kFollowed, kReplaced };

// Whether writing output would write over input: both are one existing file (the same device
// and inode; on Windows the same volume and file index), a link at the output's name taken as
// links says. "-" is the file standard output writes as the output, the file standard input
// reads as the input; a terminal, a pipe or a device there is no file.
bool WritesOver(const std::string& output, LinkAtOutput links, const std::string& input);

// Files written together into one directory under names of the tool's own there, each whole
// or not at all: a link, a device or a FIFO at such a name is replaced, never followed or
// written into. The new files have no names while they are written; every kBatchFiles of them,
// and at the end, one sync puts their bytes on the disk, after which each takes its name in one
// rename, and the end syncs the directory once. So a crash or a kill at any moment leaves under
// each name the old file or the whole new one, never a part.
struct OutputBatch {
  std::string directory;         // with its trailing separator
  std::vector<OutputFile> held;  // complete, on the disk at the next sync, not yet named
  int syncs = 0;                 // the sync calls made, for the benchmark
};

// The files a batch holds at most before it syncs them and gives them their names.
inline constexpr int kBatchFiles = 256;

// Starts a batch of files into directory (which exists).
void StartOutputBatch(const std::string& directory, OutputBatch& batch);

// Writes bytes as the whole file name of the batch's directory. On failure returns false with
// the reason; the files held are then given up, those named before stay.
bool AddBatchFile(OutputBatch& batch, const std::string& name, const std::string& bytes,
                  std::string& reason);

// Gives every file held its name and syncs the directory. On failure returns false with the
// reason.
bool FinishOutputBatch(OutputBatch& batch, std::string& reason);

// Gives up the files held: their names keep what they had.
void AbandonOutputBatch(OutputBatch& batch);
