// The command line: which argv gives which action, settings and file; and the start-up on a
// database named there, which refuses a file before anything is shown.
#include "control/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/command_loop.h"
#include "control/startup.h"
#include "reliability/hostile_databases.h"
#include "support/memory_platform.h"
#include "support/scenario.h"
#include "support/scratch_directory.h"

namespace {

#ifdef _WIN32
// Windows refuses a name past its path limit as a missing file.
constexpr char kLongNameReason[] = "No such file or directory";
// Names in UTF-8, as the reader takes them there, with letters outside the ANSI code page.
constexpr char kOddName[] = "odd name \xD1\x91.db";
constexpr char kCutName[] = "cut \xD0\xB6.db";
#else
constexpr char kLongNameReason[] = "File name too long";
// Any bytes in the name: a newline, a byte that is no UTF-8.
constexpr char kOddName[] = "odd\nname\xFF.db";
constexpr char kCutName[] = "cut\n\xFE.db";
#endif

struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  CommandLineAction action;
  int file;   // index into arguments of the FILE, -1 for none
  int topic;  // index into arguments of the TOPIC, -1 for none (-2: the word --at=TOPIC)
  MouseUse mouse;
  bool theme_colours;
};

using A = CommandLineAction;
constexpr MouseUse kAuto = MouseUse::kAuto;
constexpr MouseUse kOn = MouseUse::kOn;
constexpr MouseUse kOff = MouseUse::kOff;

const ParseCase kParseCases[] = {
    {"Nothing", {}, A::kRead, -1, -1, kAuto, false},
    {"File", {"help.db"}, A::kRead, 0, -1, kAuto, false},
    {"NoMouse", {"--no-mouse"}, A::kRead, -1, -1, kOff, false},
    {"Mouse", {"--mouse"}, A::kRead, -1, -1, kOn, false},
    {"TheLastMouseOptionHolds", {"--mouse", "--no-mouse"}, A::kRead, -1, -1, kOff, false},
    {"ThemeColours", {"--theme-colours"}, A::kRead, -1, -1, kAuto, true},
    {"BothAndFile", {"--no-mouse", "--theme-colours", "x.db"}, A::kRead, 2, -1, kOff, true},
    {"OptionAfterFile", {"x.db", "--no-mouse"}, A::kRead, 0, -1, kOff, false},
    {"DashDashThenHelpAsFile", {"--", "--help"}, A::kRead, 1, -1, kAuto, false},
    {"DashDashThenOptionAsFile", {"--no-mouse", "--", "--no-mouse"}, A::kRead, 2, -1, kOff, false},
    {"SingleDashIsAFile", {"-"}, A::kRead, 0, -1, kAuto, false},
    {"EmptyFileName", {""}, A::kRead, 0, -1, kAuto, false},
    {"Help", {"--help"}, A::kHelp, -1, -1, kAuto, false},
    {"Version", {"--version"}, A::kVersion, -1, -1, kAuto, false},
    {"HelpBeforeVersion", {"--version", "--help"}, A::kHelp, -1, -1, kAuto, false},
    {"VersionWithFile", {"--version", "x.db"}, A::kVersion, 1, -1, kAuto, false},
    {"UniquePrefix", {"--vers"}, A::kVersion, -1, -1, kAuto, false},
    {"Unknown", {"--colour"}, A::kUsageError, -1, -1, kAuto, false},
    {"UnknownShort", {"-h"}, A::kUsageError, -1, -1, kAuto, false},
    {"DashDashAlone", {"--"}, A::kRead, -1, -1, kAuto, false},
    {"StrayArgument", {"--help=yes"}, A::kUsageError, -1, -1, kAuto, false},
    {"StrayArgumentOfSetting", {"--no-mouse=1"}, A::kUsageError, -1, -1, kAuto, false},
    {"FileAndTopic", {"a.db", "b"}, A::kRead, 0, 1, kAuto, false},
    {"TopicAfterDashDash", {"--", "a", "--help"}, A::kRead, 1, 2, kAuto, false},
    {"At", {"--at", "12"}, A::kRead, -1, 1, kAuto, false},
    {"AtJoined", {"--at=Команда prune"}, A::kRead, -1, -2, kAuto, false},
    {"AtWithFile", {"--at", "x", "a.db"}, A::kRead, 2, 1, kAuto, false},
    {"AtAfterFile", {"a.db", "--at", "x"}, A::kRead, 0, 2, kAuto, false},
    {"AtEmpty", {"--at", ""}, A::kRead, -1, 1, kAuto, false},
    {"AtWithoutTopic", {"--at"}, A::kUsageError, -1, -1, kAuto, false},
    {"AtTwice", {"--at", "x", "a.db", "y"}, A::kUsageError, -1, -1, kAuto, false},
    {"ThirdOperand", {"a.db", "b", "c"}, A::kUsageError, 0, -1, kAuto, false},
    {"ThirdOperandBeatsHelp", {"--help", "a", "b", "c"}, A::kUsageError, 1, -1, kAuto, false},
    {"ThirdOperandAfterDashDash", {"--", "a", "b", "--help"}, A::kUsageError, 1, -1, kAuto, false},
    {"UnknownBeatsHelp", {"--help", "--bogus"}, A::kUsageError, -1, -1, kAuto, false},
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesItsActionSettingsAndFile) {
  const ParseCase& c = GetParam();
  // Parsed twice over fresh copies: a second parse must not see the first one's state.
  for (int round = 1; round <= 2; ++round) {
    std::vector<std::string> words = {"ovrin"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    std::vector<char*> given = argv;  // getopt may permute argv, not the strings
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << round;
    EXPECT_EQ(line.settings.mouse, c.mouse);
    EXPECT_EQ(line.settings.theme_colours, c.theme_colours);
    if (c.action == A::kUsageError) continue;  // the file does not matter
    // The very string of argv: a copy could cut a long name.
    EXPECT_EQ(line.file, c.file < 0 ? nullptr : given[c.file + 1]);
    if (c.topic == -2) {
      EXPECT_EQ(line.topic, given[1] + std::strlen("--at="));  // the word's part after '='
    } else {
      EXPECT_EQ(line.topic, c.topic < 0 ? nullptr : given[c.topic + 1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           return std::string(info.param.name);
                         });

// The options of the places between runs, of following FILE, and the titles' list for the
// completion.
TEST(ParseCommandLine, ResumeNoStateNoReloadAndTheTitles) {
  struct StateCase {
    std::vector<std::string> arguments;
    CommandLineAction action;
    bool resume;
    bool no_state;
    bool no_reload;
  };
  const StateCase cases[] = {
      {{}, A::kRead, false, false, false},
      {{"--resume"}, A::kRead, true, false, false},
      {{"--resume", "x.db"}, A::kRead, true, false, false},
      {{"--no-state", "--resume"}, A::kRead, true, true, false},
      {{"--resume=yes"}, A::kUsageError, false, false, false},
      {{"x.db", "--no-reload"}, A::kRead, false, false, true},
      {{"--no-reload=yes", "x.db"}, A::kUsageError, false, false, false},
      {{"--list-titles", "x.db"}, A::kListTitles, false, false, false},
      {{"--help", "--list-titles"}, A::kHelp, false, false, false},
  };
  for (const StateCase& c : cases) {
    std::vector<std::string> words = {"ovrin"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << words.size();
    if (c.action != A::kRead) continue;
    EXPECT_EQ(line.resume, c.resume);
    EXPECT_EQ(line.no_state, c.no_state);
    EXPECT_EQ(line.no_reload, c.no_reload);
  }
}

// --- The start-up on a named file ---------------------------------------------------------------

// The reader on file with no key: -1 when it came to wait for the first key, else its status.
int StartOn(ProgramState& state, const std::string& file) {
  try {
    StartUp(state, file.c_str());
    CommandLoop(state);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const KeysExhausted&) {
    return -1;
  }
}

bool NothingShown() {
  static const Byte kHostCells[kScreenBytes] = {};
  return std::memcmp(memory.cells, kHostCells, kScreenBytes) == 0 && memory.waits == 0 &&
         memory.tones == 0 && memory.key_reads == 0 && memory.console_output.empty();
}

class NamedDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetReader();
    memory.program_path = "";  // no default database could be found either
    state = std::make_unique<ProgramState>();
  }
  ScratchDirectory directory;
  std::unique_ptr<ProgramState> state;
};

std::string Record(int count) {
  return std::string(static_cast<std::size_t>(count) * 2048, '\0');
}

struct ShapeCase {
  const char* name;
  std::string bytes;
  bool refused;
  bool text = false;  // refused with the hint for a source
};

// Files at the edges of what the reader can start on.
std::vector<ShapeCase> ShapeCases() {
  const std::string sound = SoundDatabaseFile();
  // Subsection 1's stream begins at the end of record 1, that is in record 2.
  std::string stream = sound.substr(static_cast<std::size_t>(StreamOffset(
      static_cast<unsigned char>(sound[94]) | static_cast<unsigned char>(sound[95]) << 8,
      static_cast<unsigned char>(sound[96]) | static_cast<unsigned char>(sound[97]) << 8)));
  std::string at_end = WithWord(WithWord(sound.substr(0, 2048), 94, 1), 96, 2048);
  at_end += stream;
  at_end.resize((at_end.size() + 2047) / 2048 * 2048, '\0');
  std::string at_end_cut = WithWord(WithWord(sound.substr(0, 2048), 94, 1), 96, 2048);
  // A directory of 600 entries runs into record 2, which must be there.
  std::string long_directory = WithWord(sound, 66, 600);
  return {
      {"Sound", sound, false},
      {"StreamAtTheRecordEnd", at_end, false},
      {"StreamAtTheEndOfTheLastRecord", at_end_cut, true},
      {"DirectoryIntoRecordTwo", long_directory + Record(1), false},
      {"DirectoryPastTheEnd", long_directory.substr(0, 2048), true},
      {"OneByteShort", sound.substr(0, sound.size() - 1), true},
      {"CountZero", WithWord(sound, 66, 0), true},
      {"FirstRecordZero", WithWord(sound, 94, 0), true},
      {"FirstRecordNegative", WithWord(sound, 94, -1), true},
      {"PositionNegative", WithWord(sound, 96, -1), true},
      {"PositionPastTheRecord", WithWord(sound, 96, 2049), true},
      {"Empty", "", true},
      {"Text", "not a database at all\n", true, true},
      {"CyrillicText", "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82\r\n\t@section main\n", true, true},
      {"TextCutInACharacter", std::string(511, 'a') + "\xD0\xA2", true, true},
      {"TextWithANul", std::string("text\0more\n", 10), true},
      {"Latin1Text", "caf\xE9\n", true},
  };
}

TEST_F(NamedDatabaseTest, RefusesExactlyTheFilesTheStartCannotShow) {
  for (const ShapeCase& c : ShapeCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string name = directory.Write(std::string(c.name) + ".db", c.bytes);
    const int status = StartOn(*state, name);
    if (c.refused) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(memory.error_output,
                "ovrin: open " + name + ": not a help database" +
                    (c.text ? " (is it a source? build it with ovrin-db build)" : ""));
      EXPECT_TRUE(NothingShown());
    } else {
      EXPECT_EQ(status, -1) << memory.error_output;
      EXPECT_GT(state->text.count, 0);
    }
  }
}

// Whatever the named start refuses, the default start fails on at once; whatever it takes, it
// runs as the default start does.
TEST_F(NamedDatabaseTest, RefusesNothingTheDefaultStartShows) {
  int refused = 0;
  for (const HostileDatabase& database : HostileDatabases()) {
    SCOPED_TRACE(database.name);
    SetUp();
    const std::string name = directory.Write("zor.#h#", database.bytes);
    memory.program_path = directory.path + "ovrin";
    const int by_default = RunReader(*state);
    const std::string default_error = memory.error_output;
    SetUp();
    const int named = StartOn(*state, name);
    if (memory.error_output.rfind("ovrin: open ", 0) == 0) {
      ++refused;
      EXPECT_EQ(named, 1);
      EXPECT_EQ(by_default, 1) << "refused, but the reader shows it";
      EXPECT_EQ(default_error.rfind("ovrin: read ", 0), 0u) << default_error;
    } else {
      EXPECT_EQ(named, by_default);
      EXPECT_EQ(memory.error_output, default_error);
    }
  }
  EXPECT_GE(refused, 6);  // the empty, short, count and first-entry cases at least
}

TEST_F(NamedDatabaseTest, OpenFailuresNameTheFileAndTheReason) {
  ASSERT_TRUE(std::filesystem::create_directory(directory.path + "folder"));
  const std::string long_name = directory.path + std::string(5000, 'n');
  struct OpenCase {
    std::string name;
    std::string reason;
  };
  std::vector<OpenCase> cases = {
      {directory.path + "missing", "No such file or directory"},
      {directory.path + "what?.db", "No such file or directory"},  // no name at all on Windows
      {directory.path + "folder", "Is a directory"},
      {kNullDevice, "not a regular file"},
      {long_name, "File name too long"},
      {long_name.substr(0, 4100), kLongNameReason},
      {"", "No such file or directory"},
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo((directory.path + "fifo").c_str(), 0600), 0);
  cases.push_back({directory.path + "fifo", "not a regular file"});
#endif
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name.size());
    SetUp();
    EXPECT_EQ(StartOn(*state, c.name), 1);
    EXPECT_EQ(memory.error_output, "ovrin: open " + c.name + ": " + c.reason);
    EXPECT_TRUE(NothingShown());
  }
}

TEST_F(NamedDatabaseTest, ReadsTheFileAndLaterFailuresNameItAsGiven) {
  const std::string sound = SoundDatabaseFile();
  const std::string name = directory.Write(kOddName, sound);
  PressKey(key::F(10));
  EXPECT_EQ(StartOn(*state, name), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(state->title_field + 1), 7), "Hostile");

  // A stream that runs off the end of the file: found only while decoding.
  SetUp();
  std::string cut;
  for (const HostileDatabase& database : HostileDatabases()) {
    if (std::strcmp(database.name, "stream-without-end") == 0) cut = database.bytes;
  }
  ASSERT_FALSE(cut.empty());
  const std::string cut_name = directory.Write(kCutName, cut);
  EXPECT_EQ(StartOn(*state, cut_name), 1);
  EXPECT_EQ(memory.error_output.rfind("ovrin: read " + cut_name + ": ", 0), 0u)
      << memory.error_output;
}

TEST_F(NamedDatabaseTest, WithoutANameTheDefaultDatabaseAndItsBoxStay) {
  EXPECT_EQ(RunReader(*state), 7);  // the box, then the end
  EXPECT_EQ(memory.tones, 2);
  EXPECT_EQ(memory.error_output, "");
  EXPECT_EQ(memory.console_output, "Return code 007\r\n");
}

}  // namespace
