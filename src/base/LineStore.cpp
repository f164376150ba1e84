/*
 * Stores all lines in one concatenated byte buffer, with a running end offset per line, so line k
 * spans from ends_[k-1] (or 0) to ends_[k]. Add extends both together, moves leave the source
 * empty, and Lines() copies every line out into a string of its own.
 */
#include "base/LineStore.h"

#include "base/Errors.h"

TLineStore::TLineStore(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) Add(line);
}

TLineStore::TLineStore(const std::vector<std::string>& lines)
{
    size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    // Both buffers are sized to their exact totals first, so no Add reallocates during
    // construction.
    Reserve(lines.size(), bytes);
    for (const std::string& line : lines) Add(line);
}

TLineStore::TLineStore(TLineStore&& other) noexcept
    : bytes_(std::move(other.bytes_)), ends_(std::move(other.ends_))
{
    other.bytes_.clear();
    other.ends_.clear();
}

TLineStore& TLineStore::operator=(TLineStore&& other) noexcept
{
    if (this == &other) return *this;
    bytes_ = std::move(other.bytes_);
    ends_ = std::move(other.ends_);
    other.bytes_.clear();
    other.ends_.clear();
    return *this;
}

std::string_view TLineStore::Get(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (" + std::to_string(index) + ")");
    return (*this)[static_cast<size_t>(index)];
}

void TLineStore::Add(std::string_view line)
{
    bytes_.append(line);
    // The offsets are running totals: adding "ab" and then "c" gives the bytes "abc" and the ends
    // 2 and 3.
    ends_.push_back(bytes_.size());
}

void TLineStore::Clear()
{
    // Swapping with empty containers frees their capacity, which clear() alone would keep.
    std::string().swap(bytes_);
    std::vector<uint64_t>().swap(ends_);
}

void TLineStore::Reserve(size_t lines, size_t bytes)
{
    ends_.reserve(lines);
    bytes_.reserve(bytes);
}

std::vector<std::string> TLineStore::Lines() const
{
    std::vector<std::string> out;
    out.reserve(ends_.size());
    for (std::string_view line : *this) out.emplace_back(line);
    return out;
}
