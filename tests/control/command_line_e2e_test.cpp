// The real reader's command line: --help, --version and usage errors with no terminal at all, a
// named database in tmux, and the open errors, which come before the terminal is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "display/cp866.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const char* kMarker = "marker-before-start";
const char* kFixtureTitle = "Проверка чтения";  // not the sample's title beside the reader

struct Outcome {
  int status;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
};

// Runs the reader directly in a session of its own, so with no controlling terminal, standard
// input /dev/null, TERM unset or as given; the output captured in files of scratch, or standard
// output sent to the file given.
Outcome RunWithoutTerminal(const ScratchDirectory& scratch,
                           const std::vector<std::string>& arguments, const char* term = nullptr,
                           const std::string& output = "") {
  const std::string out = output.empty() ? scratch.path + "run.out" : output;
  const std::string err = scratch.path + "run.err";
  std::vector<std::string> words = {OVRIN_READER};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int in = open("/dev/null", O_RDONLY);
    int o = output.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                           : open(out.c_str(), O_WRONLY);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || chdir(scratch.path.c_str()) != 0) _exit(120);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (term == nullptr) {
      unsetenv("TERM");
    } else {
      setenv("TERM", term, 1);
    }
    execv(argv[0], argv.data());
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output.empty()) run.out = FileBytes(out);
  run.err = FileBytes(err);
  return run;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = scratch_.path + "work/";
    fs::create_directories(work_);
    database_ = scratch_.path + "databases/help.db";
    fs::create_directories(scratch_.path + "databases");
    Compile(database_);
  }

  static void Compile(const std::string& path) {
    std::string command =
        std::string(OVRIN_DB_TOOL) + " build " + OVRIN_E2E_FIXTURE + " -o '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The reader in tmux from the work directory, between a marker and its exit status:
  // <arguments> is shell words, standard error goes to work/err.
  std::unique_ptr<TmuxSession> Start(const std::string& arguments) {
    TmuxOptions options;
    options.command = std::string("echo ") + kMarker + "; " + OVRIN_READER + " " + arguments +
                      " 2>err; echo \"status $?\"";
    options.directory = work_;
    return std::make_unique<TmuxSession>(options);
  }

  // The reader showed the fixture database, and F10 ends it with status 7 and its message.
  void ExpectReadsTheFixture(const std::string& arguments) {
    SCOPED_TRACE(arguments);
    auto session = Start(arguments);
    ASSERT_TRUE(session->WaitForText("Главное меню")) << session->Capture();
    ASSERT_TRUE(session->WaitForText(kFixtureTitle)) << session->Capture();
    session->SendKeys({"F10"});
    ASSERT_TRUE(session->WaitForText("status 7")) << session->Capture();
    EXPECT_NE(session->Capture().find("Return code 007"), std::string::npos);
    EXPECT_EQ(session->Format("#{alternate_on}"), "0");
    EXPECT_EQ(FileBytes(work_ + "err"), "");
  }

  ScratchDirectory scratch_;
  std::string work_;
  std::string database_;
};

TEST_F(CommandLineTest, HelpAndVersionNeedNoTerminal) {
  const std::regex version(R"(ovrin 1\.2 \(build [-+._0-9A-Za-z]+\)\n)");
  for (const char* term : {static_cast<const char*>(nullptr), "dumb", "xterm-256color"}) {
    SCOPED_TRACE(term == nullptr ? "TERM unset" : term);
    Outcome help = RunWithoutTerminal(scratch_, {"--help"}, term);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: ovrin [OPTION]... [FILE [TOPIC]]\n", 0), 0u) << help.out;
    for (const char* part : {"--help", "--version", "--no-mouse", "--theme-colours", "--at TOPIC",
                             "Shift+drag", "F10", "Exit status", "Return code 007"}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    Outcome shown = RunWithoutTerminal(scratch_, {"--version"}, term);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_TRUE(std::regex_match(shown.out, version)) << shown.out;
  }
}

TEST_F(CommandLineTest, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    Outcome run = RunWithoutTerminal(scratch_, {option}, nullptr, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ovrin: write standard output: No space left on device\n");
  }
}

TEST_F(CommandLineTest, AWrongCommandLineIsAUsageErrorWithStatus2) {
  struct UsageCase {
    std::vector<std::string> arguments;
    std::string says;  // the first line, under the program's name whatever argv[0] is
  };
  const UsageCase cases[] = {
      {{"--bogus"}, "ovrin: unrecognized option '--bogus'\n"},
      {{"-x"}, "ovrin: invalid option -- 'x'\n"},
      // The user's words are quoted back escaped: they cannot set the title or clear the screen.
      {{"--\x1B]0;PWN\x07"}, "ovrin: unrecognized option '--\\x1B]0;PWN\\x07'\n"},
      {{"-\x1B"}, "ovrin: invalid option -- '\\x1B'\n"},
      {{"--help=yes"}, "ovrin: option '--help=yes' doesn't allow an argument\n"},
      {{"--no-mouse=no"}, "ovrin: option '--no-mouse=no' doesn't allow an argument\n"},
      {{"--at"}, "ovrin: option '--at' requires an argument\n"},
      {{"a.db", "b", "c"}, "ovrin: more than FILE and TOPIC\n"},
      {{"--help", "a", "b", "c"}, "ovrin: more than FILE and TOPIC\n"},
      {{"--", "a", "b", "--help"}, "ovrin: more than FILE and TOPIC\n"},
      {{"--at", "x", "a.db", "y"}, "ovrin: TOPIC given twice, with --at and after FILE\n"},
  };
  for (const UsageCase& c : cases) {
    const std::vector<std::string>& arguments = c.arguments;
    SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
    Outcome run = RunWithoutTerminal(scratch_, arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.says +
                           "Usage: ovrin [OPTION]... [FILE [TOPIC]]\n"
                           "Try 'ovrin --help' for more information.\n");
  }
}

// Every open error, with no terminal: had the reader gone near it, it would have said "open
// terminal" instead.
TEST_F(CommandLineTest, OpenErrorsComeBeforeTheTerminal) {
  ASSERT_EQ(mkfifo((scratch_.path + "fifo").c_str(), 0600), 0);
  fs::create_directories(scratch_.path + "folder");
  std::ofstream(scratch_.path + "notes.txt") << "plain text, no database\n";
  // A relative name of 4200 characters that goes nowhere.
  std::string long_name;
  while (long_name.size() < 4200)
    long_name += "folder/../";
  long_name += "help.db";
  struct OpenCase {
    std::string name;
    std::string reason;
    std::string shown = "";  // the name as the message shows it, when not as it is
  };
  const OpenCase cases[] = {
      {"missing.db", "No such file or directory"},
      {"folder", "Is a directory"},
      {"fifo", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {"notes.txt", "not a help database (is it a source? build it with ovrin-db build)"},
      {long_name, "File name too long"},
      {"\x1B]0;PWN\x07\x1B[2Jx.db", "No such file or directory", "\\x1B]0;PWN\\x07\\x1B[2Jx.db"},
      {"\xC2\x9B"
       "2Jx\xE2\x80\xAE.db",
       "No such file or directory", "\\x9B2Jx\\u{202E}.db"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    Outcome run = RunWithoutTerminal(scratch_, {c.name});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ovrin: open " + (c.shown.empty() ? c.name : c.shown) + ": " + c.reason + "\n");
    EXPECT_EQ(run.out, "");
  }
  // Binary junk is no database; only what looks like a text is taken for a source.
  std::ofstream(scratch_.path + "junk.db", std::ios::binary) << std::string(
      "\x7F"
      "ELF\x02\x01\0\0",
      8);
  Outcome junk = RunWithoutTerminal(scratch_, {"junk.db"});
  EXPECT_EQ(junk.err, "ovrin: open junk.db: not a help database\n");
  // A TOPIC that names nothing, before the terminal too.
  Outcome nowhere = RunWithoutTerminal(scratch_, {database_, "9999"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err,
            "ovrin: open " + database_ + ": no subsection has the number or the title \"9999\"\n");
  // A good database is taken, and then the missing terminal is what stops the reader.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{database_}, {database_, "1"}}) {
    Outcome good = RunWithoutTerminal(scratch_, arguments);
    EXPECT_EQ(good.status, 1);
    EXPECT_EQ(good.err.rfind("ovrin: open terminal: ", 0), 0u) << good.err;
  }
}

TEST_F(CommandLineTest, OpenErrorsInATerminalLeaveItAlone) {
  fs::create_directories(work_ + "folder");
  for (const char* name : {"missing.db", "folder"}) {
    SCOPED_TRACE(name);
    auto session = Start(name);
    ASSERT_TRUE(session->WaitForText("status 1")) << session->Capture();
    EXPECT_EQ(session->Format("#{alternate_on}"), "0");
    std::string screen = session->Capture();
    EXPECT_NE(screen.find(kMarker), std::string::npos) << screen;
    EXPECT_EQ(FileBytes(work_ + "err").rfind("ovrin: open " + std::string(name) + ": ", 0), 0u);
  }
}

TEST_F(CommandLineTest, ReadsTheFileNamedRelativeOrAbsolute) {
  ExpectReadsTheFixture("../databases/help.db");
  ExpectReadsTheFixture("'" + database_ + "'");
  ExpectReadsTheFixture("--no-mouse --theme-colours ../databases/help.db");
}

TEST_F(CommandLineTest, ReadsAFileOfAnyName) {
  // Made by the pane's shell with printf, so that the bytes pass no quoting of ours.
  fs::copy_file(database_, work_ + "odd\nname\xFF.db");
  fs::copy_file(database_, work_ + "--help");
  ExpectReadsTheFixture("\"$(printf 'odd\\nname\\377.db')\"");
  ExpectReadsTheFixture("-- --help");
}

TEST_F(CommandLineTest, F2F6AndF9WorkWithANamedFile) {
  auto session = Start("../databases/help.db");
  ASSERT_TRUE(session->WaitForText("Главное меню")) << session->Capture();
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
  session->SendKeys({"F2"});
  session->SendKeys({"F6"});
  ASSERT_TRUE(session->WaitForText(kMarker)) << session->Capture();
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
  session->SendKeys({"F9"});
  ASSERT_TRUE(session->WaitForText("DOS> ")) << session->Capture();
  session->SendText("echo hi > f");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
  session->SendKeys({"F10"});
  ASSERT_TRUE(session->WaitForText("status 7")) << session->Capture();
  EXPECT_EQ(FileBytes(work_ + "f"), "hi\n");
  // In the reader's working directory, not beside the database.
  const std::string saved = FileBytes(work_ + "vatrek.txt");
  EXPECT_NE(saved.find(Cp866FromUtf8("Текст первого раздела.") + "\r\n"), std::string::npos)
      << saved;
  EXPECT_FALSE(fs::exists(scratch_.path + "databases/vatrek.txt"));
}

}  // namespace
