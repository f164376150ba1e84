// Loading a picture file the way the screen composes it: JPEG through the
// player's own decoder, other formats through Qt's readers chosen by the
// extension, with the size checked before decoding.
#pragma once
#include <string>

#include "present/PictureCache.h"
#include "widgets/JpegImage.h"

// Loads the picture of a file into the loader, from the cache when the file
// is unchanged since it was decoded; returns the picture's key in the cache.
// Raises the file's or the decoder's error.
std::string LoadPictureFile(TPictureCache& cache, TJPEGImage& loader, const std::string& path);
