#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/memory_platform.h"

namespace {

std::string MakeScratchDirectory() {
  // In memory where that can be had: a fuzz run writes a file for every input.
  std::filesystem::path parent = std::filesystem::is_directory("/dev/shm")
                                     ? "/dev/shm"
                                     : std::filesystem::temp_directory_path();
  std::string pattern = (parent / "ovrin-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("ovrin fuzz: mkdtemp");
    std::abort();
  }
  return pattern;
}

// Made on first use, removed at exit.
const std::string& ScratchDirectory() {
  static const std::string directory = MakeScratchDirectory();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return directory;
}

void Fail(const char* rule) {
  std::fprintf(stderr, "ovrin fuzz: decoded subsection breaks a rule: %s\n", rule);
  std::abort();
}

}  // namespace

void OpenScratchDatabase(const std::uint8_t* data, std::size_t size) {
  static const std::string file = ScratchDirectory() + "/database";
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror("ovrin fuzz: open");
    std::abort();
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror("ovrin fuzz: write");
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  ResetMemoryPlatform();
  std::int16_t status = 0;
  OpenDatabaseFile(file.c_str(), status);
  if (status != 0) {
    std::perror("ovrin fuzz: open the database");
    std::abort();
  }
}

void CheckDecoded(const TextBuffer& text, const LinkTable& links) {
  if (text.count < 0 || text.count > kMaxLines) Fail("line count outside 0..218");
  if (links.count < 0 || links.count > kMaxLinks) Fail("link count outside 0..256");
  for (int k = 1; k <= links.count; ++k) {
    const LinkEntry& link = links.entries[k];
    if (link.line < 1 || link.line > text.count) Fail("a reference on a line that does not exist");
    // A chain may start past column 78 (after a full line, or moved by centring): whoever
    // shows or searches it clips it to the line.
    if (link.column < 1) Fail("a reference left of its line");
    if (link.length < 0) Fail("a negative chain length");
    if (k > 1) {
      const LinkEntry& before = links.entries[k - 1];
      if (link.line < before.line || (link.line == before.line && link.column < before.column))
        Fail("references out of line and column order");
    }
  }
}
