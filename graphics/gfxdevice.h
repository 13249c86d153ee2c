// Devices of the graphics library: up to four open at a time in device slots, one current.
// Options are collected with NITOPT/DEVOPT and handed to the driver by NITDEV; SELDEV, CLRDEV
// and RLSDEV select, clear and release; PLFNAM opens the plot file of a hardcopy device.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gfx {

// Routine 14: integer options 1..N = IOPT(1..N), N+1..10 = 0 (N in 0..10).
void NITOPT(std::span<const std::int32_t> iopt, int n);
// Routine 19: NI > 0 stores IVAL(1..NI) as options 1..NI, NI < 0 stores IVAL(1) as option -NI;
// the same for the real options (NR) and the text options (NT, each cut to 40 characters).
void DEVOPT(std::span<const std::int32_t> ival, int ni, std::span<const float> rval, int nr,
            std::span<const std::string> text, int nt);
// Routine 1: opens device IDEV (variant * 100 + number).
void NITDEV(int idev);
// Routine 3: makes the open device IDEV current.
void SELDEV(int idev);
// Routine 4: clears device IDEV with MODE (0..255); the current device stays current.
void CLRDEV(int idev, int mode);
// Routine 2: releases device IDEV.
void RLSDEV(int idev);
// Routine 5: ISTAT 1 driver present, -1 only a stub, -2 IDEV is not a device number.
void INQDRV(int idev, int& istat);
// Routine 300: the current device's characteristics, NI integers (0..80) and NR reals (0..40).
void DATDEV(std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr);
// Routine 0: IFUNC 3 or 8 stores NAME as text option 1 and returns 99; any other IFUNC opens
// NAME (trailing blanks removed, used whole) as a new plot file and returns its descriptor,
// -1 when the name is empty or too long or the file cannot be created.
[[nodiscard]] int PLFNAM(int ifunc, std::string_view name);

// Internal: make device NUMBER current (-1: none); clear the current device.
void DEVSEL(int number);
void DEVCLR(int mode);
void DEVINQ(std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr);
// Position of the last non-blank character of TEXT; 0 when blank.
[[nodiscard]] int LENTRM(std::string_view text);

}  // namespace gfx
