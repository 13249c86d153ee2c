// The picture module's state block, the program-name and option routines and the accessors.
#include "pictures/picstate.h"

#include "graphics/gfxdevice.h"
#include "pictures/vemo.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace pic {

// The block is built at the first call, so it is ready even for code that runs during static
// initialisation.
PictureState& state() {
  static PictureState s;
  return s;
}

// Assigns over the block in place, so references from state() stay valid. The parameter hook is
// cleared too and has to be set again.
void picture_reset_for_tests() { state() = PictureState{}; }

void SetParameterHook(void (*put)(int number, std::int32_t value)) { state().put_parameter = put; }

void set_picture_parameter(int number, std::int32_t value) {
  if (state().put_parameter != nullptr) state().put_parameter(number, value);
}

void GPIPRG(std::string_view name, std::string_view version) {
  PictureState& s = state();
  svc::fill_fixed(s.prgnam, name);
  svc::fill_fixed(s.prgvrs, version);
}

void GPIOPT(int option) { state().picopt = option; }

// Only 1 and 2 are accepted; any other option ends in the system error, which is why no value is
// returned after it.
float GRATIO(int iopt) {
  if (iopt == 1) return state().chrra1;
  if (iopt == 2) return state().chrra2;
  svc::MSGSYS("GRATIO");
}

void DEVSIZ(std::span<float, 4> r) { gfx::DATDEV({}, 0, r, 4); }

// Reorders the box, kept as low x, y, z then high x, y, z, into low x, high x, low y, high y.
void VPTGET(int i, std::span<float, 4> r) {
  const std::array<float, 6>& box = state().vpbox[i - 1];
  r[0] = box[0];
  r[1] = box[3];
  r[2] = box[1];
  r[3] = box[4];
}

int NVWGET() { return state().nviews; }

int IVPSTA(int i, int k) { return state().vpstat[i - 1][k - 1]; }

void SVPSTA(int i, int k, int v) { state().vpstat[i - 1][k - 1] = v; }

int DVLGET() { return state().dvlmod; }

void DSPGET(int& istat) { istat = state().dspsta; }

void DSPCLR() { state().dspsta = 0; }

// K counts from 1 to kOptions and is not checked.
std::int32_t IPOGET(int k) { return state().ipopt[k - 1]; }

float RPOGET(int k) { return state().rpopt[k - 1]; }

}  // namespace pic
