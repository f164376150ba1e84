// Loading a picture file the way the screen composes it: JPEG through the
// player's own decoder, other formats through Qt's readers chosen by the
// extension, with the size checked before decoding.
#pragma once
#include <optional>
#include <string>

#include "present/PictureCache.h"
#include "widgets/JpegImage.h"

// Loads the picture of a file into the loader, from the cache when the file
// is unchanged since it was decoded; returns the picture's key in the cache.
// Raises the file's or the decoder's error.
std::string LoadPictureFile(TPictureCache& cache, TJPEGImage& loader, const std::string& path);

// A JPEG file decoded as LoadPictureFile decodes it, with what the cache
// stores of it; for decoding ahead of the story on another thread.
struct TDecodedPicture {
    std::string Key;
    TPictureCache::Stamp Stamp;
    std::string Bytes;
    QImage Picture;
};
// Decodes the JPEG file at path (resolved as a story's file names are);
// nothing for any other file, a file that cannot be read or decoded, or one
// that changed while it was read. Raises nothing; safe on any thread.
std::optional<TDecodedPicture> DecodeAhead(const std::string& path);
