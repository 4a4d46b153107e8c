#pragma once

#include <cstdint>
#include <string>

// Album artwork for the demo songs: a square PNG picture of soft rings on a
// two-colour gradient, different for every hue.
//
// The bytes of a `size` x `size` PNG file; hues in degrees.
std::string demoCoverPng(int size, double hue, double secondHue);
