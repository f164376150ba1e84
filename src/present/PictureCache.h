// Decoded pictures kept between compositions, shared by the background, the
// persons and the sub picture. An entry is keyed by the resolved file and the
// decoder that read it (ours for JPEG, Qt's for the rest) and is used again
// only while the file on disk is the same: its size, modification time, inode
// and change time are compared at every use, and a file changed so recently
// that its times cannot tell two versions apart is compared by its bytes. So
// a picture changed on disk shows at the next composition. The cache holds at
// most Capacity bytes; the least recently used pictures go first. A person's
// key-colour masks are built once per picture and colour and kept with it.
#pragma once
#include <QImage>
#include <cstddef>
#include <ctime>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "widgets/SpriteStrip.h"

class TPictureCache {
public:
    static constexpr qsizetype kDefaultCapacity = qsizetype(64) << 20;
    explicit TPictureCache(qsizetype capacity = kDefaultCapacity) : capacity_(capacity) {}

    // What is known of a file at one moment, taken before its bytes are read.
    struct Stamp {
        long long Size = -1;
        timespec Modified{}, Changed{};
        unsigned long long Inode = 0, Device = 0;
        timespec TakenAt{};  // when the stamp was taken (real time)
        bool Same(const Stamp& o) const;
        // Written so shortly before the stamp was taken that a rewrite of
        // the same size in the same clock tick would keep every time.
        bool Racy() const;
    };
    // The file's stamp; none when it cannot be read (the loader then gives
    // its own error).
    static std::optional<Stamp> StampOf(const std::string& file);

    // The picture stored under key, if the file at its path is still the
    // one it was decoded from. Counts a hit or a miss.
    const QImage* Find(const std::string& key, const std::string& file);
    // Stores a picture decoded from bytes read after stamp was taken.
    void Store(const std::string& key, const Stamp& stamp, const std::string& bytes, const QImage& picture);
    // The masks of the picture stored under key for the key colour, built on
    // the first call; a picture not stored gets masks built afresh (kept until
    // the next such call).
    const TSpriteMasks& Masks(const std::string& key, const QImage& picture, QRgb colorKey);

    void SetCapacity(qsizetype bytes);
    qsizetype Capacity() const { return capacity_; }
    qsizetype Bytes() const { return bytes_; }
    size_t Count() const { return index_.size(); }
    void Clear();

    long long Hits = 0, Misses = 0, MaskBuilds = 0;

private:
    struct Entry {
        std::string Key;
        Stamp Stamp_;
        size_t BytesHash = 0;  // of the file's bytes, checked while the stamp is racy
        QImage Picture;
        std::optional<TSpriteMasks> Masks;
        qsizetype Bytes() const { return Picture.sizeInBytes() + (Masks ? Masks->Bytes() : 0); }
    };
    void Evict();
    qsizetype capacity_;
    qsizetype bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    TSpriteMasks loose_;  // masks of a picture the cache could not hold
    qint64 looseSource_ = 0;  // the cache key of that picture
};
