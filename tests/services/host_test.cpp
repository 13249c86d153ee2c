// Host, environment and file services: INI files, suite programs, files by status word,
// file operations, fields, big letters and log headers.
#include "services/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/recio.h"
#include "platform/sysfile.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/wikora.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as a file with no bytes. The
// batch tests count on this while they poll for output that does not exist yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in place before the next line of a test reads them.
void write(const fs::path& p, std::string_view text) { std::ofstream(p) << text; }

// Gives each test a folder of its own with a "config" folder inside, which TALVO_CONFIG names. No
// INI file exists until a test writes one, so a test begins with nothing configured.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    // The test's name keeps the tests of one run apart. The seed may be the same in two runs, so
    // the name can come back and the folder is removed before it is made.
    dir_ = fs::temp_directory_path() / ("host_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    ::setenv("TALVO_CONFIG", (dir_ / "config").c_str(), 1);
    svc::host_reset_for_tests();
    plat::ru_reset_for_tests();
    // A fault armed by fail_next but not used up would strike the next test, so faults are cleared
    // both here and in TearDown.
    plat::clear_faults();
  }
  // Environment variables belong to the whole process and would outlive the test.
  // TALVO_VARDEN_MOTIF is set only by the suite program test but is removed here, so it goes even
  // when that test stops early.
  void TearDown() override {
    plat::clear_faults();
    ::unsetenv("TALVO_CONFIG");
    ::unsetenv("TALVO_VARDEN_MOTIF");
    fs::remove_all(dir_);
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(HostFiles, IniValuesAndTheInstallationFolder) {
  EXPECT_EQ(svc::InstallFolder(), std::nullopt);
  // Only the last line may count: the same key under [General] holds another value. Section and
  // key are found in spite of the blanks around them and the lower-case key, and the blanks around
  // the value are dropped.
  write(dir_ / "config" / "talvo.ini", "; suite\n[General]\nTALVO_HOME=/wrong\n[ Talvo ]\n talvo_home = /opt/talvo \n");
  EXPECT_EQ(svc::InstallFolder(), "/opt/talvo");
  // The value "notfound" is read as no value at all, so the caller sees the same answer as for a
  // key that is absent.
  write(dir_ / "config" / "fernholm.ini", "[General]\nFERNHOLM_HOME=notfound\n");
  EXPECT_EQ(svc::IniValue("General", "FERNHOLM_HOME", "fernholm.ini"), std::nullopt);
  EXPECT_EQ(svc::InstallFolder(), "/opt/talvo");
  // The field is 12 characters and "/opt/talvo" is 10, so two blanks must follow. The x's would
  // show up if the rest of the field were left as it was.
  std::string v(12, 'x');
  svc::GETINI("talvo.ini", "Talvo", "TALVO_HOME", v);
  EXPECT_EQ(v, "/opt/talvo  ");
}

TEST_F(HostFiles, SuiteProgramsMustBeExecutableFiles) {
  auto plain = dir_ / "plain";
  write(plain, "#!/bin/sh\nexit 0\n");
  ::setenv("TALVO_VARDEN_MOTIF", plain.c_str(), 1);
  EXPECT_EQ(svc::SuiteExe(true, "VARDEN_MOTIF"), std::nullopt);  // readable but not executable
  fs::permissions(plain, fs::perms::owner_exec, fs::perm_options::add);
  EXPECT_EQ(svc::SuiteExe(true, "VARDEN_MOTIF"), plain.string());
  ::setenv("TALVO_VARDEN_MOTIF", dir_.c_str(), 1);  // a folder is no program
  // On a folder the execute bit means search permission, so a check of that bit alone would accept
  // dir_. The kind of file has to be checked as well.
  EXPECT_EQ(svc::SuiteExe(true, "VARDEN_MOTIF"), std::nullopt);

  fs::create_directories(dir_ / "home" / "bin");
  write(dir_ / "config" / "talvo.ini", "[Talvo]\nTALVO_HOME=" + (dir_ / "home").string() + "\n");
  // copy_file carries the permissions over, so the copy is executable because of the bit added to
  // the plain file above.
  fs::copy_file(plain, dir_ / "home" / "bin" / "varden_motif");
  // The variable still names a folder here, so this answer can only come from "bin" under
  // TALVO_HOME, where the program's name is looked up in lower case.
  EXPECT_EQ(svc::SuiteExe(false, "VARDEN_MOTIF"), (dir_ / "home" / "bin" / "varden_motif").string());
  EXPECT_EQ(svc::SpawnProgram("/bin/true", "", false), 0);
  // The result is the program's own exit status, here 1. A program that cannot be started gives
  // -1, which no exit status can be.
  EXPECT_EQ(svc::SpawnProgram("/bin/false", "x", false), 1);
  EXPECT_EQ(svc::SpawnProgram(path("missing"), "x", false), -1);
  EXPECT_EQ(svc::SpawnProgram("/bin/true", "x", true), 0);
}

TEST_F(HostFiles, RenameReplaceAndOpenByStatusWord) {
  write(dir_ / "a.dat", "new");
  write(dir_ / "b.dat", "old");
  int st = 9;
  // The blanks after the first name are padding of a fixed-length text and are not part of the
  // file name. The status starts at 9 so that a call that leaves it alone is noticed.
  svc::RenameReplace(path("a.dat") + "   ", path("b.dat"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(slurp(dir_ / "b.dat"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "a.dat"));
  // The rename above took a.dat away, so the source no longer exists and the status is 1. A name
  // of 256 characters gets a status of its own, -2.
  svc::RenameReplace(path("a.dat"), path("c.dat"), st);
  EXPECT_EQ(st, 1);
  svc::RenameReplace(std::string(256, 'n'), path("c.dat"), st);
  EXPECT_EQ(st, -2);

  int ios = -1;
  // Folder, stem and extension are joined to b.dat, which exists from the rename above. "NEW" must
  // therefore move it aside before the unit is opened on a fresh file.
  svc::OPNSDF(21, dir_.string() + "/", "b", ".dat", "NEW", 4, "UNFORMATTED", ios);
  EXPECT_EQ(ios, 0);
  EXPECT_EQ(slurp(dir_ / "b.dat.bak"), "new");  // the old file was kept under ".bak"
  EXPECT_TRUE(plat::ru_connected(21));
  svc::CLSUNI(21, st);
  EXPECT_EQ(st, 0);
  // "OLD" asks for a file that is already there, so a missing one is reported by its status and
  // not created.
  svc::OPNSDF(22, dir_.string() + "/", "none", ".dat", "OLD", 16, "FORMATTED", ios);
  EXPECT_EQ(ios, plat::kIosFileNotFound);
}

TEST_F(HostFiles, FileOperationsWithPatterns) {
  write(dir_ / "r1.dat", "one");
  write(dir_ / "r2.dat", "two");
  write(dir_ / "r1.txt", "x");
  // This folder's name matches "*.dat" on purpose: the delete further down must pass over it.
  fs::create_directories(dir_ / "sub.dat");
  std::vector<std::string> names;
  int count = 0;
  // The names come back without their folder and in order. r1.txt fits the stem but not the
  // extension, so it is left out.
  svc::ListFiles(path("r*.dat"), names, count);
  EXPECT_EQ(names, (std::vector<std::string>{"r1.dat", "r2.dat"}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(svc::CopyFile(path("r1.dat"), path("copy.dat")), 1);
  EXPECT_EQ(svc::CopyFile(path("nothing.dat"), path("copy2.dat")), 0);
  EXPECT_EQ(svc::AppendFile(path("r2.dat"), path("copy.dat")), 1);
  EXPECT_EQ(slurp(dir_ / "copy.dat"), "onetwo");
  write(dir_ / "self.log", std::string(100000, 's'));  // larger than the stream buffers
  // Source and target are the same file, which grows while it is being read. An append that read
  // on to the end of the file would chase its own output, so only the first 100000 bytes may be
  // copied, giving 200000.
  EXPECT_EQ(svc::AppendFile(path("self.log"), path("self.log")), 1);
  EXPECT_EQ(fs::file_size(dir_ / "self.log"), 200000u);
  EXPECT_EQ(svc::RenameFile(path("copy.dat"), path("moved.dat")), 1);
  EXPECT_EQ(svc::DeleteFiles(path("*.dat")), 3);  // r1, r2, moved; not the folder
  EXPECT_TRUE(fs::exists(dir_ / "r1.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "sub.dat"));
  EXPECT_EQ(svc::FileAccess(path("r1.txt"), "rw"), 1);
  EXPECT_EQ(svc::FileAccess(path("nothing"), ""), 0);
  EXPECT_EQ(svc::MakeFolder(dir_.string(), "made"), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "made"));
  EXPECT_EQ(svc::RemoveTree(path("made")), 1);
  EXPECT_FALSE(fs::exists(dir_ / "made"));
}

// A copy or an append that cannot write all its bytes is a failure, also on a full disk.
TEST_F(HostFiles, FailedWritesOfCopyAndAppendAreReported) {
  write(dir_ / "from.log", "appended");
  write(dir_ / "to.log", "kept");
  // Each fault is armed just before the call it is meant to strike. ENOSPC is the error of a full
  // disk, and the target must still hold its old text afterwards.
  plat::fail_next(plat::Sys::Write, ENOSPC);
  EXPECT_EQ(svc::AppendFile(path("from.log"), path("to.log")), 0);
  EXPECT_EQ(slurp(dir_ / "to.log"), "kept");
  plat::fail_next(plat::Sys::Read, EIO);
  EXPECT_EQ(svc::AppendFile(path("from.log"), path("to.log")), 0);
  // The system may report a failed write only when the file is closed, so an error from close has
  // to count as a failed append too.
  plat::fail_next(plat::Sys::Close, EIO);
  EXPECT_EQ(svc::AppendFile(path("from.log"), path("to.log")), 0);
  // On Linux this device opens for writing and then refuses every write with ENOSPC, a full disk
  // without an armed fault. Other systems may not have it.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(svc::AppendFile(path("from.log"), "/dev/full"), 0);
  }
  plat::fail_next(plat::Sys::Write, ENOSPC);
  svc::CopyFile(path("from.log"), path("copy.log"));
  // None of the source's bytes may reach the copy. An empty file and an absent one read alike
  // here, so either outcome is accepted.
  EXPECT_EQ(slurp(dir_ / "copy.log"), "");
  // Nothing to append is not a failure.
  EXPECT_EQ(svc::AppendFile(path("missing.log"), path("to.log")), 1);
}

TEST(HostPaths, JoinAndPartsOfPaths) {
  EXPECT_EQ(svc::JoinPath("/opt/talvo", "bin"), "/opt/talvo/bin");
  EXPECT_EQ(svc::JoinPath("/opt/talvo/", "bin"), "/opt/talvo/bin");
  // An empty folder adds no slash, since "/bin" would turn a relative name into one from the root.
  EXPECT_EQ(svc::JoinPath("", "bin"), "bin");
  EXPECT_EQ(svc::FolderPath("/opt/", "bin"), "/opt/bin/");
  EXPECT_EQ(svc::FolderPart("/a/b.c/run.dat"), "/a/b.c/");
  EXPECT_EQ(svc::FilePart("/a/b.c/run.dat"), "run.dat");
  EXPECT_EQ(svc::StemPart("/a/b.c/run.dat"), "run");
  EXPECT_EQ(svc::ExtensionPart("/a/b.c/run.dat"), ".dat");
  // The only dot stands in a folder's name. It must not be taken for the start of an extension, so
  // the search stops at the last slash.
  EXPECT_EQ(svc::ExtensionDot("/a/b.c/run"), -1);
  EXPECT_EQ(svc::LastSlash("run"), -1);
}

TEST(HostFields, NthfldGetAndPut) {
  std::string text = "  alpha   beta gamma       ";
  std::string v(8, 'x');
  svc::NTHFLD("GET", text, 2, v);
  EXPECT_EQ(v, "beta    ");
  // Fields are separated by blanks and counted from 1. The text has three, so the fourth comes
  // back as blanks and not as the old value.
  svc::NTHFLD("GET", text, 4, v);
  EXPECT_EQ(v, "        ");
  std::string put = "NEW";
  // PUT writes from the start of the field and drops what followed, so both "beta" and "gamma"
  // give way to "NEW". The text keeps its 27 characters.
  svc::NTHFLD("PUT", text, 2, put);
  EXPECT_EQ(svc::StrTrimDup(text), "alpha   NEW");
  EXPECT_EQ(text.size(), 27u);
  text = "A                ";
  // The text has one field and the fourth is to be written, so a comma holds the place of the
  // second and of the third.
  svc::NTHFLD("PUT", text, 4, put);
  EXPECT_EQ(svc::StrTrimDup(text), "A , , NEW");
}

TEST(HostBanner, BigLettersKeepToTheWidth) {
  std::vector<std::string> lines;
  int nchar = 0;
  svc::BIGTXT("ak1.", lines, 80, nchar);
  ASSERT_EQ(lines.size(), 7u);
  // The widths of A, K, 1 and the full stop with two blank columns between neighbours, 29 in all.
  // The count leaves out the blanks that fill each line to 80.
  EXPECT_EQ(nchar, 7 + 2 + 6 + 2 + 5 + 2 + 5);
  EXPECT_EQ(lines[0].substr(0, 7), "  ###  ");
  EXPECT_EQ(lines[6].substr(0, 7), "#     #");
  EXPECT_EQ(lines[0].size(), 80u);
  svc::BIGTXT("A?B", lines, 16, nchar);  // "?" is skipped; B fits exactly
  EXPECT_EQ(nchar, 16);
  lines.clear();
  // A takes 7 columns, and the gap with B would bring it to 16, one more than allowed. B is left
  // out whole and not cut, and the line is filled with blanks to 15.
  svc::BIGTXT("AB", lines, 15, nchar);  // B would pass the width
  EXPECT_EQ(nchar, 7);
  EXPECT_EQ(lines[3], "#######        ");
}

TEST(HostIdentity, QueriesAnswerAndHeaderLinesAreLaidOut) {
  svc::host_reset_for_tests();
  svc::grenot_util_reset_for_tests();
  std::int32_t pid = 0, adapter = 0;
  svc::GETPID(pid);
  EXPECT_GT(pid, 0);
  svc::GETADP(adapter);
  EXPECT_GT(adapter, 0);
  std::string computer(80, ' ');
  svc::GETCMP(computer);
  EXPECT_GT(svc::LENTXT(computer), 0);
  std::string value(255, 'x');
  ::setenv("MARLINEX_HOST_TEST", "abc", 1);
  svc::GETENV("MARLINEX_HOST_TEST", value);
  EXPECT_EQ(svc::StrTrimDup(value), "abc");
  svc::GETENV(std::string(80, 'N'), value);  // a name too long is no variable
  EXPECT_EQ(svc::LENTXT(value), 0);

  std::vector<std::string> lines(4, std::string(80, ' '));
  svc::FILHDR("marlinex", "6.1-10", "beta", 4, lines);
  EXPECT_EQ(lines[0].substr(8, 5), "DATE:");
  EXPECT_EQ(lines[0].substr(38, 5), "TIME:");
  EXPECT_EQ(lines[1].substr(8, 8), "PROGRAM:");
  EXPECT_EQ(lines[1].substr(18, 14), "TALVO MARLINEX");
  EXPECT_EQ(lines[1].substr(52, 11), "6.1-10 BETA");
  EXPECT_EQ(lines[2].substr(38, 13), "INSTALLATION:");
  EXPECT_EQ(lines[3].substr(8, 5), "USER:");
  EXPECT_EQ(lines[3].substr(38, 8), "ACCOUNT:");
  // However long the host's texts, a blank stands before every label.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.substr(0, 8), std::string(8, ' ')) << line;
    EXPECT_EQ(line[37], ' ') << line;
  }
  // Lines of 60 characters are too short for the layout. They come back blank, not with a header
  // cut off at the edge.
  std::vector<std::string> narrow(4, std::string(60, 'x'));
  svc::FILHDR("marlinex", "6.1-10", "", 4, narrow);
  EXPECT_EQ(narrow[0], std::string(60, ' '));
}

TEST_F(HostFiles, MemorySizesFromTheConfiguration) {
  svc::wikora_reset_for_tests();
  // GETMSZ looks for sizes under the program's name, which it gets from this registered callback.
  // The texts are fixed-length fields, hence fill_fixed and not an assignment.
  svc::REGVRS([](std::string& name, std::string& t, std::string& v, std::string& u, std::string& f, std::string& d) {
    svc::fill_fixed(name, "MARLINEX");
    for (std::string* s : {&t, &v, &u, &f, &d}) svc::fill_fixed(*s, "");
  });
  std::int64_t size = -1;
  svc::GETMSZ("BUFFER", size);
  EXPECT_EQ(size, 0);
  // The key with the buffer's name goes before the bare program name: BUFFER gets its own
  // 8000000000, which needs 64 bits, and OTHER falls back to 1000. DHSBUF has a key that is no
  // number and gets 0, not the fallback.
  write(dir_ / "config" / "talvo.ini", "[Memory]\nMARLINEX=1000\nMARLINEX.BUFFER=8000000000\nMARLINEX.DHSBUF=lots\n");
  svc::GETMSZ("BUFFER", size);
  EXPECT_EQ(size, 8000000000);
  svc::GETMSZ("OTHER", size);
  EXPECT_EQ(size, 1000);
  svc::GETMSZ("DHSBUF", size);
  EXPECT_EQ(size, 0);
  svc::wikora_reset_for_tests();
}

// A batch run: its lines, every name quoted, run by the shell in the background; nothing in an
// argument or a name is read as shell syntax.
TEST_F(HostFiles, BatchRunsQuoteEveryNameAndRunInTheBackground) {
  const fs::path work = dir_ / "work dir";
  fs::create_directories(work);
  write(dir_ / "setup.sh", "export GREETING=hello\n");
  // Prints the variable, then each argument in brackets on a line of its own, then its standard
  // input. The output thus shows that the set-up file ran in the same shell, that no argument was
  // split, and that the input was connected.
  write(dir_ / "prog.sh", "#!/bin/sh\necho \"$GREETING\"\nfor a in \"$@\"; do echo \"[$a]\"; done\ncat\n");
  fs::permissions(dir_ / "prog.sh", fs::perms::owner_all);
  write(work / "in put", "from the input\n");
  svc::SetBatchFile(path("my batch.sh"));
  svc::BatchRun run{.folder = work.string(), .setup = path("setup.sh"), .program = path("prog.sh"),
                    .arguments = {"a b", "it's", "$(touch pwned)", ";touch pwned2"},
                    .input = "in put", .output = "out put"};
  const std::vector<std::string> lines = svc::BatchLines(run);
  ASSERT_EQ(lines.size(), 6u);
  // "--" keeps a folder name that begins with a hyphen from being read as an option. Without the
  // exit, a failed cd would let the program run in the wrong folder.
  EXPECT_EQ(lines[2], "cd -- '" + work.string() + "' || exit 1");
  EXPECT_EQ(lines[3], ". '" + path("setup.sh") + "'");
  // An apostrophe cannot stand inside single quotes, so "it's" closes the quotes, adds an escaped
  // apostrophe and opens them again. The input and output names are relative and hold because the
  // cd comes first.
  EXPECT_EQ(lines[4], "'" + path("prog.sh") + "' 'a b' 'it'\\''s' '$(touch pwned)' ';touch pwned2'"
                      " < 'in put' > 'out put'");
  EXPECT_EQ(lines[5], "exit $?");
  ASSERT_EQ(svc::RunBatch(run), 0);
  const std::string want = "hello\n[a b]\n[it's]\n[$(touch pwned)]\n[;touch pwned2]\nfrom the input\n";
  // The run does not wait: look for its output for a generous while.
  std::string got;
  // At most 1000 waits of 20 ms, about 20 seconds. The whole text is compared, since a read may
  // catch the output half written.
  for (int i = 0; i < 1000 && got != want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = slurp(work / "out put");
  }
  EXPECT_EQ(got, want);
  EXPECT_TRUE(fs::exists(path("my batch.sh")));
  // Had the shell read the arguments as commands, touch would have made these files in the work
  // folder, where the batch had changed to.
  EXPECT_FALSE(fs::exists(work / "pwned"));
  EXPECT_FALSE(fs::exists(work / "pwned2"));
  // A batch file that cannot be written is said so, and nothing runs.
  svc::SetBatchFile(path("no such folder/b.sh"));
  EXPECT_EQ(svc::RunBatch(run), -1);
}

// A set-up file named without a folder is the one in the batch's folder, not one along PATH.
TEST_F(HostFiles, BatchRunFindsASetUpFileNamedWithoutAFolderInItsFolder) {
  const fs::path work = dir_ / "work";
  fs::create_directories(work);
  write(work / "setup.sh", "export GREETING=hello\n");
  svc::SetBatchFile(path("batch.sh"));
  svc::BatchRun run{.folder = work.string(), .setup = "setup.sh", .program = "/bin/sh",
                    .arguments = {"-c", "echo \"$GREETING ran\""}, .input = "", .output = "out"};
  EXPECT_EQ(svc::BatchLines(run)[3], ". './setup.sh'");
  ASSERT_EQ(svc::RunBatch(run), 0);
  std::string got;
  for (int i = 0; i < 1000 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = slurp(work / "out");
  }
  EXPECT_EQ(got, "hello ran\n");
}

TEST_F(HostFiles, ForegroundRunsTakeTheSecondProgramWhenTheFirstCannotStart) {
  // The exit status is the number of arguments, so the result tells both that the script ran and
  // how its arguments arrived: "y z" counts as one, which gives 2.
  write(dir_ / "count.sh", "#!/bin/sh\nexit $#\n");
  fs::permissions(dir_ / "count.sh", fs::perms::owner_all);
  EXPECT_EQ(svc::RunForeground(path("count.sh"), {"x", "y z"}, ""), 2);
  // The second program gets the arguments meant for the first, hence 3. When neither can start the
  // result is -1.
  EXPECT_EQ(svc::RunForeground(path("missing"), {"x", "y", "z"}, path("count.sh")), 3);
  EXPECT_EQ(svc::RunForeground(path("missing"), {}, path("missing too")), -1);
}

}  // namespace
