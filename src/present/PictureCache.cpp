/*
 * Keeps decoded pictures in a list ordered by last use, with a map from key to list position, each
 * entry tied to the stamp of the file it came from. Find checks that stamp again, and hashes the
 * bytes when the times are racy; a stale entry is dropped and counted as a miss. Store replaces
 * any entry under the same key, then evicts from the back until the total fits. The running byte
 * total covers both pictures and masks, so every insert, removal and mask build adjusts it.
 */
#include "present/PictureCache.h"

#include <sys/stat.h>

#include <functional>
#include <string_view>

#include "base/LineList.h"

namespace {

// Nanoseconds are compared too, so a clock finer than a second can tell apart two writes made
// within the same second.
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

size_t HashOf(const std::string& bytes) { return std::hash<std::string_view>()(bytes); }

} // namespace

bool TPictureCache::Stamp::Same(const Stamp& o) const
{
    return Size == o.Size && SameTime(Modified, o.Modified) && SameTime(Changed, o.Changed) && Inode == o.Inode &&
           Device == o.Device;
}

bool TPictureCache::Stamp::Racy() const
{
    // File times come from a clock that may tick only every few
    // milliseconds; two seconds leaves room for any file system's.
    const timespec& newest = Changed.tv_sec > Modified.tv_sec ? Changed : Modified;
    // Example: newest time 100 s and stamp taken at 102 s gives 102 ≥ 102, racy; taken at 103 s it
    // is not.
    return newest.tv_sec + 2 >= TakenAt.tv_sec;
}

std::optional<TPictureCache::Stamp> TPictureCache::StampOf(const std::string& file)
{
    struct stat st{};
    // A missing path or a directory has no stamp, so Find treats the entry as changed.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Stamp s;
    s.Size = static_cast<long long>(st.st_size);
    s.Modified = st.st_mtim;
    s.Changed = st.st_ctim;
    s.Inode = static_cast<unsigned long long>(st.st_ino);
    s.Device = static_cast<unsigned long long>(st.st_dev);
    clock_gettime(CLOCK_REALTIME, &s.TakenAt);
    return s;
}

const QImage* TPictureCache::Find(const std::string& key, const std::string& file)
{
    const auto at = index_.find(key);
    if (at == index_.end()) {
        ++Misses;
        return nullptr;
    }
    Entry& e = *at->second;
    const std::optional<Stamp> now = StampOf(file);
    bool same = now && now->Same(e.Stamp_);
    if (same && e.Stamp_.Racy()) {
        // The times cannot vouch for the file: its bytes must.
        try {
            same = HashOf(ReadFileBytes(file)) == e.BytesHash;
        } catch (...) {
            same = false;
        }
        // The stamp is renewed only once it is no longer racy, so later finds can skip reading the
        // bytes.
        if (same && !now->Racy()) e.Stamp_ = *now;
    }
    if (!same) {
        bytes_ -= e.Bytes();
        entries_.erase(at->second);
        index_.erase(at);
        ++Misses;
        return nullptr;
    }
    // Splicing keeps list iterators valid, so the index needs no update.
    entries_.splice(entries_.begin(), entries_, at->second);
    ++Hits;
    return &e.Picture;
}

void TPictureCache::Store(const std::string& key, const Stamp& stamp, const std::string& bytes, const QImage& picture)
{
    if (const auto at = index_.find(key); at != index_.end()) {
        bytes_ -= at->second->Bytes();
        entries_.erase(at->second);
        index_.erase(at);
    }
    // The old entry is removed first, so a null or oversized picture leaves nothing stale under
    // the key.
    if (picture.isNull() || picture.sizeInBytes() > capacity_) return;
    entries_.push_front(Entry{key, stamp, HashOf(bytes), picture, std::nullopt});
    index_[key] = entries_.begin();
    bytes_ += picture.sizeInBytes();
    Evict();
}

const TSpriteMasks& TPictureCache::Masks(const std::string& key, const QImage& picture, QRgb colorKey)
{
    const auto at = index_.find(key);
    // The cache keys must match, so a different image passed under the same key never gets this
    // entry's masks.
    if (at != index_.end() && at->second->Picture.cacheKey() == picture.cacheKey()) {
        Entry& e = *at->second;
        if (e.Masks && e.Masks->Key == colorKey) return *e.Masks;
        if (e.Masks) bytes_ -= e.Masks->Bytes();
        e.Masks = TSpriteMasks::Build(picture, colorKey);
        ++MaskBuilds;
        bytes_ += e.Masks->Bytes();
        // Kept even when this pushes older pictures out; the entry itself
        // is the most recent and stays unless it alone is too large.
        if (e.Bytes() <= capacity_) {
            entries_.splice(entries_.begin(), entries_, at->second);
            Evict();
            return *entries_.front().Masks;
        }
        // The masks are copied out before the entry is erased, so the returned reference stays
        // valid.
        loose_ = *e.Masks;
        looseSource_ = picture.cacheKey();
        bytes_ -= e.Bytes();
        entries_.erase(at->second);
        index_.erase(at);
        return loose_;
    }
    // The loose masks are rebuilt only when the picture or the key colour differs from the last
    // such call.
    if (loose_.Picture.isNull() || loose_.Key != colorKey || looseSource_ != picture.cacheKey()) {
        loose_ = TSpriteMasks::Build(picture, colorKey);
        looseSource_ = picture.cacheKey();
        ++MaskBuilds;
    }
    return loose_;
}

void TPictureCache::SetCapacity(qsizetype bytes)
{
    capacity_ = bytes;
    Evict();
}

void TPictureCache::Clear()
{
    entries_.clear();
    index_.clear();
    bytes_ = 0;
    loose_ = TSpriteMasks();
    looseSource_ = 0;
}

void TPictureCache::Evict()
{
    // The most recent entry stays while it alone fits.
    while (bytes_ > capacity_ && !entries_.empty()) {
        Entry& last = entries_.back();
        bytes_ -= last.Bytes();
        index_.erase(last.Key);
        entries_.pop_back();
    }
}
