// An outside reader of the plot file and of the driver-record file: a small Fortran program,
// compiled here with gfortran, reads both with plain unformatted READs and must print what the
// test readers print.
#include "tests/devices/plot_file_reader.h"
#include "tests/devices/record_file_reader.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/process.h"

#include <filesystem>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"

using namespace gfxtest;
namespace fs = std::filesystem;

namespace {

class OutsideReader : public GfxTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = mxtest::make_scratch_dir("outside_reader");
    const std::string source = std::string(MARLINEX_SOURCE_DIR) + "/tests/devices/data/plotread.f90";
    mxtest::ProcessSpec spec;
    spec.output = spec.error = dir_ / "gfortran.log";
    compiled_ = mxtest::run_process({"/usr/bin/gfortran", "-o", (dir_ / "plotread").string(), source},
                                    spec);
  }
  static void TearDownTestSuite() {
    fs::remove_all(dir_);
    fs::remove(record_);
  }

  // What the Fortran reader prints for the file PATH read as KIND.
  static std::string outside(const std::string& kind, const fs::path& path) {
    const fs::path out = dir_ / (kind + ".txt");
    mxtest::ProcessSpec spec;
    spec.output = out;
    const int rc = mxtest::run_process({(dir_ / "plotread").string(), kind, path.string()}, spec);
    EXPECT_EQ(rc, 0) << kind;
    return read_file(out.string());
  }
  // A picture with solid, dashed and dotted lines, a marker and a text.
  static void picture(int device) {
    gfx::NITDEV(device);
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, 0.1f, 0);
    for (int i = 1; i <= 120; ++i)
      gfx::LINE(0.1f + 0.006f * static_cast<float>(i), 0.1f + 0.01f * static_cast<float>(i % 7),
                i < 40 ? 1 : (i < 80 ? 4 : 2));
    gfx::MARKER(3);
    gfx::LINE(0.2f, 0.7f, 0);
    gfx::CHARC("PLOT 13");
    gfx::ENDPIC();
    gfx::RLSDEV(device);
  }
  static inline fs::path dir_;
  static inline fs::path record_;
  static inline int compiled_ = -1;
};

TEST_F(OutsideReader, PrintsWhatTheTestReadersPrint) {
  ASSERT_EQ(compiled_, 0) << read_file((dir_ / "gfortran.log").string());

  const fs::path plot = dir_ / "picture.plo";
  plat::OpenSpec spec;
  spec.file = plot.string();
  spec.status = plat::OpenStatus::New;
  spec.form = plat::Form::Unformatted;
  ASSERT_EQ(plat::ru_open(18, spec), 0);
  const std::int32_t unit[1] = {18};
  gfx::NITOPT(unit, 1);
  picture(13);
  ASSERT_EQ(plat::ru_close(18), 0);
  const plftest::PlotFile p = plftest::read_plot_file(plot.string());
  ASSERT_EQ(p.error, "");
  ASSERT_GT(p.triples.size(), 200u);   // several records
  EXPECT_EQ(outside("PLOT", plot), plftest::print_plot_file(p));

  // Text options keep 40 characters: the record file goes to the current folder.
  std::int32_t pid = 0;
  svc::GETPID(pid);
  record_ = "outside" + std::to_string(pid) + ".rec";
  const fs::path& record = record_;
  const std::string name[1] = {record.string()};
  gfx::DEVOPT({}, 0, {}, 0, name, 1);
  picture(8);
  const rectest::RecordFile r = rectest::read_record_file(record.string());
  ASSERT_EQ(r.error, "");
  ASSERT_GT(r.records.size(), 1u);
  EXPECT_EQ(outside("RECORD", fs::absolute(record)), rectest::print_record_file(r));
}

}  // namespace
