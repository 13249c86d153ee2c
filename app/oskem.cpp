// OSKEM: wave number of linear surface waves, in 4-byte reals throughout.
#include "app/oskem.h"

#include <cmath>

#include "services/pemrud.h"
#include "services/wikora.h"

namespace app {

void WAVNUM(float omega, float& k, float g, float h, float tolerance, std::int32_t& iterations) {
  float eps = tolerance;
  if (!(eps >= 1.0E-5F)) eps = 1.0E-5F;  // also for a tolerance that is not a number
  if (omega == 0.0F || g <= 0.0F) {
    k = 0.0F;
    iterations = 1000;
    return;
  }
  iterations = 0;
  const float k0 = omega * omega / g;
  k = k0;
  if (h <= 0.0F || k0 * h >= 20.0F) return;  // deep water
  // Newton steps on f(k) = k0/k - tanh(k h); from k0 they approach the root from below.
  for (int step = 0; step < 200; ++step) {
    ++iterations;
    const float t = std::tanh(k * h);
    const float delta = (k0 / k - t) / ((1.0F - t * t) * h + k0 / (k * k));
    k = k + delta;
    if (delta / k <= eps) return;
  }
}

void OSKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::FillVersion({"OSKEM", "Environment and Fatigue module", "3.5-11", "", "", "11-MAY-2009"},
                   name, title, version, update, fifth, date);
}

}  // namespace app
