// LUDRA, the named-data layer over the keyed data store: gives a data base file its shape (a
// main directory with the global value record, selection entries and one directory per
// selection) and switches between them. Call NITPGA once, then NPGFIL to set up or check the
// file; NEWSEL/CURSEL for selections; GDBVDT/PDBVDT for the global values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/bruvik.h"

namespace store {

// The status of a file that is not a data base of this kind.
inline constexpr int kNotThisKind = -2000;
// The identification value at offset 0 of the global value record.
inline constexpr std::int32_t kFileIdentification = 830903;

// Start-up: identification TEXT (20 characters kept), format number VERSION, NI global integers,
// NR global reals, R words per real, length L, B bytes per integer (20 / B words hold the text).
// Clears the current selection.
void NITPGA(std::string_view text, std::int32_t version, int ni, int nr, int r, int l, int b);
// Sets up a new file (NEW_FILE not 0) or checks an old one on UNIT; IDENT (its size the declared
// length) and VERSION receive the file's identification text and format number. An old file
// that is missing, too short, zero-filled or of another kind gives STATUS -2000 with a message,
// and no buffer of UNIT stays in the pool. Leaves the main directory current, no selection.
void NPGFIL(int unit, int backup, int new_file, std::string& ident, std::int32_t& version,
            int& status);
// A read-only walk of an old file just checked by NPGFIL: the global values, every selection
// and, in each, the data TYPES (each instance of them also given to CHECK, when there is one,
// which calls SystemError on what its caller could not read), the names and their tree.
// STATUS 0 when every read held, -2000 when the contents are inconsistent (the caller drops the
// file's buffers unwritten). Leaves the main directory current, no selection.
using InstanceCheck = void (*)(std::int32_t type, PoolPos pos, int size);
void CheckFile(std::span<const std::int32_t> types, int& status, InstanceCheck check = nullptr);
// Selections, named by two integers A and B.
void NEWSEL(std::int32_t a, std::int32_t b, int& status);
// A = -1: no selection current (the main directory is).
void CURSEL(std::int32_t a, std::int32_t b, int& status);
void EXSSEL(std::int32_t a, std::int32_t b, int& exists, int& status);
void CNTSEL(int& selections, int& records, int& status);
// The selection at RANK in the order of the first number (then in order of making).
void GSELNO(int rank, std::int32_t& a, std::int32_t& b, int& status);
// The current selection; -1, -1 when none.
void WHCSEL(std::int32_t& a, std::int32_t& b, int& status);
// One global integer (index IINDEX, from 1) and/or one global real (RINDEX); an index of 0 or
// less skips that value.
void GDBVDT(std::int32_t& ivalue, int iindex, float& rvalue, int rindex, int& status);
void PDBVDT(std::int32_t ivalue, int iindex, float rvalue, int rindex, int& status);
// Status check after a store call: below 0 other than -12 ends the run under ROUTINE.
void STACHK(int status, std::string_view routine);
// Both counts must be 1.
void NCMNAM(std::string_view text, int count1, int count2);
// Puts message N (negative) of the layer's table into the message buffer.
void TPGMSG(int n);

// The data words of instance P of TYPE (a type with a size word) in the current directory: the
// pool position of the first data word and the data size. An instance without a known size ends
// the run under ROUTINE ("UNKOWN SIZE OF DATA INSTANCE").
struct SizedData {
  PoolPos pos = 0;
  int size = 0;
};
[[nodiscard]] SizedData FetchSized(std::int32_t type, std::int32_t p, std::string_view routine);

// The program's hook that defines its data types in a new selection's directory (called by
// NEWSEL with that directory current; STATUS in and out). None set: nothing is defined.
void SetDefineTypesHook(void (*define_types)(int& status));

// Back to the state before NITPGA (for tests); the hook is cleared too.
void ludra_reset_for_tests();

}  // namespace store
