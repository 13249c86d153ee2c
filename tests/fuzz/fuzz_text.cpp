// Text output: the input's first four bytes choose the font, language, escape character and
// software or device text (with clipping and an angle); the rest is drawn as a text through
// the stroke fonts or the PostScript driver, and measured.
#include "fuzz_support.h"

#include "devices/drivers.h"
#include "devices/postscript/drveps.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "platform/gfxfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  gfx::gfx_reset_for_tests();
  dev::drveps_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  fuzz::run_counting_exits([&] {
    const std::int32_t opt[4] = {gfx::PLFNAM(1, "fuzz_text.ps"), 1, data[3] & 1, 1};
    gfx::NITOPT(opt, 4);
    gfx::NITDEV(dev::kPostScriptDevice);
    const float w[4] = {0, 10, 0, 10};
    gfx::WINDW(w);
    gfx::BGNPIC(1);
    gfx::CFONT(data[0] % 24);
    gfx::CLANG(data[1] % 14);
    gfx::CESCAP(static_cast<char>(32 + data[2] % 96));
    gfx::SOFCHA((data[3] >> 1) & 1);
    gfx::CLICTL((data[3] >> 2) & 1);
    gfx::CROTAD(static_cast<float>(data[3] >> 3) * 12);
    gfx::CJUST(static_cast<float>(data[2] & 3) * 0.5f, static_cast<float>(data[1] & 1) * 0.5f);
    gfx::CSIZES(0.3f, 0.5f);
    gfx::LINE(5, 5, 0);
    gfx::CHARC(text);
    float xlen = 0;
    int nlin = 0;
    gfx::DATCXC(text, xlen, nlin);
    gfx::ENDPIC();
    gfx::RLSDEV(dev::kPostScriptDevice);
  });
  return 0;
}
