// The 256 colours of a decoded picture: a median cut over a histogram of its
// colours, then Floyd-Steinberg dithering to the nearest of them. It gives
// the very colours and indexes libjpeg's two-pass quantiser gives (the
// loader's settings: 256 colours, Floyd-Steinberg), which every picture of
// the player has always been shown with, in about three quarters of the time:
// the nearest colours of a box of the colour space are found eight cells at
// a time where the processor can, and the dithering keeps the colour of a
// cell with its index.
#pragma once
#include <cstddef>
#include <cstdint>

struct TPalette {
    uint8_t Colour[3][256] = {};  // red, green, blue of each index
    int Count = 0;                // how many are used
};

// The memory a quantisation works in, whatever the picture's size.
size_t QuantiseWorkBytes();

// Quantises width x height RGB pixels (3 bytes each, rows stride bytes
// apart) into indexes (rows outStride bytes apart) and their palette. work is
// QuantiseWorkBytes() of memory aligned as malloc aligns, whose contents do
// not matter (the decoder's, in huge pages with its picture); null: its own.
void QuantiseTwoPass(const uint8_t* rgb, int width, int height, ptrdiff_t stride, uint8_t* out, ptrdiff_t outStride,
                     TPalette& palette, void* work = nullptr);

// Whether the nearest colours are searched eight at a time where the
// processor has AVX2 (the default); false searches one at a time. Both give
// the same indexes: for tests and measurements.
void SetQuantiseVectorSearch(bool on);
