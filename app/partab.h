// Parameter store: the program's numbered settings (texts 1-38, 91, 92; integers 101-167;
// reals 201-224, with gaps), run-wide and never saved in the data base. Read and written only
// through GETC/PUTC, GETI/PUTI, GETR/PUTR; a number the accessor does not accept ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Text parameter NUMBER into TEXT: TEXT's size is the caller's length (cut, or blank-padded);
// an empty TEXT receives the value without its trailing blanks.
void GETC(int number, std::string& text);
// TEXT into text parameter NUMBER, cut to the parameter's width or blank-padded. Refuses the
// read-only texts 3, 18, 19, 37 and 38.
void PUTC(int number, std::string_view text);
void GETI(int number, std::int32_t& value);
// Accepts only 108, 110, 111, 121, 137-154 and 160-167.
void PUTI(int number, std::int32_t value);
void GETR(int number, float& value);
void PUTR(int number, float value);
// The program path text (260 characters, blank unless set), cut or padded like GETC.
void GETPTH(std::string& text);

// Writes every constant default of the store, past the write masks: all texts, integers and
// reals as listed, with text 25 and 26 blank (the start-up asks the version registry for them)
// and integer 110 = 72 (the start-up then asks the device table) and 134 = 0.
void WriteConstantDefaults();

// Blanks and zeroes every slot, the state before the defaults are written (tests).
void partab_reset_for_tests();

}  // namespace app
