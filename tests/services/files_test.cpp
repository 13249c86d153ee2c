// Files by status word: the ".bak" of NEW, APPEND, the "%%" date lines, names, renames, the
// scratch name and the I/O status texts.
#include <gtest/gtest.h>

#include <regex>

#include "frame_fixture.h"
#include "platform/edit.h"

namespace {

constexpr int kUnit = 24;

class Files : public FrameTest {
 protected:
  // Writes past the record layer. The temporary stream closes at the end of the statement, so the
  // file is complete before a unit is opened on it.
  void write_file(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
};

// Two opens in a row, one with NEW and one with PRINT, each move the existing file to ".bak". The
// second replaces the first backup, so "first" is gone and "second" takes its place.
TEST_F(Files, NewKeepsExactlyOneBackup) {
  write_file("R1.DAT", "first\n");
  int ios = -7;
  svc::OPNFIL(kUnit, dir_.string() + "/", "R1", ".DAT", "NEW", "FORMATTED", ios);
  ASSERT_EQ(ios, 0);
  ASSERT_EQ(plat::ru_write_line(kUnit, "second"), 0);
  svc::CLOUNI(kUnit, ios);
  EXPECT_EQ(text_of("R1.DAT.bak"), "first\n");
  svc::OPNFIL(kUnit, dir_.string() + "/", "R1", ".DAT", "PRINT", "FORMATTED", ios);
  ASSERT_EQ(ios, 0);
  svc::CLOUNI(kUnit, ios);
  EXPECT_EQ(text_of("R1.DAT.bak"), "second\n");
  EXPECT_EQ(text_of("R1.DAT"), "");
  // Only R1.DAT and its one backup may remain; a numbered or second backup would raise the count.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) count += entry.is_regular_file();
  EXPECT_EQ(count, 2);
}

// The empty folder makes the names relative to the current directory, which the fixture has set to
// the test folder.
TEST_F(Files, AppendNeedsTheFileAndWritesAfterItsEnd) {
  int ios = 0;
  svc::OPNFIL(kUnit, "", "missing.log", "", "APPEND", "FORMATTED", ios);
  EXPECT_EQ(ios, plat::kIosFileNotFound);
  write_file("a.log", "one\n");
  svc::OPNAPP(kUnit, "", "a.log", "", "APPEND", ios);
  ASSERT_EQ(ios, 0);
  ASSERT_EQ(plat::ru_write_line(kUnit, "two"), 0);
  int flag = -1;
  svc::CLODAT(kUnit, flag);
  EXPECT_EQ(flag, 0);
  auto lines = lines_of("a.log");
  // One old line, three lines for the opening, one written line and three lines for the closing
  // make eight.
  ASSERT_EQ(lines.size(), 8U);
  EXPECT_EQ(lines[0], "one");
  const std::regex opened("%% OPENED DATE: \\d\\d-[A-Z]{3}-\\d{4}  \\d\\d:\\d\\d:\\d\\d");
  const std::regex closed("%% CLOSED DATE: \\d\\d-[A-Z]{3}-\\d{4}  \\d\\d:\\d\\d:\\d\\d");
  EXPECT_EQ(lines[1], "%%");
  EXPECT_TRUE(std::regex_match(lines[2], opened)) << lines[2];
  EXPECT_EQ(lines[3], "%%");
  EXPECT_EQ(lines[4], "two");
  EXPECT_TRUE(std::regex_match(lines[6], closed)) << lines[6];
}

TEST_F(Files, OtherStatusWordOpensNothing) {
  // A value no call would give: an unknown status word must leave it alone, whereas an unknown
  // form with a valid status word sets the keyword error.
  int ios = 1234;
  svc::OPNFIL(kUnit, "", "x.txt", "", "MAYBE", "FORMATTED", ios);
  EXPECT_EQ(ios, 1234);
  EXPECT_FALSE(plat::ru_connected(kUnit));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.txt"));
  svc::OPNFIL(kUnit, "", "x.txt", "", "NEW", "SIDEWAYS", ios);
  EXPECT_EQ(ios, plat::kIosKeyword);
}

TEST_F(Files, ScratchAndUnformattedForms) {
  int ios = -1;
  svc::OPNSCR(kUnit, "IEEE-UNFORMATTED", ios);
  ASSERT_EQ(ios, 0);
  std::vector<std::byte> data{std::byte{1}, std::byte{2}};
  EXPECT_EQ(plat::ru_write_record(kUnit, data), 0);
  // The unit must be free again before the next open uses it.
  svc::CLOUNI(kUnit, ios);
  EXPECT_EQ(ios, 0);
  // The form word may carry a number after an equals sign.
  svc::OPNFIL(kUnit, "", "fixed.txt", "", "UNKNOWN", "FORMATTED=256", ios);
  EXPECT_EQ(ios, 0);
}

TEST_F(Files, NamesAreJoinedAndCut) {
  // Trailing blanks of each part are dropped before joining. Folder and name already take 8 + 2 =
  // 10 characters, so the suffix is cut off; an empty result text instead grows to the whole name.
  std::string out(10, '?');
  svc::FILNAM("C:/WORK/  ", "R1  ", ".DAT", out);
  EXPECT_EQ(out, "C:/WORK/R1");
  std::string whole;
  svc::FILNAM("C:/WORK/  ", "R1  ", ".DAT", whole);
  EXPECT_EQ(whole, "C:/WORK/R1.DAT");
}

// A typed name gets its kind's suffix once, whatever the letter case it was typed in, and the
// file is found when only the case of its name differs.
TEST_F(Files, NamedFilesGetTheirSuffixOnceAndAreFoundInAnyCase) {
  struct Case {
    const char* name;
    const char* suffix;
    const char* joined;
  };
  // Blanks at the end of name and suffix are ignored. The suffix counts only at the very end and
  // with its dot, so "A.JNL.X" and "JNL" still get one. An empty suffix adds nothing.
  for (const Case& c : {Case{"RUN", ".JNL", "RUN.JNL"}, Case{"run.jnl", ".JNL", "run.jnl"},
                        Case{"RUN.Jnl  ", ".JNL  ", "RUN.Jnl"}, Case{"A.JNL.X", ".JNL", "A.JNL.X.JNL"},
                        Case{"R1", "", "R1"}, Case{"JNL", ".JNL", "JNL.JNL"}}) {
    EXPECT_EQ(svc::WithSuffixOnce(c.name, c.suffix), c.joined) << c.name;
  }
  write_file("g.DUV", "");
  const std::string folder = dir_.string() + "/";
  // Each spelling must lead to the name as it stands on disk, with or without the suffix typed.
  for (const char* typed : {"G", "G.DUV", "g.duv"}) EXPECT_EQ(svc::NamedFileName(folder, typed, ".DUV"), folder + "g.DUV") << typed;
  // Nothing matches, so the typed name is kept and only the suffix is added.
  EXPECT_EQ(svc::NamedFileName(folder, "NEW", ".DUV"), folder + "NEW.DUV");
  // The folders on the way in another case; two that differ only in case find nothing.
  std::filesystem::create_directories(dir_ / "Data" / "run");
  write_file("Data/run/t.dat", "");
  EXPECT_EQ(svc::NamedFileName(folder + "DATA/RUN/", "T", ".DAT"), folder + "Data/run/t.dat");
  // A new file goes into the folders found, under its own name as given.
  EXPECT_EQ(svc::NamedFileName(folder + "DATA/RUN/", "R1", ".DUV"), folder + "Data/run/R1.DUV");
  // A folder step takes the folder, not a file of the same letters.
  std::filesystem::create_directories(dir_ / "sub");
  write_file("SUB", "");
  EXPECT_EQ(svc::NamedFileName(folder + "SUB/", "R1", ".DUV"), folder + "sub/R1.DUV");
  // Now "Data" and "data" both match DATA. Neither is chosen, and the path comes back as typed.
  // This needs a file system that distinguishes letter case.
  std::filesystem::create_directories(dir_ / "data" / "run");
  EXPECT_EQ(svc::NamedFileName(folder + "DATA/RUN/", "T", ".DAT"), folder + "DATA/RUN/T.DAT");
}

TEST_F(Files, RenameRefusesLongNames) {
  write_file("old.txt", "x");
  int status = 9;
  // A name of 300 characters is refused with -2 before the existing file is touched, as the next
  // rename still finds it. The repeated rename gives 1 because old.txt has gone.
  svc::RENFIL(std::string(300, 'a'), "new.txt", status);
  EXPECT_EQ(status, -2);
  svc::RENFIL("old.txt", "new.txt", status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "new.txt"));
  svc::RENFIL("old.txt", "new.txt", status);
  EXPECT_EQ(status, 1);
}

TEST_F(Files, ScratchNameIsKeptForTheRun) {
  // The name is returned in a blank-padded field, and a second request must give the same one.
  std::string first(80, ' '), second(80, ' ');
  svc::SCRNAM(first);
  svc::SCRNAM(second);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(std::regex_search(first, std::regex("[0-9]{10} *$"))) << first;
  // The name lies in a folder of this run's own that nobody else may enter.
  namespace fs = std::filesystem;
  // The padding has to go first, or the blanks would count as part of the path.
  const fs::path folder = fs::path(first.substr(0, first.find_last_not_of(' ') + 1)).parent_path();
  ASSERT_TRUE(fs::is_directory(folder)) << first;
  EXPECT_NE(folder, fs::path("/tmp"));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // A test's next run takes a new folder; the empty one of this run goes.
  svc::files_reset_for_tests();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Files, StatusTexts) {
  struct Case {
    int ios;
    std::size_t length;
    std::string expected;
  };
  // A known status is edited in six columns, then a colon and its text, cut to the field. An
  // unknown one is edited in seven columns after a general text of 29 characters, so a field of 30
  // shows no digit of 9999.
  const Case cases[] = {
      {29, 72, "    29:FILE NOT FOUND"},
      {616, 72, "   616:INVALID NUMBER IN INPUT"},
      {29, 10, "    29:FIL"},
      {9999, 72, "OPERATING SYSTEM MESSAGE NO.:   9999"},
      {9999, 30, "OPERATING SYSTEM MESSAGE NO.:"},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    svc::IOSTXT(c.ios, text);
    ASSERT_EQ(text.size(), c.length);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.expected) << c.ios;
  }
}

// Every failure status of the record layer has its own I/O text.
TEST_F(Files, RecordLayerStatusesHaveTexts) {
  // The list is kept by hand, so a status added to the record layer has to be added here to be
  // covered.
  const int statuses[] = {
      plat::kIosRecordTooLong, plat::kIosBackspace,     plat::kIosEndDuringRead,
      plat::kIosRecordRange,   plat::kIosNotConnected,  plat::kIosCloseError,
      plat::kIosFileNotFound,  plat::kIosOpenFailure,   plat::kIosMixedAccess,
      plat::kIosInvalidUnit,   plat::kIosEndfile,       plat::kIosUnitOpen,
      plat::kIosNoRecord,      plat::kIosRecordLength,  plat::kIosWriteError,
      plat::kIosReadError,     plat::kIosNoMemory,      plat::kIosFileName,
      plat::kIosKeyword,       plat::kIosReadOnly,      plat::kIosAccessDenied,
      plat::kIosFileExists,    plat::kIosTooManyFiles,  plat::kIosBadStructure,
      plat::kIosNoSpace,       plat::kIosNotForReading, plat::kIosBadNumber,
  };
  for (int ios : statuses) {
    std::string text(72, ' ');
    svc::IOSTXT(ios, text);
    // The general text for unknown numbers begins with letters, so a number and colon in the first
    // seven characters prove that the status has its own entry.
    EXPECT_EQ(text.substr(0, 7), plat::edit_i(ios, 6) + ":") << ios;
  }
}

TEST_F(Files, ErrnoTextFillsWithNuls) {
  std::string text(200, 'x');
  svc::ErrnoText(2, text);
  std::string message = text.substr(0, text.find('\0'));
  EXPECT_FALSE(message.empty());
  // Everything behind the message must be NUL up to the end of the 200 characters, with none of
  // the x characters left.
  EXPECT_EQ(text.find_first_not_of('\0', message.size()), std::string::npos);
}

}  // namespace
