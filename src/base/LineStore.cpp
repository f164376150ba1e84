#include "base/LineStore.h"

#include "base/Errors.h"

TLineStore::TLineStore(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) Add(line);
    Touch();
}

TLineStore::TLineStore(const std::vector<std::string>& lines)
{
    size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    Reserve(lines.size(), bytes);
    for (const std::string& line : lines) Add(line);
    Touch();
}

TLineStore::TLineStore(TLineStore&& other) noexcept
    : bytes_(std::move(other.bytes_)), ends_(std::move(other.ends_)), generation_(other.generation_)
{
    other.bytes_.clear();
    other.ends_.clear();
    other.Touch();
}

TLineStore& TLineStore::operator=(TLineStore&& other) noexcept
{
    if (this == &other) return *this;
    bytes_ = std::move(other.bytes_);
    ends_ = std::move(other.ends_);
    generation_ = other.generation_;
    other.bytes_.clear();
    other.ends_.clear();
    other.Touch();
    return *this;
}

void TLineStore::Touch()
{
    // One count for every store of the program: two stores with the same
    // number are copies of one content.
    static unsigned long long next = 0;
    generation_ = ++next;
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
    ends_.push_back(bytes_.size());
    Touch();
}

void TLineStore::Clear()
{
    std::string().swap(bytes_);
    std::vector<uint64_t>().swap(ends_);
    Touch();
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
