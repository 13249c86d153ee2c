// Result instances: every definition and stored result of the program is one data instance of a
// program data type in the current selection, laid out as key name (words 0-19), text (20-39),
// type, NI, NP, NR (40-43), then NI integers, NP reals and NR reals. NEWRES creates, GETRES reads,
// PUTRES rewrites in place, DELRES deletes; GPTFST/GPTNTH walk a type; SRTROW sorts table rows.
// The current result travels in the run-wide work arrays of ResultWork(), beside the record buffer
// of the results readers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/bruvik.h"

namespace app {

// Sizes of the current-result work arrays.
inline constexpr int kMaxIdata = 100;
inline constexpr int kMaxReals = 500000;  // MXR
// Words of the record buffer into which results-interface records are read one at a time.
inline constexpr int kRecordBufferWords = 5000;
// The most characters of a key name and of a text.
inline constexpr int kMaxResultText = 80;

// The current-result work arrays, one block for the whole run.
struct ResultWorkArrays {
  std::vector<std::int32_t> idata = std::vector<std::int32_t>(kMaxIdata, 0);
  std::vector<float> pdata = std::vector<float>(kMaxReals, 0.0F);
  std::vector<float> rdata = std::vector<float>(kMaxReals, 0.0F);
  // A word holding a code, count, number or reference is taken as the nearest integer.
  std::vector<float> record = std::vector<float>(kRecordBufferWords, 0.0F);
};
[[nodiscard]] ResultWorkArrays& ResultWork();

// The layout set at start-up: identification TEXT (not used), R words per real, length L.
void SetResultLayout(std::string_view text, int words_per_real, int length);

// Creates an instance of TYPE with search key 1 = KEY: POINTER (out), STATUS 0 or a positive
// condition of the store (then nothing is written). KEYNAM and TEXT: at most 80 characters
// without their trailing blanks; stored blank-padded to 80. The arrays must hold NI, NP, NR.
void NEWRES(std::int32_t key, std::string_view keynam, std::string_view text, std::int32_t type,
            int ni, int np, int nr, std::span<const std::int32_t> idata,
            std::span<const float> pdata, std::span<const float> rdata, std::int32_t& pointer,
            int& status);
// Reads the instance at POINTER of TYPE. KEYNAM and TEXT are cut or padded to their sizes (an
// empty one receives the text without trailing blanks); NI, NP, NR and the arrays are filled
// (the arrays must have room for the stored counts).
void GETRES(std::int32_t pointer, std::string& keynam, std::string& text, std::int32_t type,
            int& ni, int& np, int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata);
// Rewrites the instance at POINTER in place; TYPE, NI, NP and NR must be those stored.
void PUTRES(std::int32_t pointer, std::int32_t key, std::string_view keynam,
            std::string_view text, std::int32_t type, int ni, int np, int nr,
            std::span<const std::int32_t> idata, std::span<const float> pdata,
            std::span<const float> rdata);
void DELRES(std::int32_t type, std::int32_t pointer);
// The check of an old data base's instance of TYPE at POS (SIZE words): its stored type and
// counts must be those GETRES can read within the instance's words, else the store's system
// error (which the check of a file being opened turns into its refusal).
void CheckStoredResult(std::int32_t type, store::PoolPos pos, int size);
// The first live instance of TYPE, and the next one after P; NULPTR (-1) at the end.
std::int32_t GPTFST(std::int32_t type, std::int32_t& pointer);
std::int32_t GPTNTH(std::int32_t type, std::int32_t p, std::int32_t& pointer);
// Sorts the NTOT div NCOL rows (NCOL consecutive values each) of TABLE in ascending order of
// column ICOL (from 1); among equal keys the row later in the table comes first. Values after
// the last whole row stay where they are.
void SRTROW(int ncol, int icol, int ntot, std::span<float> table);

// Back to the state before the start-up (tests); the work arrays are zeroed.
void resins_reset_for_tests();

}  // namespace app
