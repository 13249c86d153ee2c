// The data base open of a damaged file: a data base with selections and named definitions is
// made once; each input is a list of damages (bytes flipped, blocks zeroed or swapped, the file
// cut) applied to a copy, which the program then opens as an old data base. When the open
// succeeds, every selection and every data type is walked, each definition is read by its name,
// and the data base is closed. An input that ends the run is a failure of the target.
//
// The copy (786 KB) is made in one buffer kept between inputs and written over the file the
// last input left, cut to its length: a fresh buffer and a fresh file cost an input more in page
// faults than the open itself. The file's bytes are the same as if it had been made anew.
#include <fcntl.h>
#include <unistd.h>

#include "app/definitions.h"
#include "app/divo.h"
#include "app/duxini.h"
#include "app/resins.h"
#include "app/start.h"
#include "fuzz_support.h"
#include "store/ludra.h"
#include "store/names.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t>& pristine() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

void start_run(const std::vector<std::string>& switches) {
  fuzz::reset_all();
  plat::OpenSpec spec;
  spec.file = "out.txt";
  spec.status = plat::OpenStatus::Unknown;
  if (plat::ru_open(6, spec) != 0) std::abort();
  std::vector<std::string> args = {"marlinex"};
  args.insert(args.end(), switches.begin(), switches.end());
  (void)svc::ParseArgs("MARLINEX", args);
  svc::REGVRS(app::MARVRS);
  app::DEFPAR();
  app::DUXINI();
}

int open_data_base() {
  int formatted = 0, status = 0, domain = -1;
  std::string dbstat = "   ";
  app::OPNDBF(1, 0, formatted, status, domain, dbstat);
  return status;
}

// The names of the definitions in the pristine data base: enough in the first selection for a
// name tree of two levels, a few in the second, none in the third.
constexpr int kNamesMade[] = {30, 3, 0};
std::string definition_name(int k) { return "DEF" + std::to_string(k); }

void make_pristine() {
  start_run({"/NAME=PRISTINE", "/STATUS=NEW"});
  if (open_data_base() != 0) std::abort();
  for (std::int32_t a = 1; a <= 3; ++a) {
    int status = 0;
    store::NEWSEL(a, 0, status);
    store::CURSEL(a, 0, status);
    for (int k = 1; k <= kNamesMade[a - 1]; ++k) {
      const std::int32_t idata[] = {k, a};
      const float pdata[] = {0.5F * static_cast<float>(k)};
      if (!app::CreateNamedResult(definition_name(k), app::kSettingsType, "DEFINITION", idata, pdata))
        std::abort();
    }
  }
  app::CLSDBF();
  plat::ru_close_all();
  std::ifstream in("PRISTINE.MOD", std::ios::binary);
  pristine().assign(std::istreambuf_iterator<char>(in), {});
  if (pristine().empty()) std::abort();
}

// Damages of five bytes each: kind, a 24-bit position, a value. The result is valid until the
// next call.
const std::vector<std::uint8_t>& damaged(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> d;
  d.assign(pristine().begin(), pristine().end());
  constexpr std::size_t kBlock = 512;
  for (std::size_t at = 0; at + 5 <= size && !d.empty(); at += 5) {
    const std::size_t where = (data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16) % d.size();
    const std::uint8_t value = data[at + 4];
    const std::size_t blocks = (d.size() + kBlock - 1) / kBlock;
    switch (data[at] % 5) {
      case 0:
        d[where] ^= value == 0 ? 1 : value;
        break;
      case 1:
        d[where] = value;
        break;
      case 2: {
        const std::size_t b = where / kBlock * kBlock;
        std::fill(d.begin() + b, d.begin() + std::min(b + kBlock, d.size()), 0);
        break;
      }
      case 3: {
        const std::size_t a = where / kBlock * kBlock, b = (value % blocks) * kBlock;
        for (std::size_t k = 0; k < kBlock && a + k < d.size() && b + k < d.size(); ++k) std::swap(d[a + k], d[b + k]);
        break;
      }
      default:
        d.resize(where);
        break;
    }
  }
  return d;
}

// BYTES as the whole of file NAME, written over what it held.
void write_over(const char* name, const std::vector<std::uint8_t>& bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || close(fd) != 0) std::abort();
}

void read_named(const std::string& name) {
  std::int32_t entry = store::NULPTR(), second = 0;
  store::GPENAM(name, static_cast<int>(name.size()), entry, second);
  if (entry == store::NULPTR()) return;
  std::int32_t type = 0, pointer = store::NULPTR();
  store::GNAMP(entry, type, pointer);
  if (pointer == store::NULPTR()) return;
  static std::vector<std::int32_t> idata(app::kMaxIdata);
  static std::vector<float> pdata(app::kMaxReals), rdata(app::kMaxReals);
  std::string keynam(80, ' '), text(80, ' ');
  int ni = 0, np = 0, nr = 0;
  app::GETRES(pointer, keynam, text, type, ni, np, nr, idata, pdata, rdata);
}

void walk() {
  int selections = 0, records = 0, status = 0;
  store::CNTSEL(selections, records, status);
  for (int rank = 1; rank <= std::min(selections, 50) && status == 0; ++rank) {
    std::int32_t a = 0, b = 0;
    store::GSELNO(rank, a, b, status);
    if (status != 0) break;
    store::CURSEL(a, b, status);
    if (status != 0) break;
    for (std::int32_t type : app::kProgramTypes) {
      int count = 0;
      store::ANTDAT(type, count);
      std::int32_t p = 1;
      for (int k = 0; k < 1000 && (p = store::GPTNXT(type, p)) > 0; ++k) {
      }
    }
    // Each definition read by its name, as the commands that use it read it.
    for (int k = 1; k <= kNamesMade[0] + 1; ++k) read_named(definition_name(k));
  }
  std::int32_t counter = 0;
  float unused = 0;
  store::GDBVDT(counter, 1, unused, 0, status);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  make_pristine();
  return 0;
}

// A damaged data base is refused by its open, or opens whole: an input that ends the run (a
// system error where the open should have refused the file) is a fault found.
static int run_input(const std::uint8_t* data, std::size_t size) {
  write_over("X.MOD", damaged(data, size));
  std::filesystem::remove("X.JNL");
  const std::uint64_t exits = fuzz::exit_count();
  fuzz::run_counting_exits([&] {
    start_run({"/NAME=X", "/STATUS=OLD"});
    if (open_data_base() == 0) {
      walk();
      app::CLSDBF();
    }
    plat::ru_close_all();
  });
  if (fuzz::exit_count() != exits) {
    std::fprintf(stderr, "the run ended on a data base its open let in\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
