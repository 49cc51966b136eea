// The Debian package as a user gets it: made by cpack from the build tree, unpacked with
// dpkg-deb, and its programs run from the unpacked tree.
#include <stdio.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "support/scratch_directory.h"
#include "support/test_bytes.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status = -1;  // the exit status; -1 when the command did not exit
  std::string out;  // standard output and standard error
};

CommandRun Shell(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, n);
  int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

bool ToolPresent(const char* path) {
  return path[0] != '\0' && fs::exists(path);
}

// The package, made once for the whole program and unpacked into root.
struct Package {
  ScratchDirectory scratch;
  fs::path deb;
  fs::path root;
  std::string failure;  // why it could not be made; empty when it was
};

Package& MadePackage() {
  static std::unique_ptr<Package> package;
  if (package) return *package;
  package = std::make_unique<Package>();
  Package& p = *package;
  const fs::path out = fs::path(p.scratch.path) / "out";
  CommandRun made =
      Shell(std::string("cd ") + Quote(OVRIN_BUILD_DIR) + " && " + Quote(OVRIN_CPACK) +
            " -G DEB --config CPackConfig.cmake -B " + Quote(out));
  if (made.status != 0) {
    p.failure = "cpack failed:\n" + made.out;
    return p;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") p.deb = entry.path();
  }
  if (p.deb.empty()) {
    p.failure = "cpack made no .deb:\n" + made.out;
    return p;
  }
  p.root = fs::path(p.scratch.path) / "root";
  CommandRun unpacked =
      Shell(std::string(OVRIN_DPKG_DEB) + " -x " + Quote(p.deb) + " " + Quote(p.root));
  if (unpacked.status != 0) p.failure = "dpkg-deb -x failed:\n" + unpacked.out;
  return p;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolPresent(OVRIN_CPACK)) GTEST_SKIP() << "no cpack";
    if (!ToolPresent(OVRIN_DPKG_DEB)) GTEST_SKIP() << "no dpkg-deb";
    if (!ToolPresent(OVRIN_DPKG_SHLIBDEPS)) GTEST_SKIP() << "no dpkg-shlibdeps (dpkg-dev)";
    package_ = &MadePackage();
    ASSERT_EQ(package_->failure, "");
    usr_ = package_->root / "usr";
  }

  std::string Field(const std::string& name) {
    CommandRun run =
        Shell(std::string(OVRIN_DPKG_DEB) + " -f " + Quote(package_->deb) + " " + name);
    EXPECT_EQ(run.status, 0) << run.out;
    while (!run.out.empty() && run.out.back() == '\n')
      run.out.pop_back();
    return run.out;
  }

  Package* package_ = nullptr;
  fs::path usr_;
};

TEST_F(PackageTest, NamedAndDescribedForDebian) {
  CommandRun arch = Shell("dpkg --print-architecture");
  ASSERT_EQ(arch.status, 0) << arch.out;
  while (!arch.out.empty() && arch.out.back() == '\n')
    arch.out.pop_back();
  EXPECT_EQ(package_->deb.filename().string(),
            std::string("ovrin_") + OVRIN_VERSION + "_" + arch.out + ".deb");
  EXPECT_EQ(Field("Package"), "ovrin");
  EXPECT_EQ(Field("Version"), OVRIN_VERSION);
  EXPECT_EQ(Field("Architecture"), arch.out);
  EXPECT_NE(Field("Maintainer"), "");
  EXPECT_NE(Field("Section"), "");
  EXPECT_NE(Field("Description").find('\n'), std::string::npos) << "no long description";
}

// dpkg-shlibdeps found them: libc for both programs; curses is inside the reader, so no
// curses library may be asked for.
TEST_F(PackageTest, DependenciesComputed) {
  const std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6 (>="), std::string::npos) << depends;
  for (const char* library : {"ncurses", "tinfo"}) {
    EXPECT_EQ(depends.find(library), std::string::npos) << depends;
  }
}

// The reader beside its database, reached through a relative link in bin, so that it finds the
// database wherever the tree lies.
TEST_F(PackageTest, ReaderBesideItsDatabaseWithRelativeLink) {
  const fs::path link = usr_ / "bin/ovrin";
  ASSERT_TRUE(fs::is_symlink(link));
  ASSERT_TRUE(fs::exists(link)) << "the link leads nowhere: " << fs::read_symlink(link);
  EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
  EXPECT_EQ(fs::canonical(link), fs::canonical(usr_ / "lib/ovrin/ovrin"));
  EXPECT_EQ(FileBytes(usr_ / "lib/ovrin/zor.#h#"),
            FileBytes(fs::path(OVRIN_BUILD_DIR) / "zor.#h#"));
  for (const char* program : {"lib/ovrin/ovrin", "bin/ovrin-db"}) {
    const fs::perms perms = fs::status(usr_ / program).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
  }
}

struct Shipped {
  const char* installed;  // under usr/
  const char* source;     // in the source tree, or with built in the build tree
  bool gzipped;
  bool built;
};

const Shipped kShipped[] = {
    {"share/man/man1/ovrin.1.gz", "man/ovrin.1", true, true},
    {"share/man/man1/ovrin-db.1.gz", "man/ovrin-db.1", true, true},
    {"share/man/man5/ovrin-source.5.gz", "man/ovrin-source.5", true, true},
    {"share/doc/ovrin/changelog.gz", "packaging/changelog", true, false},
    {"share/doc/ovrin/README.md", "README.md", false, false},
    {"share/doc/ovrin/source-format.md", "docs/source-format.md", false, false},
    {"share/doc/ovrin/terminal.md", "docs/terminal.md", false, false},
    {"share/doc/ovrin/copyright", "packaging/copyright", false, false},
    {"share/lintian/overrides/ovrin", "packaging/lintian-overrides", false, false},
    {"share/vim/vimfiles/ftdetect/ovrin.vim", "editors/vim/ftdetect/ovrin.vim", false, false},
    {"share/vim/vimfiles/ftplugin/ovrin.vim", "editors/vim/ftplugin/ovrin.vim", false, false},
    {"share/vim/vimfiles/syntax/ovrin.vim", "editors/vim/syntax/ovrin.vim", false, false},
    {"share/nvim/site/ftdetect/ovrin.vim", "editors/vim/ftdetect/ovrin.vim", false, false},
    {"share/nvim/site/ftplugin/ovrin.vim", "editors/vim/ftplugin/ovrin.vim", false, false},
    {"share/nvim/site/syntax/ovrin.vim", "editors/vim/syntax/ovrin.vim", false, false},
    {"share/ovrin/ovrin.tmLanguage.json", "editors/textmate/ovrin.tmLanguage.json", false, false},
    {"share/ovrin/vscode/package.json", "editors/vscode/package.json", false, false},
    {"share/ovrin/vscode/ovrin.tmLanguage.json", "editors/textmate/ovrin.tmLanguage.json", false,
     false},
};

// Every page, document and editor's file as in the source (the manual pages as the build filled
// them in); the compressed ones as gzip -9n makes them, with neither a file name nor a time in the
// header, as Debian wants them.
TEST_F(PackageTest, PagesAndDocumentsAsInTheSource) {
  for (const Shipped& file : kShipped) {
    SCOPED_TRACE(file.installed);
    const fs::path installed = usr_ / file.installed;
    const std::string source =
        FileBytes(fs::path(file.built ? OVRIN_BUILD_DIR : OVRIN_SOURCE_DIR) / file.source);
    ASSERT_TRUE(fs::is_regular_file(installed));
    if (!file.gzipped) {
      EXPECT_EQ(FileBytes(installed), source);
      continue;
    }
    const std::string bytes = FileBytes(installed);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(bytes[3] & 0x08, 0) << "a file name in the header";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time in the header";
    EXPECT_EQ(bytes[8], '\x02') << "not compressed at the best level";
    CommandRun unzipped = Shell("gzip -dc " + Quote(installed));
    EXPECT_EQ(unzipped.status, 0);
    EXPECT_EQ(unzipped.out, source);
  }
}

// A manual page names this version and a date in its heading, not the placeholders of the source.
TEST_F(PackageTest, PagesNameThisVersionAndADate) {
  const std::regex heading(
      std::string(R"(\.TH [-\\A-Z]+ [15] "[0-9]{4}-[0-9]{2}-[0-9]{2}" "ovrin )") + OVRIN_VERSION +
      R"(" "[A-Za-z ]+")");
  for (const char* page : {"share/man/man1/ovrin.1.gz", "share/man/man1/ovrin-db.1.gz",
                           "share/man/man5/ovrin-source.5.gz"}) {
    SCOPED_TRACE(page);
    CommandRun text = Shell("gzip -dc " + Quote(usr_ / page));
    ASSERT_EQ(text.status, 0) << text.out;
    const std::string first = text.out.substr(0, text.out.find('\n'));
    EXPECT_TRUE(std::regex_match(first, heading)) << first;
    EXPECT_EQ(text.out.find("@OVRIN_"), std::string::npos);
  }
}

// The lintian overrides are the package's alone: `cmake --install` into a prefix, where no
// lintian looks, leaves them out.
TEST_F(PackageTest, PlainInstallHoldsNoLintianOverrides) {
  ScratchDirectory prefix;
  CommandRun run = Shell(Quote(OVRIN_CMAKE) + " --install " + Quote(OVRIN_BUILD_DIR) +
                         " --prefix " + Quote(prefix.path));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(fs::path(prefix.path) / "share/man/man1/ovrin.1.gz")) << run.out;
  EXPECT_FALSE(fs::exists(fs::path(prefix.path) / "share/lintian")) << run.out;
}

// The changelog's last entry is this version, or lintian (and a user) is misled.
TEST_F(PackageTest, ChangelogNamesThisVersion) {
  const std::string changelog = FileBytes(fs::path(OVRIN_SOURCE_DIR) / "packaging/changelog");
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            std::string("ovrin (") + OVRIN_VERSION + ") unstable; urgency=medium");
}

TEST_F(PackageTest, ProgramsNameTheirVersion) {
  const struct {
    const char* program;
    const char* name;
  } cases[] = {{"bin/ovrin", "ovrin"}, {"bin/ovrin-db", "ovrin-db"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    CommandRun run = Shell(Quote(usr_ / c.program) + " --version");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind(std::string(c.name) + " " + OVRIN_VERSION + " ", 0), 0u) << run.out;
  }
}

// The packaged tool compiles the sample source into the very database the package holds.
TEST_F(PackageTest, ToolBuildsTheSampleSource) {
  const fs::path built = fs::path(package_->scratch.path) / "sample.db";
  CommandRun run = Shell(Quote(usr_ / "bin/ovrin-db") + " build " + OVRIN_SAMPLE_SOURCES + " -o " +
                         Quote(built));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(FileBytes(built), FileBytes(usr_ / "lib/ovrin/zor.#h#"));
}

// The reader started through the link in bin, without arguments, from another directory: it
// opens its bundled database and ends with F10 and status 7.
TEST_F(PackageTest, ReaderReadsItsBundledDatabase) {
  ScratchDirectory work;
  TmuxOptions options;
  options.command = Quote(usr_ / "bin/ovrin");
  options.directory = work.path;
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Главное меню")) << session.Capture();
  session.SendKeys({"F10"});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << session.Capture();
  EXPECT_EQ(*status, 7);
}

// lintian, where it is installed, in a test of its own: without lintian the rest still counts.
class PackageLintTest : public PackageTest {
 protected:
  void SetUp() override {
    if (!ToolPresent(OVRIN_LINTIAN)) GTEST_SKIP() << "no lintian";
    PackageTest::SetUp();
  }
};

TEST_F(PackageLintTest, LintianFindsNoErrors) {
  CommandRun run = Shell(std::string(OVRIN_LINTIAN) + " --fail-on error " + Quote(package_->deb));
  EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace

// One ctest test runs all the cases of a fixture. It counts as skipped (status 77) only when
// every case it ran was skipped, for want of cpack, dpkg-deb, dpkg-shlibdeps or lintian; a case
// skipped beside others that ran (the reader's, without tmux) leaves the verdict to those.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.test_to_run_count() > 0 &&
      run.skipped_test_count() == run.test_to_run_count()) {
    return 77;
  }
  return status;
}
