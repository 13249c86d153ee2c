// Process entry of marlinex: hands the user's arguments to the start routine, which never
// returns (the run ends through the program exit).
#include <string>
#include <vector>

#include "app/start.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  app::StartRoutine(arguments);
}
