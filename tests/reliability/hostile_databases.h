// Help databases that anyone could write to break the reader, each with what the reader must do
// with it: end with the I/O error report and status 1, or show what fits and keep working.
// Run both in-process (hostile_database_test) and through the real reader in tmux
// (hostile_e2e_test).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Outcome {
  kReadFails,     // "ovrin: read <file>: <reason>" on standard error, status 1
  kKeepsWorking,  // the keys act, F10 then ends it with status 7
  kEither,        // random damage: one of the two, never anything else
};

// One key, as tmux names it and as the PC reports it.
struct HostileKey {
  const char* tmux;
  std::uint16_t code;
};

struct HostileDatabase {
  const char* name;
  std::string bytes;  // the whole zor.#h#
  Outcome outcome;
  std::vector<HostileKey> keys;  // pressed once the reader shows its first subsection
};

// A small sound database: subsection 1 ("Menu", title "Hostile") with a reference "Topic two"
// to subsection 2 and one "Nothing" to 0; subsection 2 ("Two") refers back.
std::string SoundDatabaseFile();

// file with the 16-bit value written at offset, least significant byte first.
std::string WithWord(std::string file, std::size_t offset, int value);

// Every case, in a fixed order; the randomly damaged files come from fixed seeds.
std::vector<HostileDatabase> HostileDatabases();

// A case's name as a test name: '-' becomes '_'.
std::string HostileTestName(const testing::TestParamInfo<HostileDatabase>& info);
