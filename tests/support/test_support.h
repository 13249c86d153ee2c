// What every test binary shares: one reset of every module's run-wide state, as at program
// start, for the fixtures to call first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mxtest {

// A new empty folder of this process under the temporary folder, named from STEM and made
// unique, so that test runs of other builds at the same time never share it.
[[nodiscard]] std::filesystem::path make_scratch_dir(std::string_view stem);

// Every module back to its state before the program's start-up, with the front end and the
// menu connected as the start-up connects them.
void reset_all_modules();

// The whole of file PATH as bytes ("" when it cannot be read), and TEXT written as the whole of it.
[[nodiscard]] std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace mxtest
