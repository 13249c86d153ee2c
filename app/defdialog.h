// What the DEFINE, CHANGE and DELETE dialogues share: the look-up of a key name in the name
// tree, the creation and the replacement of a definition, warnings of severity 2 that discard
// the refused answer, and the reads of one answer with or without its default offered. Every
// read is followed by the interrupt test: a helper that returns false means the command was
// given up and the dialogue ends without storing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The DEFINE and CHANGE modes of the handler.
inline constexpr int kDefineMode = 1;
inline constexpr int kChangeMode = 2;

// A key name found in the name tree: its entry, the data type and the instance pointer kept in
// it. ENTRY is NULPTR when the name is not stored.
struct DefinitionEntry {
  std::int32_t entry;
  std::int32_t type;
  std::int32_t pointer;
  [[nodiscard]] bool exists() const;
};

// NAME (at most 8 characters; letter case ignored) in the name tree of the current selection.
[[nodiscard]] DefinitionEntry FindDefinition(std::string_view name);

// A definition held in the dialogue until it is stored.
struct Definition {
  std::string key;   // the key name, without trailing blanks
  std::string text;  // the descriptive text
  std::int32_t type = 0;
  std::vector<std::int32_t> idata;
  std::vector<float> pdata;
  std::vector<float> rdata;
};

// Creates the name entry, the instance and their link (a store failure ends the run under
// MXTDEF).
void CreateDefinition(const Definition& d);
// Deletes OLD (its name entry, and its instance when it has one), then creates D.
void ReplaceDefinition(const DefinitionEntry& old, const Definition& d);
// Removes the name entry, and the instance when there is one.
void DeleteDefinition(const DefinitionEntry& e);

// Issues LINES with severity 2 and discards the refused answer (NEWTRY 1).
void RefuseAnswer(std::initializer_list<std::string_view> lines);
// Issues message NUMBER of the program's table, its first field filled with TEXT when TEXT is
// not empty, with severity 2, and discards the refused answer.
void RefuseWithMessage(int number, std::string_view text = {});
// The system error of a name entry without its instance: LINES and ROUTINE.
[[noreturn]] void MissingInstance(std::initializer_list<std::string_view> lines,
                                  std::string_view routine);

// The prompt text of prompt NUMBER (negative), without trailing blanks.
[[nodiscard]] std::string PromptText(int number);

// One alternative of LIST into ANSWER (1-based; 0 for an integer, real or text allowed
// beforehand), DEFLT offered (0: the answer slot's value). False when the command was given up.
[[nodiscard]] bool AskAlternative(int& answer, int deflt, std::string_view prompt,
                                  std::span<const std::string> list);
// The same with the list, prompt and default of alternative set SET (negative).
[[nodiscard]] bool AskSet(int& answer, int set, int deflt_override = -1);
// A real: DEFLT offered when OFFER, else no default. False when the command was given up.
[[nodiscard]] bool AskReal(float& value, float deflt, bool offer, std::string_view prompt);
// An integer without a default. False when the command was given up.
[[nodiscard]] bool AskInteger(std::int32_t& value, std::string_view prompt);
// A text of at most WIDTH characters with DEFLT offered (its trailing blanks dropped).
[[nodiscard]] bool AskText(std::string& text, int width, std::string_view deflt,
                           std::string_view prompt);

// The name answered to the name question of set SET (the single alternative END or a text):
// false at END or when the command was given up; NAME the text cut to 8 characters.
[[nodiscard]] bool AskName(int set, std::string& name);
// True when NAME may name a definition; otherwise message -51 is issued with NAME (the answer
// discarded). Refused: END, ALL, NONE, AUTO and their abbreviations, a blank name and the fixed
// key names of the program (any letter case).
[[nodiscard]] bool AcceptName(std::string_view name);

// True when A and B are the same name whatever their letter case (as the name tree takes them),
// trailing blanks ignored.
[[nodiscard]] bool SameName(std::string_view a, std::string_view b);

// The shape and force-diagram data dialogue of MXTDEF (MODE 1 DEFINE, 2 CHANGE).
void DefinePlotData(int mode);

}  // namespace app
